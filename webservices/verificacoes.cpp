/*
 * Implements the workstation's pre-installation checks: internet reachability through a 204 from
 * the connectivity URL, and the installation server's monitor answering "OK". Each check logs its
 * start, its outcome and a FINAL line. Any std::exception is logged and becomes false.
 * Enviar_Logs_TellurYvo only writes a ruled log line.
 */
#include "verificacoes.h"

#include <windows.h>

#include "configuracao.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/tabela_exec.h"
#include "webservices/transporte.h"

namespace {
// hh:nn:ss.zzz of a span in milliseconds.
std::wstring Duracao(ULONGLONG ms) {
  wchar_t t[32];
  // Hours are not wrapped. For example, 3723004 ms gives 01:02:03.004. The 32-character buffer
  // holds any ULONGLONG hour count.
  swprintf(t, 32, L"%02llu:%02llu:%02llu.%03llu", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return t;
}
}  // namespace

bool Conectado_Internet_f() {
  try {
    Logar(L"Conectado_Internet_f");
    const ULONGLONG inicio = GetTickCount64();
    // The same timeout is used for both timeout parameters.
    const int status = HttpPost(configuracao::URL_TESTE_INTERNET_U, TIMEOUT_INTERNET_MS, TIMEOUT_INTERNET_MS);
    Logar(L"ResponseCode=" + std::to_wstring(status) + L" em Conectado_Internet_f");
    // Only a 204 counts. HttpPost's -1 on failure, or any other status such as 200, gives false.
    const bool resultado = status == 204;
    Logar(L"FINAL result=" + Texto_Booleano(resultado) + L" [" +
          Duracao(GetTickCount64() - inicio) + L"] em Conectado_Internet_f");
    return resultado;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Conectado_Internet_f", e);
    return false;
  }
}

bool Com_Acesso_ao_Servidor_U(const std::wstring& servidor) {
  try {
    Logar(L"Com_Acesso_ao_Servidor_U");
    (void)Trim(servidor);  // the URL comes from the endpoint table
    bool resultado = false;
    const std::wstring exec = L"exec_monitor_6334";
    // When the exec is missing from the table, no request is made and the result stays false.
    if (!Existe_Exec_tellur(exec)) {
      Logar(exec + L" n\u00E3o dispon\u00EDvel em Com_Acesso_ao_Servidor_U");
    } else {
      int code = 0;
      const std::wstring resposta = Json_Post2(Url_do_exec(exec), L"", code);
      if (code == 200) {
        Logar(L"resp[" + resposta + L"] em Com_Acesso_ao_Servidor_U");
        // The case-insensitive compare accepts "ok" but not "OK " with a trailing space.
        resultado = AnsiUpperCase(resposta) == L"OK";
      } else {
        Logar(L"ResponseCode=" + std::to_wstring(code) + L" em Com_Acesso_ao_Servidor_U");
      }
    }
    Logar(L"FINAL Com_Acesso_ao_Servidor_U");
    return resultado;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Com_Acesso_ao_Servidor_U", e);
    return false;
  }
}

void Enviar_Logs_TellurYvo() {
  try {
    // Writes the text between rules of 33 characters.
    Logar_Entre_Reguas(33, L"DESENVOLVER  Enviar_Logs_TellurYvo");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Enviar_Logs_TellurYvo", e);
  }
}
