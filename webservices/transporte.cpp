/*
 * Sends the client's HTTP requests: JSON POSTs with time-outs chosen by operation name, a retrying
 * POST that checks for the service's answer envelope, a short POST for events, a bare POST that
 * only reports the status, and the HTTPS root probe. Each function builds its own Cliente_Http,
 * sets time-outs, redirects and TLS versions, and runs one exchange. Failures, whether returned or
 * raised, become log lines. A `ponto` string gains one letter per step passed, so the log line of
 * a raised failure shows how far setup got, for example aef after the JSON content type was set.
 */
#include "transporte.h"

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/falha.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "webservices/cliente_http.h"

namespace {
// User agent sent by every request here except HttpPost: the executable's name and the host name.
std::wstring Agente() { return NOME_EXE_U + L" " + HOSTNAME_U; }

// A prefix of at most n characters; a shorter text comes back whole.
std::wstring Inicio(const std::wstring& texto, size_t n) { return texto.substr(0, n); }

// The failure line of a request that went out, with the system's text for
// its own code rather than whatever this thread did last.
void Logar_Falha(const std::wstring& texto, const Resposta_Http& r) {
  SetLastError(r.erro);
  Logar_Excecao(texto, Falha(r.mensagem));
}

// The start of every answer Json_Post2_Tellur accepts, compared with the answer's first
// ENVELOPE.size() characters after upper-casing them.
const std::wstring ENVELOPE = L"{\"ID_WEBSERVICES\":";
}  // namespace

// Chosen by substring of the lowered URL. For example, .../bin/exec_Download_arquivo_v1 contains
// exec_download_arquivo and gets 90000 ms. The login, technician-validation and installation
// requests get 30000 ms, and every other URL gets 10000 ms.
int Timeout_Json_Post2(const std::wstring& url) {
  const std::wstring u = AnsiLowerCase(url);
  if (Contem(u, L"exec_solicita_login") || Contem(u, L"exec_valida_login_tecnico") ||
      Contem(u, L"exec_solicita_instalacao"))
    return TIMEOUT_LOGIN_MS;
  if (Contem(u, L"exec_download_arquivo")) return TIMEOUT_DOWNLOAD_MS;
  return TIMEOUT_JSON_MS;
}

bool Json_Post2_Fluxo(const std::wstring& url, const std::wstring& json, int& code, Consumidor_Corpo& consumidor) {
  bool resultado = false;
  // Zero until an attempt reports a status; the caller's value is overwritten even when setup
  // raises.
  code = 0;
  std::wstring ponto = L"a";
  try {
    Cliente_Http cliente(Agente());
    const std::string corpo = Para_std_string_UTF8(Trim(json));
    const int timeout = Timeout_Json_Post2(url);
    cliente.Definir_Timeouts(timeout, timeout);
    cliente.Definir_Redirecionamentos(true);
    cliente.Definir_Tls(Versoes_Tls::Ate_Tls12);
    ponto += L"e";
    // TLS goes on by the URL's scheme ("https:" in any case).
    cliente.Definir_Tipo_Json();
    ponto += L"f";
    Logar(L"url[" + url + L"] Json_Post2");
    // A failure, returned or raised (its thread could not start, memory ran
    // out while the body came), keeps the status that the client holds: -1
    // before a status line, that status after one.
    bool falhou = false;
    std::wstring mensagem;
    try {
      Resposta_Http r = cliente.Executar(L"POST", url, corpo, &consumidor);
      falhou = r.falhou;
      mensagem = std::move(r.mensagem);
    } catch (const std::exception& e) {
      code = cliente.Codigo();  // first: what follows may fail in turn
      falhou = true;
      mensagem = Mensagem_Da_Excecao(e);
    }
    // Read again after the exchange, so a successful exchange also reports the status the client
    // holds.
    code = cliente.Codigo();
    if (falhou) Logar(L"Error on request: [" + mensagem + L"] em Json_Post2");
    else ponto += L"g";
    ponto += L"h";
    // True only when the exchange neither returned a failure nor raised. A raise during setup
    // above leaves it false, with code still 0.
    resultado = !falhou;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro ponto[" + ponto + L"] em Json_Post2", e);
  }
  return resultado;
}

// Collects the whole body in memory and decodes it by the answer's charset; a failed exchange
// gives an empty string.
std::wstring Json_Post2(const std::wstring& url, const std::wstring& json, int& code) {
  Corpo_Em_Memoria resposta;
  if (!Json_Post2_Fluxo(url, json, code, resposta)) return L"";
  return Texto_Da_Resposta(resposta.corpo, resposta.charset);
}

