/*
 * Tests the endpoint table against the local installation server in both modes. After a rebuild
 * they check the single probe request, the order of its log lines, chosen rows by index, which
 * rows carry an account, and what the name lookups return. For each test, the Tabela fixture puts
 * the installer's globals in product mode, isolates the log, and restores the globals afterwards.
 */
#include "webservices/tabela_exec.h"

#include <gtest/gtest.h>

#include "webservices/testes/rede.h"

using namespace rede;

namespace {
class Tabela : public Teste {};
// Rows keep the lower-cased server name, with port 443 and /bin/ before the operation's path.
const std::wstring BASE = L"https://instalacao.telluryvo.example:443/bin/";
}  // namespace

TEST_F(Tabela, TabelaDoProdutoComSondaELinhasDoLog) {
  Pedidos p;
  // The mixed-case host also checks that the server name is lowered in every url.
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(L"Instalacao.TELLURYVO.example"));
  const auto r = p.novos();
  // The probe is the only request the rebuild sends: one GET of the server's root.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["metodo"], "GET");
  EXPECT_EQ(r[0]["caminho"], "/");
  const char* linhas[] = {"Conecta_no_TELLURYVO_u1\r\n",
                          "1 em Conecta_no_TELLURYVO_u1",
                          "EH_KO_U=FALSE em Conecta_no_TELLURYVO_u1",
                          "EH_TELLURYVO_U=TRUE em Conecta_no_TELLURYVO_u1",
                          "NOK exec_conecta_v7. Usar tabela fonte em Conecta_no_TELLURYVO_u1",
                          "NOT EH_KO_U em Conecta_no_TELLURYVO_u1",
                          "FINAL result=TRUE Conecta_no_TELLURYVO_u1"};
  // Each expected line is searched from where the previous one was found, so the lines must appear
  // in this order.
  size_t pos = 0;
  const std::string log = iso_.log();
  for (const char* l : linhas) {
    const size_t i = log.find(l, pos);
    EXPECT_NE(i, std::string::npos) << l;
    if (i != std::string::npos) pos = i;
  }
  // Row 0 and row 26 bound the written range: the rebuild writes only rows 1 to 25.
  EXPECT_EQ(Tabela_Exec[0].url, L"");
  EXPECT_EQ(Tabela_Exec[13].url, BASE + L"exec_evento_v2");
  EXPECT_EQ(Tabela_Exec[13].id_webservices, L"wyvo_gerenciamento_v2");
  EXPECT_EQ(Tabela_Exec[13].user, L"tellur_yvo_v2");
  EXPECT_EQ(Tabela_Exec[13].key, std::wstring(configuracao::KEY_TELLUR_YVO_V2_U));
  EXPECT_EQ(Tabela_Exec[1].url, BASE + L"exec_lista_username_v1_???");
  EXPECT_EQ(Tabela_Exec[8].url, BASE + L"exec_upload_arquivo_v2");
  EXPECT_EQ(Tabela_Exec[25].url, BASE + L"exec_atividades_detalhadas_v1?");
  EXPECT_EQ(Tabela_Exec[26].url, L"");
  // In the product table exactly four rows have an account, rows 7, 8, 11 and 13; every other row
  // holds ? as both account and key.
  int com_conta = 0;
  for (int i = 1; i <= 25; ++i) {
    if (Tabela_Exec[i].user != L"?") {
      ++com_conta;
      EXPECT_TRUE(i == 7 || i == 8 || i == 11 || i == 13) << i;
    } else {
      EXPECT_EQ(Tabela_Exec[i].key, L"?") << i;
    }
  }
  EXPECT_EQ(com_conta, 4);

  struct Caso {
    const wchar_t* exec;
    bool existe;
    std::wstring url;
  };
  // Existence matches the bare name anywhere, while the url lookup needs a slash before it:
  // evento_v2 exists but has no url. exec_evento_v1 and exec_conecta_v7 are in no product row.
  // exec_Download_arquivo_v2 finds the lower-cased row 8 because both sides are compared in upper
  // case.
  const Caso casos[] = {
      {L"exec_evento_v2", true, BASE + L"exec_evento_v2"},
      {L"exec_Download_arquivo_v2", true, BASE + L"exec_download_arquivo_v2"},
      {L"exec_atividades_v2", true, BASE + L"exec_atividades_v2?"},
      {L"evento_v2", true, L"?"},
      {L"exec_monitor_6334", true, BASE + L"exec_monitor_6334"},
      {L"exec_solicita_instalacao_v2", true, BASE + L"exec_solicita_instalacao_v2"},
      {L"exec_evento_v1", false, L"?"},
      {L"exec_conecta_v7", false, L"?"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Existe_Exec_tellur(c.exec), c.existe) << U8(c.exec);
    EXPECT_EQ(Url_do_exec(c.exec), c.url) << U8(c.exec);
  }
  EXPECT_EQ(Url_do_exec(L"exec_atividades_v2"), Tabela_Exec[2].url) << "row 2 comes before row 21";
  // Row 2's id comes from the WYVO activity global; row 21 would give the WSKO one.
  EXPECT_EQ(id_webservices_do_exec(L"exec_atividades_v2"), L"wyvo_atividade_v2");
  EXPECT_EQ(id_webservices_do_exec(L"exec_download_arquivo_v2"), L"wyvo_transfere_dados_v2");
  EXPECT_EQ(user_do_exec(L"exec_solicita_instalacao_v2"), L"tellur_yvo_v2");
  // A row without an account and a name with no row both answer ?.
  EXPECT_EQ(key_do_exec(L"exec_monitor_6334"), L"?");
  EXPECT_EQ(key_do_exec(L"exec_nada"), L"?");
  EXPECT_TRUE(no_log("exec[exec_evento_v2] em Existe_Exec_tellur"));
  EXPECT_TRUE(no_log("FINAL result[FALSE] Existe_Exec_tellur"));
}

