/*
 * Checks the product-key accessors against the key that the ChaveIsolada fixture provides, through
 * chave_, the helpers Guardado, Guardar_Cru and Quantos_Valores, and the log captured in iso_.
 * Each test writes with GravarChaveTELLUR and reads back through a typed reader, so every case
 * shows both the stored form and how it is read. The cases cover name case, defaults, log lines,
 * Base64 line breaks, booleans, numbers, the time offset and version names.
 */
#include "foundation/chave_tellur.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>

#include "foundation/globais.h"
#include "foundation/numero.h"
#include "foundation/teste_chave.h"
#include "foundation/teste_registro.h"

namespace {
class Chave : public ChaveIsolada {};

// Counts overlapping matches, because each search restarts one character after the last hit: "aa"
// occurs twice in "aaa".
size_t Ocorrencias(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  for (size_t i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + 1)) ++n;
  return n;
}
}  // namespace

// Names are upper-cased before encryption, so both writes land on one value and the second
// replaces the first.
TEST_F(Chave, NomesQueDiferemSoNaCaixaSaoUmValor) {
  GravarChaveTELLUR(L"EH_KO_U", L"TRUE", false);
  EXPECT_EQ(LerChaveTELLUR2(L"eh_ko_u", L"?"), L"TRUE");
  GravarChaveTELLUR(L"eh_Ko_u", L"False", false);
  EXPECT_EQ(LerChaveTELLUR2(L"EH_KO_U", L"?"), L"False");  // the value keeps its case
  EXPECT_EQ(Quantos_Valores(), 1u);
  EXPECT_EQ(Guardado(L"EH_KO_U"), Trim(Criptografar_Chave_Tellur_uD_AES(L"False")));
}

// With the whole key removed, the reader hands back the default exactly as given, including empty
// text and a trailing space, and logs nothing.
TEST_F(Chave, AusenteDevolveOPadrao) {
  win::delete_tree(HKEY_LOCAL_MACHINE, chave_);
  for (const wchar_t* padrao : {L"?", L"", L"com espa\u00E7o ", L"false"})
    EXPECT_EQ(LerChaveTELLUR2(L"NUNCA_GRAVADO", padrao), padrao);
  EXPECT_EQ(iso_.log(), "");
}

// Writing with logar false leaves the log empty. With logar true there is exactly one line, which
// holds the cipher forms of the upper-cased name and of the value but never the plain value.
TEST_F(Chave, LinhaDeLogSoComFormasCifradas) {
  GravarChaveTELLUR(L"Nome_Teste", L"valor-secreto", false);
  EXPECT_EQ(iso_.log(), "");
  GravarChaveTELLUR(L"Nome_Teste", L"valor-secreto", true);
  const std::string log = iso_.log();
  EXPECT_EQ(Ocorrencias(log, " Gravada chave[NOME_TESTE]=[" +
                                 Para_std_string_UTF8(Criptografar_Chave_Tellur_uD_AES(L"NOME_TESTE")) + "][" +
                                 Para_std_string_UTF8(Criptografar_Chave_Tellur_uD_AES(L"valor-secreto")) +
                                 "] em GravarChaveTELLUR\r\n"),
            1u);
  EXPECT_EQ(Ocorrencias(log, "\r\n"), 1u);
  EXPECT_EQ(log.find("valor-secreto"), std::string::npos);
}

// The 54 bytes pad to 64 when encrypted, and 64 bytes give 88 Base64 characters, stored as 76,
// then CR LF, then 12. The reader decodes this two-line form back to the value.
TEST_F(Chave, ValorLongoGuardaQuebraDeLinhaDentro) {
  const std::wstring valor = L"C:\\USERS\\PUBLIC\\DOWNLOADS\\SETUP TELLURYVO\\PACOTE 2026\\";  // 54 bytes
  GravarChaveTELLUR(L"DIREXE_INSTALADOR", valor, false);
  // The independent known answer of the wrapper's tests.
  EXPECT_EQ(Guardado(L"DIREXE_INSTALADOR"),
            L"ptylzeIvD6FeT2fVED7uOeTBgpf0qU0cgyRafIou4AvdnJllPXJGbFkk98UrebTn8HYsc6dBso1f\r\n922eQe8vOQ==");
  EXPECT_EQ(LerChaveTELLUR2(L"direxe_instalador", L"?"), valor);
  const std::wstring longo(120, L'\u00E7');  // ends in CR LF before trimming
  GravarChaveTELLUR(L"LONGO", longo, false);
  EXPECT_EQ(LerChaveTELLUR2(L"LONGO", L"?"), longo);
}

