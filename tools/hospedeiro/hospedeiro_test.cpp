// What a Windows program sees inside the isolated test host. Each case runs
// in a host of its own (tools/hospedeiro/CMakeLists.txt gives each its name,
// adapters, server and certificate); outside one they fail.
#include <gtest/gtest.h>
#include <windows.h>
#include <iphlpapi.h>
#include <winhttp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "configuracao.h"
#include "foundation/handle.h"

namespace {

struct InternetHandleTraits {
  using type = HINTERNET;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { WinHttpCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

std::vector<std::string> macs_dos_adaptadores() {
  ULONG tamanho = 640;  // one adapter record
  std::vector<unsigned char> buf(tamanho);
  DWORD r = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()), &tamanho);
  EXPECT_EQ(r, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW)) << "more than one adapter needs a bigger buffer";
  buf.resize(tamanho);
  r = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()), &tamanho);
  EXPECT_EQ(r, static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<std::string> macs;
  if (r != ERROR_SUCCESS) return macs;
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()); a; a = a->Next) {
    char s[18];
    std::snprintf(s, sizeof s, "%02X:%02X:%02X:%02X:%02X:%02X", a->Address[0], a->Address[1],
                  a->Address[2], a->Address[3], a->Address[4], a->Address[5]);
    macs.push_back(s);
  }
  return macs;
}

struct Resposta {
  DWORD erro = 0;  // the Win32 error of the first call that failed
  DWORD status = 0;
  std::string corpo;
};

// GET https://<host>:443/ with the system's certificate checks.
Resposta get_https(const wchar_t* host) {
  Resposta r;
  auto falhou = [&r] { r.erro = GetLastError(); return r; };
  InternetHandle sessao(WinHttpOpen(L"hospedeiro_test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!sessao) return falhou();
  InternetHandle conexao(WinHttpConnect(sessao.get(), host, INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!conexao) return falhou();
  InternetHandle pedido(WinHttpOpenRequest(conexao.get(), L"GET", L"/", nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!pedido) return falhou();
  WinHttpSetTimeouts(pedido.get(), 5000, 5000, 5000, 5000);
  DWORD espera = 5000;
  WinHttpSetOption(pedido.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &espera, sizeof espera);
  if (!WinHttpSendRequest(pedido.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(pedido.get(), nullptr))
    return falhou();
  DWORD tamanho = sizeof r.status;
  if (!WinHttpQueryHeaders(pedido.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &r.status, &tamanho, WINHTTP_NO_HEADER_INDEX))
    return falhou();
  char bloco[512];
  DWORD lidos = 0;
  while (WinHttpReadData(pedido.get(), bloco, sizeof bloco, &lidos) && lidos > 0) r.corpo.append(bloco, lidos);
  return r;
}

}  // namespace

TEST(Hospedeiro, NomeEAdaptadoresEscolhidos) {
  wchar_t nome[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(nome, &n));
  EXPECT_EQ(std::wstring(nome, n), L"PC01");
  // In the order the host made them, and nothing else (loopback is not listed).
  EXPECT_EQ(macs_dos_adaptadores(), (std::vector<std::string>{"00:1A:2B:3C:4D:5E", "00:50:56:C0:00:08"}));
}

TEST(Hospedeiro, HttpsAceitaCertificadoValido) {
  Resposta r = get_https(configuracao::SERVIDOR_TELLURYVO_U);
  EXPECT_EQ(r.erro, 0u);
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.corpo, "OK");
}

TEST(Hospedeiro, HttpsRecusaCertificadoExpirado) {
  Resposta r = get_https(configuracao::SERVIDOR_TELLURYVO_U);
  // Wine reports every refused certificate as a secure-channel failure.
  EXPECT_TRUE(r.erro == ERROR_WINHTTP_SECURE_CHANNEL_ERROR || r.erro == ERROR_WINHTTP_SECURE_FAILURE)
      << "error " << r.erro << ", status " << r.status;
  EXPECT_EQ(r.status, 0u);
}