// The client table, where every row carries an account and the version-two operations of the
// product table are missing.
TEST_F(Tabela, TabelaDoClienteSemAsOperacoesDaVersaoDois) {
  // Set after the fixture's Globais saved the flag, so its destructor restores the product mode.
  EH_KO_U = true;
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_KOLOGIN_U));
  EXPECT_TRUE(no_log("EH_KO_U em Conecta_no_TELLURYVO_u1"));
  const std::wstring base = L"https://instalacao.kologin.example:443/bin/";
  // The source path exec_Download_arquivo_v1 is stored lower-cased.
  EXPECT_EQ(Tabela_Exec[7].url, base + L"exec_download_arquivo_v1");
  EXPECT_EQ(Tabela_Exec[7].user, L"transfere_dados_ko_v1");
  EXPECT_EQ(Tabela_Exec[7].key, std::wstring(configuracao::KEY_TRANSFERE_DADOS_KO_V1_U));
  EXPECT_EQ(Tabela_Exec[1].key, std::wstring(configuracao::KEY_RELAT_KO_V1_U));
  EXPECT_EQ(Tabela_Exec[21].key, std::wstring(configuracao::KEY_KOLOGIN_TELLUR_V2_U));
  EXPECT_EQ(Tabela_Exec[2].key, std::wstring(configuracao::KEY_KOLOGIN_TELLUR_V1_U));
  EXPECT_EQ(Tabela_Exec[23].id_webservices, L"wsko_executaveis_v1");
  EXPECT_EQ(Tabela_Exec[24].id_webservices, L"wsko_nexcom2_v1");
  // The operations that only the product table has are absent in client mode, even by substring.
  for (const wchar_t* exec : {L"exec_evento_v2", L"exec_solicita_instalacao_v2", L"exec_Download_arquivo_v2"}) {
    EXPECT_FALSE(Existe_Exec_tellur(exec)) << U8(exec);
    EXPECT_EQ(Url_do_exec(exec), L"?") << U8(exec);
  }
  EXPECT_EQ(Url_do_exec(L"exec_monitor_6334"), base + L"exec_monitor_6334");
  // Rows past 25 stay empty because the rebuild clears them and writes only rows 1 to 25.
  for (int i = 26; i < TAMANHO_TABELA_EXEC; ++i) EXPECT_EQ(Tabela_Exec[i].url, L"");

  // A host that cannot be reached still gets its table.
  EH_KO_U = false;
  // The probe to this host fails, yet the call still returns true and writes the product table.
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(L"nome-que-nao-existe.example"));
  EXPECT_EQ(Url_do_exec(L"exec_evento_v2"), L"https://nome-que-nao-existe.example:443/bin/exec_evento_v2");
  EXPECT_EQ(Url_do_exec(L"exec_download_arquivo_v1"), L"?") << "the whole table was rebuilt";
}
