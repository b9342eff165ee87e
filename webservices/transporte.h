// The request layer of the web-service client: each call sends one request
// (or a short series) with a client of its own and frees it before it
// returns; nothing is shared between requests. No call raises: failures are
// logged and the default result comes back. `code` is 0 before an attempt,
// then the HTTP status, or -1 when no status line arrived.
#pragma once
#include <string>

std::wstring Json_Post2(const std::wstring& url, const std::wstring& json, int& code);
std::wstring Json_Post2_Tellur(const std::wstring& url, const std::wstring& json, int& code, int tentativas);
std::wstring Json_Post2_Timeout(const std::wstring& url, const std::wstring& json, int& code, int read_ms,
                                int connect_ms);
std::wstring Json_Post2_Tellur_sem_Esperar(const std::wstring& url, const std::wstring& json);
int HttpPost(const std::wstring& url, int read_ms, int connect_ms);
bool Validar_Certificado_HTTPS(const std::wstring& servidor);

// Json_Post2's connect and read time-out for a URL, in milliseconds.
int Timeout_Json_Post2(const std::wstring& url);

// Json_Post2 handing the answer's bytes to `consumidor` as they arrive, for
// answers too large to be held: true when the whole answer came.
class Consumidor_Corpo;
bool Json_Post2_Fluxo(const std::wstring& url, const std::wstring& json, int& code, Consumidor_Corpo& consumidor);

constexpr int TIMEOUT_JSON_MS = 10000;
constexpr int TIMEOUT_LOGIN_MS = 30000;
constexpr int TIMEOUT_DOWNLOAD_MS = 90000;
constexpr int TIMEOUT_EVENTO_MS = 5000;
constexpr int TIMEOUT_CERTIFICADO_MS = 2000;
