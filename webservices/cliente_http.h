// One HTTP or HTTPS exchange over WinHTTP: a session of its own, no proxy,
// the server's certificate verified by the system (chain to a trusted root,
// name of the host) and its leaf by the program's own rules before the
// request's body is sent (webservices/certificado.h), SSL never offered. The session and its settings are made
// on the calling thread; the exchange itself (connection, request, answer)
// runs on a worker thread while the caller keeps its window messages flowing.
// Every handle is freed when the exchange ends, on every path.
#pragma once
#include <windows.h>

#include <cstdint>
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

// Takes an answer's body as it arrives, on the exchange's worker thread
// (which must not log or touch process-wide values). Nothing is called for
// an answer of status 300 or more; a body cut short ends the exchange as a
// failure after the blocks that came.
class Consumidor_Corpo {
public:
  virtual ~Consumidor_Corpo() = default;
  // The body begins: its character set as in Resposta_Http, its declared
  // length or -1.
  virtual void Inicio(const std::wstring& charset, int64_t anunciado) = 0;
  virtual void Bloco(const char* p, size_t n) = 0;
};

// The whole body in memory, for the small answers of most requests.
class Corpo_Em_Memoria : public Consumidor_Corpo {
public:
  void Inicio(const std::wstring& charset, int64_t anunciado) override;
  void Bloco(const char* p, size_t n) override { corpo.append(p, n); }
  std::string corpo;
  std::wstring charset;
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

  // Sends `corpo` (already UTF-8) and reads the whole answer: into the
  // result's `corpo`, or, given a consumer, into that consumer only.
  Resposta_Http Executar(const std::wstring& metodo, const std::wstring& url, const std::string& corpo,
                         Consumidor_Corpo* consumidor = nullptr);

  // The status of the last exchange as far as it came, also when it raised:
  // 0 before any, -1 while no status line has arrived, then that status.
  int Codigo() const { return codigo_; }

private:
  InternetHandle sessao_;
  int codigo_ = 0;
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
// Its length in (UTF-16) characters and its first characters, measured as
// the bytes arrive, without holding or converting the whole answer.
class Medida_Da_Resposta {
public:
  explicit Medida_Da_Resposta(size_t inicio_max) : inicio_max_(inicio_max) {}
  void Definir_Charset(const std::wstring& charset);
  void Acrescentar(const char* p, size_t n);
  size_t Comprimento();
  std::wstring Inicio(size_t n) const;

private:
  void Contar(const char* p, size_t n);
  size_t inicio_max_;
  UINT pagina_ = CP_UTF8;
  std::string inicio_;       // the first bytes
  std::string resto_;        // the end of the last block, until a sequence is known to be whole
  size_t comprimento_ = 0;
};
