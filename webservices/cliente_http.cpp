#include "cliente_http.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/falha.h"
#include "foundation/texto.h"
#include "webservices/certificado.h"
#include "webservices/sem_congelar.h"

namespace {
constexpr DWORD WSAETIMEDOUT_WINE = 10060;
constexpr size_t BLOCO_LEITURA = 256 * 1024;

std::wstring Cabecalho(HINTERNET req, DWORD qual) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(req, qual, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring v(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(req, qual, WINHTTP_HEADER_NAME_BY_INDEX, v.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
    return {};
  v.resize(bytes / sizeof(wchar_t));
  return v;
}

bool Numero(HINTERNET req, DWORD qual, DWORD& valor) {
  DWORD bytes = sizeof(valor);
  return WinHttpQueryHeaders(req, qual | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &valor,
                             &bytes, WINHTTP_NO_HEADER_INDEX) != FALSE;
}

std::wstring Charset_De(const std::wstring& tipo) {
  const std::wstring t = AnsiLowerCase(tipo);
  const size_t i = t.find(L"charset=");
  if (i == std::wstring::npos) return {};
  std::wstring c = t.substr(i + 8);
  c = c.substr(0, c.find(L';'));
  c.erase(std::remove(c.begin(), c.end(), L'"'), c.end());
  return Trim(c);
}

bool Redirecionamento(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The absolute URL of a Location header given for the URL in `base`.
std::wstring Resolver(const URL_COMPONENTS& base, const std::wstring& destino) {
  const std::wstring inicio = AnsiLowerCase(destino.substr(0, 8));
  if (inicio.rfind(L"http://", 0) == 0 || inicio.rfind(L"https://", 0) == 0) return destino;
  const std::wstring esquema(base.lpszScheme, base.dwSchemeLength);
  if (destino.rfind(L"//", 0) == 0) return esquema + L":" + destino;
  const std::wstring origem =
      esquema + L"://" + std::wstring(base.lpszHostName, base.dwHostNameLength) + L":" + std::to_wstring(base.nPort);
  if (!destino.empty() && destino[0] == L'/') return origem + destino;
  std::wstring pasta(base.lpszUrlPath, base.dwUrlPathLength);
  pasta = pasta.substr(0, pasta.rfind(L'/') == std::wstring::npos ? 0 : pasta.rfind(L'/') + 1);
  if (pasta.empty()) pasta = L"/";
  return origem + pasta + destino;
}

struct Troca {
  HINTERNET sessao;
  const std::wstring& metodo;
  const std::wstring& url;
  const std::string& corpo;
  bool redirecionar, tipo_json;
  Consumidor_Corpo* consumidor;
  Resposta_Http r;

  void Falhar(DWORD erro) {
    r.falhou = true;
    r.erro = erro;
    r.corpo.clear();
    r.mensagem = Texto_Erro_Http(erro);
  }

  // The failure of the call that just failed, for steps that answer whether
  // the request goes on.
  bool Falhou() {
    Falhar(GetLastError());
    return false;
  }

  // A failure while sending: the status that arrived with it, if any.
  void Falhar_Com_Status(HINTERNET pedido) {
    const DWORD erro = GetLastError();
    DWORD status = 0;
    if (Numero(pedido, WINHTTP_QUERY_STATUS_CODE, status) && status > 0) r.codigo = static_cast<int>(status);
    Falhar(erro);
  }

  // Redirects are followed here rather than by WinHTTP, so that every
  // server on the way has its certificate checked before the body reaches
  // it, and the body still goes with a 307 or 308.
  void Executar() {
    r.codigo = -1;
    std::wstring endereco = url, verbo = metodo;
    bool com_corpo = true;
    for (int saltos = 0;; ++saltos) {
      bool seguir = false;
      Salto(endereco, verbo, com_corpo, saltos, seguir);
      if (!seguir) break;
    }
  }

  // The parts of one hop's URL; `uc` points into the URL's text.
  struct Endereco {
    URL_COMPONENTS uc{};
    std::wstring host, caminho;
    bool seguro = false;
  };

  // One request; `seguir` when its answer is a redirect to follow, whose
  // target, method and body are then in the arguments.
  void Salto(std::wstring& endereco, std::wstring& verbo, bool& com_corpo, int saltos, bool& seguir) {
    static const std::string nenhum;
    r.codigo = -1;
    Endereco e;
    if (!Ler_Url(endereco, e)) return;
    InternetHandle conexao, pedido;
    if (!Abrir(e, verbo, conexao, pedido)) return;
    if (!Enviar(pedido.get(), e, com_corpo ? corpo : nenhum)) return;
    DWORD status = 0;
    if (!Numero(pedido.get(), WINHTTP_QUERY_STATUS_CODE, status)) return Falhar(GetLastError());
    r.codigo = static_cast<int>(status);
    if (redirecionar && Redirecionamento(status) &&
        Redirecionar(pedido.get(), e, status, saltos, endereco, verbo, com_corpo, seguir))
      return;
    if (status >= 300) {  // not followed: a failure that keeps its status
      r.falhou = true;
      r.mensagem = Cabecalho(pedido.get(), WINHTTP_QUERY_VERSION) + L" " + std::to_wstring(status) + L" " +
                   Cabecalho(pedido.get(), WINHTTP_QUERY_STATUS_TEXT);
      return;
    }
    Receber_Corpo(pedido.get());
  }

  bool Ler_Url(const std::wstring& endereco, Endereco& e) {
    URL_COMPONENTS& uc = e.uc;
    uc.dwStructSize = sizeof(uc);
    uc.dwSchemeLength = uc.dwHostNameLength = uc.dwUrlPathLength = uc.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(endereco.c_str(), static_cast<DWORD>(endereco.size()), 0, &uc)) return Falhou();
    e.host.assign(uc.lpszHostName, uc.dwHostNameLength);
    e.caminho = std::wstring(uc.lpszUrlPath, uc.dwUrlPathLength) + std::wstring(uc.lpszExtraInfo, uc.dwExtraInfoLength);
    if (e.caminho.empty()) e.caminho = L"/";
    e.seguro = uc.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
  }

  // The connection and the request on it, which never follows a redirect
  // by itself.
  bool Abrir(const Endereco& e, const std::wstring& verbo, InternetHandle& conexao, InternetHandle& pedido) {
    conexao.reset(WinHttpConnect(sessao, e.host.c_str(), e.uc.nPort, 0));
    if (!conexao) return Falhou();
    pedido.reset(WinHttpOpenRequest(conexao.get(), verbo.c_str(), e.caminho.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, e.seguro ? WINHTTP_FLAG_SECURE : 0));
    if (!pedido) return Falhou();
    DWORD nunca = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(pedido.get(), WINHTTP_OPTION_REDIRECT_POLICY, &nunca, sizeof(nunca))) return Falhou();
    return true;
  }

  // The request up to the answer's headers. Over TLS the headers go first,
  // with the body's length only: the body (passwords, access keys) leaves
  // once the server's certificate passed.
  bool Enviar(HINTERNET pedido, const Endereco& e, const std::string& dados) {
    const wchar_t* cabecalhos = tipo_json ? L"Content-Type: application/json; charset=utf-8\r\n"
                                          : WINHTTP_NO_ADDITIONAL_HEADERS;
    const DWORD n = static_cast<DWORD>(dados.size());
    const bool corpo_depois = e.seguro && n > 0;
    if (!WinHttpSendRequest(pedido, cabecalhos, static_cast<DWORD>(-1L),
                            n && !corpo_depois ? const_cast<char*>(dados.data()) : WINHTTP_NO_REQUEST_DATA,
                            corpo_depois ? 0 : n, n, 0)) {
      Falhar_Com_Status(pedido);
      return false;
    }
    if (e.seguro) {
      const std::wstring recusa = Recusa_Do_Servidor(pedido, e.host);
      if (!recusa.empty()) {
        Falhar(ERROR_WINHTTP_SECURE_FAILURE);
        r.mensagem = L"WinHTTP " + std::to_wstring(ERROR_WINHTTP_SECURE_FAILURE) +
                     L" (certificado do servidor recusado): " + recusa;
        return false;
      }
    }
    if (corpo_depois && !Escrever_Corpo(pedido, dados)) return false;
    if (!WinHttpReceiveResponse(pedido, nullptr)) {
      Falhar_Com_Status(pedido);
      return false;
    }
    return true;
  }

  // The body held back until the certificate passed.
  bool Escrever_Corpo(HINTERNET pedido, const std::string& dados) {
    for (size_t enviado = 0; enviado < dados.size();) {
      DWORD escritos = 0;
      const DWORD bloco = static_cast<DWORD>(std::min<size_t>(dados.size() - enviado, BLOCO_LEITURA));
      if (!WinHttpWriteData(pedido, dados.data() + enviado, bloco, &escritos) || escritos == 0) {
        Falhar_Com_Status(pedido);
        return false;
      }
      enviado += escritos;
    }
    return true;
  }

  // True when the hop ends at this redirect: followed (`seguir`, with the
  // next target, method and body in the arguments) or refused as one too
  // many. False when it is not followed and stands as the answer.
  bool Redirecionar(HINTERNET pedido, const Endereco& e, DWORD status, int saltos, std::wstring& endereco,
                    std::wstring& verbo, bool& com_corpo, bool& seguir) {
    const std::wstring destino = Cabecalho(pedido, WINHTTP_QUERY_LOCATION);
    if (destino.empty()) return false;
    if (saltos >= MAXIMO_REDIRECIONAMENTOS) {
      Falhar(ERROR_WINHTTP_REDIRECT_FAILED);
      r.mensagem += L" (mais de " + std::to_wstring(MAXIMO_REDIRECIONAMENTOS) + L" redirecionamentos)";
      return true;
    }
    std::wstring proximo = Resolver(e.uc, destino);
    // Never from TLS to plain HTTP: such a redirect is not followed.
    if (e.seguro && AnsiLowerCase(proximo.substr(0, 8)) != L"https://") return false;
    if (status == 303 || (status <= 302 && verbo == L"POST")) {
      verbo = L"GET";
      com_corpo = false;
    }
    endereco = std::move(proximo);
    seguir = true;
    return true;
  }

  // The body of a final answer, to the consumer or into the answer.
  void Receber_Corpo(HINTERNET pedido) {
    r.charset = Charset_De(Cabecalho(pedido, WINHTTP_QUERY_CONTENT_TYPE));
    DWORD esperado = 0;
    const bool tem_tamanho = Numero(pedido, WINHTTP_QUERY_CONTENT_LENGTH, esperado);
    Corpo_Em_Memoria memoria;
    Consumidor_Corpo& destino = consumidor != nullptr ? *consumidor : memoria;
    destino.Inicio(r.charset, tem_tamanho ? static_cast<int64_t>(esperado) : -1);
    std::vector<char> bloco(BLOCO_LEITURA);
    uint64_t recebidos = 0;
    for (;;) {
      DWORD lidos = 0;
      if (!WinHttpReadData(pedido, bloco.data(), static_cast<DWORD>(bloco.size()), &lidos))
        return Falhar(GetLastError());
      if (lidos == 0) break;
      recebidos += lidos;
      destino.Bloco(bloco.data(), lidos);
    }
    if (tem_tamanho && recebidos != esperado) {  // the connection ended early
      Falhar(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
      r.mensagem = L"Resposta truncada: " + std::to_wstring(esperado) + L" bytes anunciados, " +
                   std::to_wstring(recebidos) + L" recebidos";
      return;
    }
    if (consumidor == nullptr) r.corpo = std::move(memoria.corpo);
  }
};
}  // namespace

Cliente_Http::Cliente_Http(const std::wstring& agente)
    : sessao_(WinHttpOpen(agente.empty() ? nullptr : agente.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {
  if (!sessao_) throw FalhaWin32(L"WinHttpOpen", GetLastError());
  Definir_Tls(Versoes_Tls::Ate_Tls12);
}

void Cliente_Http::Definir_Timeouts(int read_ms, int connect_ms) {
  if (!WinHttpSetTimeouts(sessao_.get(), connect_ms, connect_ms, read_ms, read_ms))
    throw FalhaWin32(L"WinHttpSetTimeouts", GetLastError());
  // Without this one Wine waits forever for a server that never answers.
  DWORD resposta = static_cast<DWORD>(read_ms);
  if (!WinHttpSetOption(sessao_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &resposta, sizeof(resposta)))
    throw FalhaWin32(L"WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT", GetLastError());
}

void Cliente_Http::Definir_Tls(Versoes_Tls versoes) {
  DWORD protocolos = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1;
  if (versoes == Versoes_Tls::Ate_Tls12) {
    protocolos |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    DWORD com_13 = protocolos | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (WinHttpSetOption(sessao_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &com_13, sizeof(com_13))) return;
  }
  // Systems without TLS 1.3 refuse its flag.
  if (!WinHttpSetOption(sessao_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocolos, sizeof(protocolos)))
    throw FalhaWin32(L"WINHTTP_OPTION_SECURE_PROTOCOLS", GetLastError());
}

void Corpo_Em_Memoria::Inicio(const std::wstring& charset_dado, int64_t anunciado) {
  charset = charset_dado;
  // A declared length is taken at its word only as far as a small answer goes.
  if (anunciado > 0) corpo.reserve(static_cast<size_t>(std::min<int64_t>(anunciado, 16 << 20)));
}

Resposta_Http Cliente_Http::Executar(const std::wstring& metodo, const std::wstring& url,
                                     const std::string& corpo, Consumidor_Corpo* consumidor) {
  Troca t{sessao_.get(), metodo, url, corpo, redirecionar_, tipo_json_, consumidor, {}};
  t.r.codigo = codigo_ = -1;
  try {
    Executar_Sem_Congelar([&t] { t.Executar(); });
  } catch (...) {
    codigo_ = t.r.codigo;  // its thread has ended: the status that came before the failure
    throw;
  }
  codigo_ = t.r.codigo;
  return std::move(t.r);  // a package answer is not copied
}

bool Erro_Certificado(DWORD erro) {
  return erro == ERROR_WINHTTP_SECURE_FAILURE || erro == ERROR_WINHTTP_SECURE_CHANNEL_ERROR;
}
bool Erro_Timeout(DWORD erro) { return erro == ERROR_WINHTTP_TIMEOUT || erro == WSAETIMEDOUT_WINE; }

std::wstring Texto_Erro_Http(DWORD erro) {
  // WinHTTP keeps its codes in a table of its own, trimmed of blanks only:
  // their full stop stays.
  const std::wstring texto = erro >= WINHTTP_ERROR_BASE && erro <= WINHTTP_ERROR_LAST
                                 ? Trim(Texto_Da_Mensagem(erro, GetModuleHandleW(L"winhttp.dll")))
                                 : Texto_Erro_Sistema(erro);
  std::wstring causa;
  if (Erro_Certificado(erro)) causa = L"certificado do servidor recusado";
  else if (Erro_Timeout(erro)) causa = L"tempo esgotado";
  else if (erro == ERROR_WINHTTP_NAME_NOT_RESOLVED) causa = L"nome do servidor n\u00E3o resolvido";
  else if (erro == ERROR_WINHTTP_CANNOT_CONNECT) causa = L"conex\u00E3o recusada";
  else if (erro == ERROR_WINHTTP_CONNECTION_ERROR) causa = L"conex\u00E3o interrompida";
  else if (erro == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) causa = L"resposta inv\u00E1lida do servidor";
  else if (erro == ERROR_WINHTTP_REDIRECT_FAILED) causa = L"redirecionamentos demais ou recusados";
  else if (erro == ERROR_WINHTTP_UNRECOGNIZED_SCHEME || erro == ERROR_WINHTTP_INVALID_URL) causa = L"URL inv\u00E1lida";
  std::wstring r = L"WinHTTP " + std::to_wstring(erro);
  if (!causa.empty()) r += L" (" + causa + L")";
  if (!texto.empty()) r += L": " + texto;
  return r;
}

namespace {
UINT Pagina_De(const std::wstring& charset) {
  if (charset == L"iso-8859-1" || charset == L"latin1") return 28591;
  if (charset == L"windows-1252") return 1252;
  return CP_UTF8;
}
}  // namespace

std::wstring Texto_Da_Resposta(const std::string& corpo, const std::wstring& charset) {
  return Texto_Da_Pagina(Pagina_De(charset), corpo.data(), corpo.size());
}

void Medida_Da_Resposta::Definir_Charset(const std::wstring& charset) { pagina_ = Pagina_De(charset); }

void Medida_Da_Resposta::Contar(const char* p, size_t n) {
  unsigned char alto = 0;
  for (size_t i = 0; i < n; ++i) alto |= static_cast<unsigned char>(p[i]);
  if (alto < 0x80) {
    comprimento_ += n;
  } else if (n > 0) {
    comprimento_ += static_cast<size_t>(MultiByteToWideChar(pagina_, 0, p, static_cast<int>(n), nullptr, 0));
  }
}

void Medida_Da_Resposta::Acrescentar(const char* p, size_t n) {
  if (inicio_.size() < inicio_max_) inicio_.append(p, std::min(n, inicio_max_ - inicio_.size()));
  if (pagina_ != CP_UTF8) {  // one character a byte
    comprimento_ += n;
    return;
  }
  // An ASCII byte ends whatever sequence came before it: what lies up to the
  // last one is counted now, the rest with the next block.
  size_t corte = n;
  while (corte > 0 && static_cast<unsigned char>(p[corte - 1]) >= 0x80) --corte;
  if (corte > 0) {
    if (resto_.empty()) {
      Contar(p, corte);
    } else {
      resto_.append(p, corte);
      Contar(resto_.data(), resto_.size());
      resto_.clear();
    }
  }
  resto_.append(p + corte, n - corte);
  if (resto_.size() > (64u << 10)) {  // no ASCII for that long: counted as it stands
    Contar(resto_.data(), resto_.size());
    resto_.clear();
  }
}

size_t Medida_Da_Resposta::Comprimento() {
  Contar(resto_.data(), resto_.size());
  resto_.clear();
  return comprimento_;
}

std::wstring Medida_Da_Resposta::Inicio(size_t n) const {
  // Four bytes at most per character; a sequence cut at the end lies beyond n.
  return Texto_Da_Pagina(pagina_, inicio_.data(), std::min(inicio_.size(), 4 * n + 4)).substr(0, n);
}