// Repeats the POST until an answer starts with the envelope, at most `tentativas` times; values
// below 1 mean one try. Neither the status nor an empty answer stops the loop early. After the
// last try, the last answer comes back as it is, envelope or not, and `code` holds that try's
// status.
std::wstring Json_Post2_Tellur(const std::wstring& url, const std::wstring& json, int& code, int tentativas) {
  std::wstring resultado;
  try {
    if (tentativas < 1) tentativas = 1;
    for (int i = 0; i < tentativas; ++i) {
      Logar(L"Json_Post2_Tellur");
      resultado = Json_Post2(url, json, code);
      // Upper-casing only this prefix makes the check case-insensitive, so an answer starting
      // {"id_webservices": passes too.
      const std::wstring cabeca = AnsiUpperCase(Inicio(resultado, ENVELOPE.size()));
      if (cabeca == ENVELOPE) break;
      Logar(L"result[" + cabeca + L"...] em Json_Post2_Tellur");
      Logar(L"**ERRO** Resposta n\u00E3o Tellur em Json_Post2_Tellur");
    }
    Logar(L"FINAL Json_Post2_Tellur");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Json_Post2_Tellur", e);
  }
  return resultado;
}

// Unlike Json_Post2, the caller sets both time-outs, and EH_TELLURYVO_U picks the transport. In
// product mode it follows redirects and allows TLS up to 1.2; otherwise it follows none and allows
// only TLS 1.0. The answer text comes back only from an exchange that did not fail; otherwise the
// result is empty and the status is in `code`.
std::wstring Json_Post2_Timeout(const std::wstring& url, const std::wstring& json, int& code, int read_ms,
                                int connect_ms) {
  std::wstring resposta;
  std::wstring ponto = L"a";
  try {
    Cliente_Http cliente(Agente());
    const std::string corpo = Para_std_string_UTF8(Trim(json));
    code = 0;
    cliente.Definir_Timeouts(read_ms, connect_ms);
    Logar(L"EH_TELLURYVO_U=" + Texto_Booleano(EH_TELLURYVO_U) + L" em Json_Post2_Timeout");
    if (EH_TELLURYVO_U) {
      cliente.Definir_Redirecionamentos(true);
      cliente.Definir_Tls(Versoes_Tls::Ate_Tls12);
    } else {
      cliente.Definir_Redirecionamentos(false);
      cliente.Definir_Tls(Versoes_Tls::So_Tls10);
    }
    ponto += L"e";
    cliente.Definir_Tipo_Json();
    ponto += L"f";
    // The POST and the reading of its status have handlers of their own;
    // both keep the status that the client holds, also when the exchange
    // raised after it came.
    try {
      const Resposta_Http r = cliente.Executar(L"POST", url, corpo);
      code = cliente.Codigo();
      if (r.falhou) {
        // Logar_Falha puts the request's own error code in place before the line is written.
        Logar_Falha(L"Erro de POST ResponseCode=" + std::to_wstring(code) + L" em Json_Post2_Timeout", r);
      } else {
        resposta = Texto_Da_Resposta(r.corpo, r.charset);
        ponto += L"g";
        Logar(L"resp_post[" + resposta + L"][" + std::to_wstring(code) + L" Json_Post2_Timeout");
      }
    } catch (const std::exception& e) {
      code = cliente.Codigo();  // first: what follows may fail in turn
      resposta.clear();
      Logar_Excecao(L"Erro de POST ResponseCode=" + std::to_wstring(code) + L" em Json_Post2_Timeout", e);
    }
    try {
      ponto += L"h";
      // The status is read once more under its own handler, so a raise here gets a ResponseCode
      // line instead of the outer ponto line.
      code = cliente.Codigo();
    } catch (const std::exception& e) {
      code = cliente.Codigo();
      Logar_Excecao(L"Erro ResponseCode=" + std::to_wstring(code) + L" em Json_Post2_Timeout", e);
    }
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro ponto[" + ponto + L"] em Json_Post2_Timeout", e);
  }
  return resposta;
}

// Short POST for events. Both time-outs are TIMEOUT_EVENTO_MS, the answer only goes to the log
// (its first 30 characters, with the status), and the result is OK whatever the status or answer.
// Json_Post2_Timeout catches its own failures, so only a raise while logging here reaches the
// handler, which returns what was received.
std::wstring Json_Post2_Tellur_sem_Esperar(const std::wstring& url, const std::wstring& json) {
  std::wstring resposta;
  try {
    int code = 0;
    resposta = Json_Post2_Timeout(url, json, code, TIMEOUT_EVENTO_MS, TIMEOUT_EVENTO_MS);
    Logar(L"ResponseCode=" + std::to_wstring(code) + L" result[" + Inicio(resposta, 30) +
          L"...] em Json_Post2_Tellur_sem_Esperar");
    return L"OK";
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Json_Post2_Tellur_sem_Esperar", e);
    return resposta;
  }
}

