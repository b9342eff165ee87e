/*
 * Fills the process-wide endpoint table Tabela_Exec from one of two built-in source tables and
 * answers lookups on it by operation name. Conecta_no_TELLURYVO_u1 first probes the server, unless
 * EH_TELLURYVOBLKEXE_U is set. It then clears every row and writes rows 1 to 25 from the client
 * table when EH_KO_U is set, or from the product table otherwise. Every lookup scans all of
 * Tabela_Exec and compares in upper case, so a lookup names the current server only after a
 * rebuild. Lookups never raise: a failure is logged and gives false or "?".
 */
#include "tabela_exec.h"

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/transporte.h"

namespace {
// One row of a source table: the path that follows /bin/ in the URL, a pointer to the global
// string used as the web-service id, and the account and key that are copied, trimmed, into the
// row.
struct Linha_Fonte {
  const wchar_t* caminho;
  // A pointer, so each rebuild copies whatever value the global holds when Conecta_no_TELLURYVO_u1
  // runs, not the value it held when the static table was built.
  const std::wstring* id_webservices;
  const wchar_t* user;
  const wchar_t* key;
};

// Both source tables hold exactly this many rows, and the rebuild writes them to Tabela_Exec rows
// 1 to LINHAS_FONTE, so Tabela_Exec needs at least LINHAS_FONTE + 1 rows.
constexpr int LINHAS_FONTE = 25;
// Account and key of the rows that have none. It is the same text the lookups return for a name
// that has no row, so a caller of user_do_exec or key_do_exec cannot tell the two cases apart.
const wchar_t* const SEM_CONTA = L"?";

// The client firm's endpoints.
const Linha_Fonte* Tabela_KO() {
  using namespace configuracao;
  // Built once, on the first call, and returned by pointer. Its order is the order of Tabela_Exec
  // rows 1 to 25, which the tests address by index.
  static const Linha_Fonte t[LINHAS_FONTE] = {
      {L"exec_lista_username_v1", &WSKO_RELAT_KO_V1_U, L"relat_ko_v1", KEY_RELAT_KO_V1_U},
      {L"exec_atividades_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_resumo_atividades_v1", &WSKO_RELAT_KO_V1_U, L"relat_ko_v1", KEY_RELAT_KO_V1_U},
      {L"exec_solicita_login_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_retorna_parametros_operacao_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_pedido_logout_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_Download_arquivo_v1", &WSKO_TRANSFERE_DADOS_V1_U, L"transfere_dados_ko_v1", KEY_TRANSFERE_DADOS_KO_V1_U},
      {L"exec_Upload_arquivo_v1", &WSKO_TRANSFERE_DADOS_V1_U, L"transfere_dados_ko_v1", KEY_TRANSFERE_DADOS_KO_V1_U},
      {L"exec_grava_parametro_operacao_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_upload_tela_v1", &WSKO_TRANSFERE_DADOS_V1_U, L"transfere_dados_ko_v1", KEY_TRANSFERE_DADOS_KO_V1_U},
      {L"exec_solicita_instalacao_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_solicita_jornada_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_evento_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_Valida_Login_Tecnico_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_Valida_Login_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_confirma_login_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_monitor_performance_micro_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_mede_transferencia_v1", &WSKO_TRANSFERE_DADOS_V1_U, L"transfere_dados_ko_v1", KEY_TRANSFERE_DADOS_KO_V1_U},
      {L"exec_Upload_log_v1", &WSKO_TRANSFERE_DADOS_V1_U, L"transfere_dados_ko_v1", KEY_TRANSFERE_DADOS_KO_V1_U},
      {L"exec_Usuario_Logado_v1", &WSKO_KOLOGIN_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_atividades_v2", &WSKO_ATIVIDADE_V2_U, L"kologin_tellur_v2", KEY_KOLOGIN_TELLUR_V2_U},
      {L"exec_monitor_6334", &WSKO_ATIVIDADE_V2_U, L"kologin_tellur_v2", KEY_KOLOGIN_TELLUR_V2_U},
      {L"exec_hashs_executaveis_v1", &WSKO_EXECUTAVEIS_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_nexcom2_v1", &WSKO_NEXCOM2_V1_U, L"kologin_tellur_v1", KEY_KOLOGIN_TELLUR_V1_U},
      {L"exec_atividades_detalhadas_v1", &WSKO_ATIVIDADE_V2_U, L"kologin_tellur_v2", KEY_KOLOGIN_TELLUR_V2_U},
  };
  return t;
}

// The agent product's endpoints: only four rows carry an account.
const Linha_Fonte* Tabela_TellurYvo() {
  // These locals matter only on the first call, when the static table below is initialised from
  // them; later calls return the same array.
  const wchar_t* const yvo = L"tellur_yvo_v2";
  const wchar_t* const key = configuracao::KEY_TELLUR_YVO_V2_U;
  static const Linha_Fonte t[LINHAS_FONTE] = {
      {L"exec_lista_username_v1_???", &WSKO_RELAT_KO_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_atividades_v2?", &WYVO_ATIVIDADE_V2_U, SEM_CONTA, SEM_CONTA},
      {L"exec_resumo_atividades_v1???", &WSKO_RELAT_KO_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_solicita_login_v1", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_retorna_parametros_operacao_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_pedido_logout_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_download_arquivo_v2", &WYVO_TRANSFERE_DADOS_V2_U, yvo, key},
      {L"exec_Upload_arquivo_v2", &WYVO_TRANSFERE_DADOS_V2_U, yvo, key},
      {L"exec_grava_parametro_operacao_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_upload_tela_v1?", &WSKO_TRANSFERE_DADOS_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_solicita_instalacao_v2", &WYVO_LOGIN_V2_U, yvo, key},
      {L"exec_solicita_jornada_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_evento_v2", &WYVO_GERENCIAMENTO_V2_U, yvo, key},
      {L"exec_Valida_Login_Tecnico_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_Valida_Login_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_confirma_login_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_monitor_performance_micro_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_mede_transferencia_v1?", &WSKO_TRANSFERE_DADOS_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_Upload_log_v1?", &WSKO_TRANSFERE_DADOS_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_Usuario_Logado_v1?", &WSKO_KOLOGIN_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_atividades_v2?", &WSKO_ATIVIDADE_V2_U, SEM_CONTA, SEM_CONTA},
      {L"exec_monitor_6334", &WSKO_ATIVIDADE_V2_U, SEM_CONTA, SEM_CONTA},
      {L"exec_hashs_executaveis_v1?", &WSKO_EXECUTAVEIS_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_nexcom2_v1?", &WSKO_NEXCOM2_V1_U, SEM_CONTA, SEM_CONTA},
      {L"exec_atividades_detalhadas_v1?", &WSKO_ATIVIDADE_V2_U, SEM_CONTA, SEM_CONTA},
  };
  return t;
}

// Shared body of the four field lookups. `campo` points to a std::wstring member of Linha_Exec,
// and the result is that member of the first row, from row 0 up, whose upper-cased url contains
// "/" plus the upper-cased name. The leading slash means "evento_v2" finds nothing here, even
// though Existe_Exec_tellur reports it. `nome` only labels the log line.
template <class Campo>
std::wstring Campo_do_exec(const std::wstring& exec, const wchar_t* nome, Campo campo) {
  try {
    const std::wstring procurado = L"/" + AnsiUpperCase(exec);
    for (const Linha_Exec& linha : Tabela_Exec)
      if (Contem(AnsiUpperCase(linha.url), procurado)) return linha.*campo;
  } catch (const std::exception& e) {
    Logar_Excecao(std::wstring(L"Erro em ") + nome, e);
  }
  // Reached both when no row matches and when the scan raised.
  return L"?";
}
}  // namespace

// Returns true once the table has been written, whatever the probe found, so an unreachable host
// still gets a full table. If the string work or logging raises, the result is false: rows written
// so far keep their new values and the rest stay cleared.
bool Conecta_no_TELLURYVO_u1(const std::wstring& servidor_dado) {
  try {
    Logar(L"Conecta_no_TELLURYVO_u1");
    // The server name is lowered here and the whole URL again below, so every url in the table is
    // lower case.
    const std::wstring servidor = AnsiLowerCase(servidor_dado);
    if (EH_TELLURYVOBLKEXE_U())
      Logar(L"EH_TELLURYVOBLKEXE_U em Conecta_no_TELLURYVO_u1");
    else
      Validar_Certificado_HTTPS(servidor);
    // Clears every row, including row 0 and the rows past 25. Rows the chosen table does not write
    // therefore stay empty, and switching modes leaves nothing from the previous table.
    for (Linha_Exec& linha : Tabela_Exec) linha.url.clear();
    Logar(L"1 em Conecta_no_TELLURYVO_u1");
    Logar(L"EH_KO_U=" + Texto_Booleano(EH_KO_U) + L" em Conecta_no_TELLURYVO_u1");
    Logar(L"EH_TELLURYVO_U=" + Texto_Booleano(EH_TELLURYVO_U) + L" em Conecta_no_TELLURYVO_u1");
    Logar(L"NOK exec_conecta_v7. Usar tabela fonte em Conecta_no_TELLURYVO_u1");
    const Linha_Fonte* fonte;
    if (EH_KO_U) {
      Logar(L"EH_KO_U em Conecta_no_TELLURYVO_u1");
      fonte = Tabela_KO();
    } else {
      Logar(L"NOT EH_KO_U em Conecta_no_TELLURYVO_u1");
      fonte = Tabela_TellurYvo();
    }
    for (int i = 0; i < LINHAS_FONTE; ++i) {
      Linha_Exec& linha = Tabela_Exec[i + 1];
      linha.url = AnsiLowerCase(L"https://" + servidor + L":443/bin/" + fonte[i].caminho);
      linha.id_webservices = AnsiLowerCase(*fonte[i].id_webservices);
      linha.user = Trim(fonte[i].user);
      linha.key = Trim(fonte[i].key);
    }
    Logar(L"FINAL result=TRUE Conecta_no_TELLURYVO_u1");
    return true;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conecta_no_TELLURYVO_u1", e);
    return false;
  }
}

// Unlike the field lookups, this matches the bare name anywhere in a url, with no leading slash,
// and keeps scanning after a hit. So "evento_v2" gives true here while Url_do_exec gives "?". It
// logs the name asked for and the result, and a raise gives false.
bool Existe_Exec_tellur(const std::wstring& exec) {
  bool resultado = false;
  try {
    Logar(L"exec[" + exec + L"] em Existe_Exec_tellur");
    const std::wstring procurado = AnsiUpperCase(exec);
    for (const Linha_Exec& linha : Tabela_Exec)
      if (Contem(AnsiUpperCase(linha.url), procurado)) resultado = true;
    Logar(L"FINAL result[" + Texto_Booleano(resultado) + L"] Existe_Exec_tellur");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Existe_Exec_tellur", e);
    resultado = false;
  }
  return resultado;
}

// The four lookups differ only in the member they hand to Campo_do_exec. Each one rescans the
// table, so a name that matches several rows always gives the fields of the lowest-numbered row.
std::wstring Url_do_exec(const std::wstring& exec) { return Campo_do_exec(exec, L"Url_do_exec", &Linha_Exec::url); }
std::wstring id_webservices_do_exec(const std::wstring& exec) {
  return Campo_do_exec(exec, L"id_webservices_do_exec", &Linha_Exec::id_webservices);
}
std::wstring user_do_exec(const std::wstring& exec) { return Campo_do_exec(exec, L"user_do_exec", &Linha_Exec::user); }
std::wstring key_do_exec(const std::wstring& exec) { return Campo_do_exec(exec, L"key_do_exec", &Linha_Exec::key); }
