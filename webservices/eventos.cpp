/*
 * Builds an installation event from the trimmed event text and the workstation's identity, and
 * hands it to the transport without waiting for an answer. Enviar_Evento gathers the user (only
 * while logged in) and the stored operation, then calls TELLURYVO_Enviar_Evento_U, which needs
 * exec_evento_v2 in the endpoint table. Exceptions derived from std::exception are logged in both
 * functions and not passed on to the caller.
 */
#include "eventos.h"

#include "foundation/globais.h"
#include "foundation/chave_tellur.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/json_tellur.h"
#include "webservices/tabela_exec.h"
#include "webservices/transporte.h"

void Enviar_Evento(const std::wstring& evento_dado, bool enviar) {
  try {
    // With `enviar` false nothing is read, sent or logged.
    if (!enviar) return;
    const std::wstring evento = Trim(evento_dado);
    std::wstring usuario;
    if (TELLURYVO_Logado_U()) usuario = TELLURYVO_Usuario_U();
    std::wstring operacao;
    const std::wstring guardada = TELLURYVO_Operacao_U();
    // A stored operation of three characters or fewer is sent as empty; "abc" goes as "", "abcd"
    // as it is.
    if (guardada.size() > 3) operacao = guardada;
    // In this order, not the compiler's: the first stores the host in the
    // product key, the second may log and store the machine id.
    const std::wstring servidor = TELLURYVO_Servidor_U();
    const std::wstring id_micro = TELLURYVO_ID_MICRO_U();
    const bool ok =
        TELLURYVO_Enviar_Evento_U(servidor, usuario, operacao, id_micro, HOSTNAME_U, IP_MICRO_U, NOME_EXE_U, evento);
    // `ok` tells only that the request reached the transport, not that the server took it.
    Logar(std::wstring(ok ? L"OK" : L"NOK") + L" KoLogin_Enviar_Evento_U [" + evento + L"] em Enviar_Evento");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Enviar_Evento", e);
  }
}

bool TELLURYVO_Enviar_Evento_U(const std::wstring& servidor, const std::wstring& usuario,
                               const std::wstring& operacao, const std::wstring& id_micro,
                               const std::wstring& hostname_micro, const std::wstring& ip_micro,
                               const std::wstring& executavel_micro, const std::wstring& evento_micro) {
  bool resultado = false;
  try {
    (void)Trim(servidor);  // the URL comes from the endpoint table
    const std::wstring exec = L"exec_evento_v2";
    // Without this row in the endpoint table there is no URL or envelope, so the call ends false
    // after one log line.
    if (!Existe_Exec_tellur(exec)) {
      Logar(exec + L" n\u00E3o dispon\u00EDvel em TELLURYVO_Enviar_Evento_U");
    } else {
      const std::wstring json = Requisicao_Json(exec, {{L"usuario", Trim(usuario)},
                                                       {L"operacao", Trim(operacao)},
                                                       {L"id_micro", Trim(id_micro)},
                                                       {L"hostname_micro", Trim(hostname_micro)},
                                                       {L"ip_micro", Trim(ip_micro)},
                                                       {L"executavel_micro", Trim(executavel_micro)},
                                                       {L"evento_micro", Trim(evento_micro)}});
      // The answer is not awaited, so `resultado` becomes true as soon as the request is handed
      // over.
      Json_Post2_Tellur_sem_Esperar(Url_do_exec(exec), json);
      resultado = true;
    }
    Logar(L"FINAL result[" + Texto_Booleano(resultado) + L"] TELLURYVO_Enviar_Evento_U");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_Enviar_Evento_U", e);
    resultado = false;
  }
  return resultado;
}