// Returns the status of a POST with an empty body, or -1 when no status came. Redirects are not
// followed.
int HttpPost(const std::wstring& url_dada, int read_ms, int connect_ms) {
  int resultado = -1;
  try {
    Cliente_Http cliente(L"");  // no header of its own, not even a user agent
    const std::wstring url = Trim(url_dada);
    cliente.Definir_Timeouts(read_ms, connect_ms);
    cliente.Definir_Redirecionamentos(false);
    Resposta_Http r;
    // https URLs never reach the network. A failure with code -1 and the WinHTTP
    // unrecognised-scheme error is built here instead, so it is logged like any other failed
    // request.
    if (AnsiUpperCase(Inicio(url, 6)) == L"HTTPS:") {  // this client has no TLS layer
      r.codigo = -1;
      r.falhou = true;
      r.erro = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
      r.mensagem = L"HttpPost n\u00E3o usa TLS: " + url;
    } else {
      r = cliente.Executar(L"POST", url, std::string());
    }
    resultado = r.codigo;
    if (r.falhou) {
      // Failures on the configured internet-test URL are not logged. Its scheme is stripped and
      // the rest is searched for in the lowered URL, so the test URL is recognised whatever its
      // scheme.
      std::wstring teste = AnsiLowerCase(configuracao::URL_TESTE_INTERNET_U);
      const size_t esquema = teste.find(L"://");
      if (esquema != std::wstring::npos) teste = teste.substr(esquema + 3);
      if (!Contem(AnsiLowerCase(url), teste))
        Logar_Falha(L"ERRO de POST url[" + url + L"] em HttpPost", r);
    }
    Logar(L"FINAL result=" + std::to_wstring(resultado) + L" em HttpPost");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em HttpPost", e);
  }
  return resultado;
}

bool Validar_Certificado_HTTPS(const std::wstring& servidor_dado) {
  bool resultado = false;
  std::wstring ponto;
  try {
    Cliente_Http cliente(Agente());
    const std::wstring servidor = AnsiLowerCase(servidor_dado);
    Logar(L"servidor[" + servidor + L"] Validar_Certificado_HTTPS");
    ponto = L"ab";
    cliente.Definir_Redirecionamentos(true);
    ponto += L"c";
    cliente.Definir_Tls(Versoes_Tls::Ate_Tls12);
    Logar(L"Mode = sslmClient em Validar_Certificado_HTTPS");
    ponto += L"d";
    ponto += L"e";  // TLS goes on with the https URL
    cliente.Definir_Timeouts(TIMEOUT_CERTIFICADO_MS, TIMEOUT_CERTIFICADO_MS);
    const std::wstring url = L"https://" + servidor;
    ponto += L"f";
    Logar(L"Antes do GET url[" + url + L"] em Validar_Certificado_HTTPS");
    // A failed GET goes on with an empty answer; a failure after it is the
    // request's own and still ends with the FINAL line.
    Resposta_Http r;
    // Kept when Executar raises, so the log shows -1 as the status and the result is false.
    r.codigo = -1;
    try {
      r = cliente.Executar(L"GET", url, std::string());
      if (r.falhou) Logar(L"ERRO de GET " + r.mensagem + L" em Validar_Certificado_HTTPS");
    } catch (const std::exception& e) {
      Logar(L"ERRO de GET " + Mensagem_Da_Excecao(e) + L" em Validar_Certificado_HTTPS");
      r.falhou = true;
    }
    try {
      const std::wstring inicio = r.falhou ? std::wstring() : Inicio(Texto_Da_Resposta(r.corpo, r.charset), 30);
      Logar(L"resp[" + inicio + L"...] em Validar_Certificado_HTTPS");
      ponto += L"g";
      Logar(L"ResponseCode=" + std::to_wstring(r.codigo) + L" em Validar_Certificado_HTTPS");
      resultado = r.codigo == 200;
    } catch (const std::exception& e) {
      Logar(L"Error on request: " + Mensagem_Da_Excecao(e) + L" em Validar_Certificado_HTTPS");
      resultado = false;
    }
    Logar(L"FINAL Validar_Certificado_HTTPS");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro ponto[" + ponto + L"] em Validar_Certificado_HTTPS", e);
    resultado = false;
  }
  return resultado;
}