// The key is made read-only, so opening it for writing fails. The "Gravada" line is still logged
// after the failure, and the read falls back to the default.
TEST_F(Chave, ChaveQueNaoAbreAindaLogaAGravacao) {
  Chave_Somente_Leitura(HKEY_LOCAL_MACHINE, chave_);
  GravarChaveTELLUR(L"EH_KO_U", L"TRUE", true);
  const std::string log = iso_.log();
  const size_t nao_abriu = log.find(" NOT OpenKey em Gravar_Chave_Registro\r\n");
  ASSERT_NE(nao_abriu, std::string::npos);
  EXPECT_NE(log.find(" Gravada chave[EH_KO_U]=[490r2vu0cmsRMdz9CKX2lQ==][", nao_abriu), std::string::npos);
  EXPECT_EQ(LerChaveTELLUR2(L"EH_KO_U", L"?"), L"?");
  Devolver_Escrita(HKEY_LOCAL_MACHINE, chave_);
}

// A value stored under a valid cipher name but not itself a cipher reads as "ERRO 3" rather than
// as the default, and an error line names the value.
TEST_F(Chave, ValorQueNaoEFormaCifrada) {
  Guardar_Cru(Trim(Criptografar_Chave_Tellur_uD_AES(L"ESTRAGADO")), L"nao e uma cifra");
  EXPECT_EQ(LerChaveTELLUR2(L"ESTRAGADO", L"?"), L"ERRO 3");
  EXPECT_NE(iso_.erros().find("**ERRO** Erro em LerChaveTELLUR2 E.Message[The value of ESTRAGADO cannot be decrypted"),
            std::string::npos);
}

// Only "true" in any letter case counts. A trailing space, "1", "yes" and empty text all read
// false even with the default true, and the default applies only when the value is absent.
TEST_F(Chave, LeituraDeBooleano) {
  const std::pair<const wchar_t*, bool> casos[] = {
      {L"true", true}, {L"TRUE", true}, {L"True", true}, {L"TRUE ", false},
      {L"1", false},   {L"yes", false}, {L"", false},    {L"FALSE", false},
  };
  for (auto [guardado, esperado] : casos) {
    GravarChaveTELLUR(L"FLAG", guardado, false);
    EXPECT_EQ(LerChaveTELLUR2_Bool(L"flag", true), esperado) << Para_std_string_UTF8(guardado);
  }
  EXPECT_TRUE(LerChaveTELLUR2_Bool(L"AUSENTE", true));
  EXPECT_FALSE(LerChaveTELLUR2_Bool(L"AUSENTE", false));
}

// Every case runs under both forced decimal separators, so '.' and ',' must both parse. A leading
// number is taken after blanks and before trailing text, as in " 3600 s". Text without digits
// gives the default silently, while malformed numbers such as "1-2" give the default and log an
// error with the trimmed name.
TEST_F(Chave, LeituraDeNumeroComQualquerSeparador) {
  struct Caso {
    const wchar_t* guardado;
    double esperado;
    bool linha_de_erro;
  };
  const Caso casos[] = {
      {L"-42", -42, false},     {L"2.5", 2.5, false},       {L"2,5", 2.5, false},
      {L" 3600 s", 3600, false}, {L"-0,25", -0.25, false},   {L"abc", 7.5, false},
      {L"", 7.5, false},        {L"1-2", 7.5, true},        {L"-", 7.5, true},
      {L"1.5.5", 7.5, true},
  };
  for (wchar_t separador : {L'.', L','}) {
    numero_detalhe::separador_forcado = separador;
    for (const Caso& c : casos) {
      iso_.limpar();
      GravarChaveTELLUR(L"NUMERO", c.guardado, false);
      EXPECT_EQ(LerChaveTELLUR2_Float(L" numero ", 7.5), c.esperado) << Para_std_string_UTF8(c.guardado);
      EXPECT_EQ(iso_.erros().find("**ERRO** Erro em LerChaveTELLUR2_Float(numero) E.Message[") != std::string::npos,
                c.linha_de_erro)
          << Para_std_string_UTF8(c.guardado);
    }
    EXPECT_EQ(LerChaveTELLUR2_Float(L"AUSENTE", -1.25), -1.25);
  }
  // Resets the forced separator so that later tests use the normal one.
  numero_detalhe::separador_forcado = 0;
}

