/*
 * Asks the server to approve an installation for a user and password, and fills the caller's
 * operation, request time, end of working day and token from an answer whose status is OK. Every
 * output is reset before the request, so a refusal or failure leaves the request time as now, the
 * end of day 0.5 past it, an empty token and, apart from the refusal described below, a false
 * flag. The password travels encrypted and in Base64. The logged copy of the request carries
 * neither key nor password, and the logged answer has its token emptied.
 */
#include "instalacao.h"

#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/json_tellur.h"
#include "webservices/tabela_exec.h"
#include "webservices/transporte.h"

namespace {
const wchar_t* const NOME = L"TELLURYVO_Solicita_Instalacao_U";
// The suffix that ties each log line to this function.
std::wstring Em() { return std::wstring(L" em ") + NOME; }

// The members in the order the envelope writes them, after the common ones.
std::vector<Membro_Json> Membros(const std::wstring& operacao, const std::wstring& usuario,
                                 const std::wstring& senha) {
  return {{L"operacao", operacao}, {L"usuario", usuario}, {L"senha", senha}};
}
}  // namespace

bool TELLURYVO_Solicita_Instalacao_U(const std::wstring& servidor_dado, const std::wstring& usuario_dado,
                                     const std::wstring& senha, std::wstring& operacao,
                                     DataHora& data_hora_solicitacao, DataHora& horario_final_jornada,
                                     std::wstring& token, bool& flag) {
  bool resultado = false;
  try {
    Logar(NOME);
    (void)Trim(servidor_dado);  // the URL comes from the endpoint table
    const std::wstring usuario = Trim(usuario_dado);
    operacao = Trim(operacao);
    data_hora_solicitacao = Agora();
    // The default end of the working day, 0.5 past the request in DataHora's value, kept unless an
    // OK answer brings its own.
    horario_final_jornada = DataHora{data_hora_solicitacao.valor + 0.5};
    token.clear();
    flag = false;
    // An operation of one character, or none, goes to the server as empty.
    if (operacao.size() <= 1) operacao.clear();

    const std::wstring exec = L"exec_solicita_instalacao_v2";
    if (!Existe_Exec_tellur(exec)) {
      Logar(exec + L" n\u00E3o dispon\u00EDvel" + Em());
    } else {
      const std::wstring cifrada = String_to_Base64_uD_AES(Criptografar_String_Tellur_uD_AES(senha));
      const std::wstring json = Requisicao_Json(exec, Membros(operacao, usuario, cifrada));
      // A second envelope, with empty key and empty password, built only to be logged.
      Logar(L"json[" + Requisicao_Json(exec, L"", Membros(operacao, usuario, L"")) + L"]" + Em());
      int code = 0;
      // `code` receives the HTTP status; TENTATIVAS_INSTALACAO (3) is passed as the number of
      // attempts.
      const std::wstring resposta = Json_Post2_Tellur(Url_do_exec(exec), json, code, TENTATIVAS_INSTALACAO);
      Logar(L"resp[" + Sem_Valor_Do_Membro(resposta, L"token") + L"]" + Em());
      if (code != 200) {
        Logar(L"ResponseCode=" + std::to_wstring(code) + Em());
      } else if (resposta.size() > 30) {
        const std::wstring status = Conteudo_Json_String2(resposta, L"dados", L"status_solicitacao");
        Logar(L"status_solicitacao[" + status + L"]" + Em());
        if (AnsiUpperCase(status) == L"OK") {
          auto membro = [&](const wchar_t* campo) { return Conteudo_Json_String2(resposta, L"dados", campo); };
          const std::wstring data = SomenteNumeros(membro(L"data_solicitacao"), L"");
          const std::wstring hora = SomenteNumeros(membro(L"hora_solicitacao"), L"");
          // The digits of the date and then those of the time are joined into one text before
          // conversion.
          data_hora_solicitacao = Texto_Para_DataHora(data + hora);
          operacao = Trim(membro(L"operacao"));
          horario_final_jornada = Texto_Para_DataHora(SomenteNumeros(membro(L"horario_final_jornada"), L""));
          token = Trim(membro(L"token"));
          flag = true;
          resultado = true;
        } else {
          // A refusal whose status contains "-073)" in any case clears the flag; any other status
          // sets it.
          flag = !Contem(AnsiUpperCase(status), L"-073)");
        }
      }
    }
    Logar(L"FINAL result[" + Texto_Booleano(resultado) + L"] " + NOME);
  } catch (const std::exception& e) {
    Logar_Excecao(std::wstring(L"Erro em ") + NOME, e);
    resultado = false;
  }
  return resultado;
}
