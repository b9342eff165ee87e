// One HTTP or HTTPS exchange over WinHTTP: a session of its own, no proxy,
// the server's certificate verified by the system (chain to a trusted root,
// name of the host) and its leaf by the program's own rules before the
// request's body is sent (webservices/certificado.h), SSL never offered. The session and its settings are made
// on the calling thread; the exchange itself (connection, request, answer)
// runs on a worker thread while the caller keeps its window messages flowing.
// Every handle is freed when the exchange ends, on every path.
#pragma once
#include <windows.h>

#include <string>

#include "webservices/internet_handle.h"

// What one exchange gave.
struct Resposta_Http {
  int codigo = 0;          // 0 before the attempt, the status, or -1 without a status line
  bool falhou = false;     // no answer, or a status of 300 or more
  std::string corpo;       // the answer's bytes; empty when the exchange failed
  std::wstring charset;    // of the answer's Content-Type, lower case; empty when none
  DWORD erro = 0;          // the WinHTTP code of a failure without status
  std::wstring mensagem;   // the failure's text, for the log
};

enum class Versoes_Tls {
  Ate_Tls12,  // TLS 1.0 to 1.2, and 1.3 where the system has it
  So_Tls10,
};

class Cliente_Http {
public:
  // The session with its user agent (none when empty) and no proxy.
  explicit Cliente_Http(const std::wstring& agente);
  Cliente_Http(const Cliente_Http&) = delete;
  Cliente_Http& operator=(const Cliente_Http&) = delete;

  void Definir_Timeouts(int read_ms, int connect_ms);
  void Definir_Redirecionamentos(bool seguir) { redirecionar_ = seguir; }
  void Definir_Tls(Versoes_Tls versoes);
  void Definir_Tipo_Json() { tipo_json_ = true; }

  // Sends `corpo` (already UTF-8) and reads the whole answer.
  Resposta_Http Executar(const std::wstring& metodo, const std::wstring& url,
                         const std::string& corpo);

private:
  InternetHandle sessao_;
  bool redirecionar_ = false;
  bool tipo_json_ = false;
};

constexpr int MAXIMO_REDIRECIONAMENTOS = 15;

// Wine reports a refused certificate as 12157 and Windows as 12175; a
// time-out shows as 12002, or as 10060 under Wine.
bool Erro_Certificado(DWORD erro);
bool Erro_Timeout(DWORD erro);

// The text of a WinHTTP or system error code.
std::wstring Texto_Erro_Http(DWORD erro);

// Text of an answer's bytes in its declared character set (UTF-8 when none).
std::wstring Texto_Da_Resposta(const std::string& corpo, const std::wstring& charset);
// Its length in (UTF-16) characters and its first `n` characters, without
// converting the whole answer.
size_t Comprimento_Da_Resposta(const std::string& corpo, const std::wstring& charset);
std::wstring Inicio_Da_Resposta(const std::string& corpo, const std::wstring& charset, size_t n);