// The first case writes no FUSO, so no offset applies. FUSO holds seconds that are subtracted:
// "3600" moves the time one hour back, -3600/86400 of a day. The result must fall between the two
// Agora readings, shifted by the offset, with a margin of one second each way.
TEST_F(Chave, HorarioCorrigidoPeloFuso) {
  const std::pair<const wchar_t*, double> casos[] = {{nullptr, 0}, {L"3600", -3600}, {L"-3600", 3600}};
  for (auto [fuso, desvio] : casos) {
    if (fuso) GravarChaveTELLUR(L"FUSO", fuso, false);
    const double antes = Agora().valor;
    const double corrigido = Horario_Sincronizado_KoLogin_U().valor;
    const double depois = Agora().valor;
    const double segundos = 1.0 / 86400;
    EXPECT_GE(corrigido, antes + desvio * segundos - segundos);
    EXPECT_LE(corrigido, depois + desvio * segundos + segundos);
  }
}

// ".EXE" is added only when neither ".EXE" nor ".DLL" appears anywhere in the name, so
// "copia.exe.bak" keeps its form. The stored version is upper-cased too ("abc" reads as "ABC"),
// and "?" stands for not yet written.
TEST_F(Chave, VersaoPorExecutavel) {
  const std::pair<const wchar_t*, const wchar_t*> nomes[] = {
      {L"prog", L"VERSAO_PROG.EXE"},
      {L"Outro.exe", L"VERSAO_OUTRO.EXE"},
      {L"biblioteca.Dll", L"VERSAO_BIBLIOTECA.DLL"},
      {L"copia.exe.bak", L"VERSAO_COPIA.EXE.BAK"},
  };
  for (auto [exe, nome] : nomes) {
    EXPECT_EQ(Ler_Versao_Pela_Chave(exe), L"?");
    Gravar_Versao_Na_Chave(exe, L"20210527114900abc");
    EXPECT_EQ(LerChaveTELLUR2(nome, L"?"), L"20210527114900ABC") << Para_std_string_UTF8(exe);
    EXPECT_EQ(Ler_Versao_Pela_Chave(exe), L"20210527114900ABC");
  }
  EXPECT_EQ(iso_.log(), "");
}

TEST_F(Chave, ChaveDaEmpresaEOUsuario) {
  // The company key is the product key, so the value reads back through LerChaveTELLUR2 under the
  // upper-cased name.
  GravarChaveEMPRESA(L"start_x", L"2026-01-02 03:04:05", true);
  EXPECT_EQ(LerChaveTELLUR2(L"START_X", L"?"), L"2026-01-02 03:04:05");
  EXPECT_NE(iso_.log().find(" Gravada chave[START_X]=["), std::string::npos);

  iso_.limpar();
  EXPECT_EQ(TELLURYVO_Usuario_U(), L"");
  const std::string iguais(37, '=');
  const std::string log = iso_.log();
  // The placeholder logs exactly three lines, one of them 37 '=' characters.
  EXPECT_EQ(Ocorrencias(log, "\r\n"), 3u);
  EXPECT_NE(log.find(" " + iguais + "\r\n"), std::string::npos);
  EXPECT_NE(log.find(" DESENVOLVER TELLURYVO_Usuario_U      u3\r\n"), std::string::npos);
}
