// Time and peak memory of one package download from the local server,
// beside WinHTTP's bare transfer of the same answer:
//   download_bench <remote name> <seconds of base64 -d | md5sum on the package>
// The server is warmed first (its answer built and cached), then the bare
// transfer and the download alternate, three rounds; each figure is the best
// of its three. The peak is the process's, over its start-up use.
#include <windows.h>
#include <psapi.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/arquivos.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/identidade.h"
#include "foundation/texto.h"
#include "webservices/cliente_http.h"
#include "webservices/download.h"
#include "webservices/internet_handle.h"
#include "webservices/json_tellur.h"
#include "webservices/tabela_exec.h"
#include "webservices/transporte.h"

namespace {
PROCESS_MEMORY_COUNTERS Memoria() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof(m);
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof(m));
  // The return value of GetProcessMemoryInfo is ignored; on failure the counters stay zero from
  // the value initialisation above.
  return m;
}
double MiB(double b) { return b / (1024.0 * 1024.0); }

double Segundos() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  // Seconds from an arbitrary origin; only the differences between two calls are used.
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The same request as the download's, its answer read and thrown away: the
// least any client of this server must spend. Gives the answer's size.
uint64_t Transferencia_Pura(const std::wstring& url, const std::string& corpo) {
  InternetHandle sessao(WinHttpOpen(L"download_bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0));
  WinHttpSetTimeouts(sessao.get(), 90000, 90000, 90000, 90000);
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof(uc);
  // Nonzero lengths with null pointers make WinHttpCrackUrl point into url itself. The pieces are
  // therefore copied with their lengths, because they are not terminated where each component
  // ends.
  uc.dwHostNameLength = uc.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &uc)) return 0;
  const std::wstring host(uc.lpszHostName, uc.dwHostNameLength), caminho(uc.lpszUrlPath, uc.dwUrlPathLength);
  InternetHandle conexao(WinHttpConnect(sessao.get(), host.c_str(), uc.nPort, 0));
  InternetHandle pedido(WinHttpOpenRequest(conexao.get(), L"POST", caminho.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  const DWORD n = static_cast<DWORD>(corpo.size());
  // The whole body goes in the one send call (optional length and total length both n), matching
  // what the download itself posts.
  if (!pedido ||
      !WinHttpSendRequest(pedido.get(), L"Content-Type: application/json; charset=utf-8\r\n",
                          static_cast<DWORD>(-1L), const_cast<char*>(corpo.data()), n, n, 0) ||
      !WinHttpReceiveResponse(pedido.get(), nullptr))
    return 0;
  std::vector<char> bloco(256 * 1024);
  uint64_t total = 0;
  // The loop stops on a read error or when a read returns zero bytes (the end of the answer);
  // total counts every byte read, so a failed read gives only a partial size.
  for (DWORD lidos = 0; WinHttpReadData(pedido.get(), bloco.data(), static_cast<DWORD>(bloco.size()), &lidos) &&
                        lidos > 0;)
    total += lidos;
  return total;
}
// Our transport with the download's settings, the answer thrown away.
struct Descarte : Consumidor_Corpo {
  void Inicio(const std::wstring&, int64_t) override {}
  void Bloco(const char*, size_t) override {}
};
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_bench <remote name> <seconds of base64 -d | md5sum>\n");
    return 2;
  }
  std::wstring mensagem;
  if (!Carregar_Cifrador32_DLL_uD_AES(mensagem)) {
    std::fprintf(stderr, "the encryption library must lie beside the program\n");
    return 1;
  }
  NOME_EXE_U = L"INSTALADORTELLURYVO.EXE";
  EH_TELLURYVO_U = true;
  EH_KO_U = false;
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  FN_LOG_U = std::wstring(tmp) + L"DOWNLOAD_BENCH.LOG";
  FN_LOG_ERROS_U = std::wstring(tmp) + L"DOWNLOAD_BENCH_ERROS.LOG";
  const std::wstring local = std::wstring(tmp) + L"download_bench.zip";
  Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_TELLURYVO_U);
  const std::wstring exec = L"exec_Download_arquivo_v2";
  const std::string pedido = Para_std_string_UTF8(Trim(Requisicao_Json(
      exec, {{L"id_micro", TELLURYVO_ID_MICRO_U()}, {L"arquivo", AnsiLowerCase(argv[1])}})));
  const double base64_md5 = std::wcstod(argv[2], nullptr);

  const PROCESS_MEMORY_COUNTERS antes = Memoria();
  // The first transfer is not timed; it makes the server build and cache the answer and gives the
  // answer's size. Zero means the request failed or the answer was empty, and either stops the
  // program.
  const uint64_t resposta = Transferencia_Pura(Url_do_exec(exec), pedido);  // warms the server
  if (resposta == 0) {
    std::fprintf(stderr, "the bare transfer failed\n");
    return 1;
  }
  // Starting at 1e9 seconds lets the first round's measurement replace each value through
  // std::min.
  double pura = 1e9, nossa = 1e9, transporte = 1e9;
  int64_t tamanho = 0;
  // Each round times three things in the same order: the bare WinHTTP transfer, the program's own
  // transport with the answer discarded, and the full download to a file.
  for (int rodada = 0; rodada < 3; ++rodada) {
    double t0 = Segundos();
    Transferencia_Pura(Url_do_exec(exec), pedido);
    pura = std::min(pura, Segundos() - t0);
    // The transport timing also includes building the URL and the JSON request, the same work the
    // download does before sending.
    t0 = Segundos();
    Descarte descarte;
    int code = 0;
    const std::wstring url = Url_do_exec(exec);
    const std::wstring json =
        Requisicao_Json(exec, {{L"id_micro", TELLURYVO_ID_MICRO_U()}, {L"arquivo", AnsiLowerCase(argv[1])}});
    Json_Post2_Fluxo(url, json, code, descarte);
    transporte = std::min(transporte, Segundos() - t0);
    t0 = Segundos();
    const bool ok = Download_arquivo_u(configuracao::SERVIDOR_TELLURYVO_U, argv[1], local);
    nossa = std::min(nossa, Segundos() - t0);
    // The package size is read before the file is deleted; the last round's value is the one
    // printed.
    tamanho = FileSizeEQO(local);
    DeleteFileW(local.c_str());
    if (!ok) {
      std::fprintf(stderr, "the download failed; see %ls\n", FN_LOG_U.c_str());
      return 1;
    }
  }
  const PROCESS_MEMORY_COUNTERS depois = Memoria();
  // Peak working set over the whole run minus the working set at start. Example: a 20 MiB start
  // and a 120 MiB peak give 100 MiB, printed beside that figure divided by the answer's size.
  const double acima = static_cast<double>(depois.PeakWorkingSetSize) - static_cast<double>(antes.WorkingSetSize);
  std::printf("package %.0f MiB, answer %.1f MiB\n", MiB(static_cast<double>(tamanho)),
              MiB(static_cast<double>(resposta)));
  std::printf("  bare WinHTTP transfer    %6.2f s\n", pura);
  std::printf("  our transport alone      %6.2f s\n", transporte);
  std::printf("  base64 -d | md5sum       %6.2f s\n", base64_md5);
  std::printf("  our download             %6.2f s  %.2fx the bare transfer, %.2fx base64 -d | md5sum\n", nossa,
              nossa / pura, nossa / base64_md5);
  std::printf("  working set at start     %6.1f MiB\n", MiB(static_cast<double>(antes.WorkingSetSize)));
  std::printf("  peak over the start      %6.1f MiB  %.3fx the answer\n", MiB(acima),
              acima / static_cast<double>(resposta));
  // Where the download's time went, from the log's own time stamps (the
  // last round): up to the request, the transfer, and after the answer.
  std::ifstream log(FN_LOG_U.c_str());
  // The log collects all three rounds, and each matching line overwrites its value, so the figures
  // describe the last round.
  double inicio = -1, envio = -1, chegada = -1, fim = -1;
  for (std::string linha; std::getline(log, linha);) {
    if (linha.size() < 23) continue;
    // Time of day from fixed columns of each line: hours at 11, minutes at 14, seconds at 17,
    // milliseconds at 20. Example: 12, 34, 56 and 789 give 45296.789 s. Lines shorter than 23
    // characters are skipped.
    const double t = std::stod(linha.substr(11, 2)) * 3600 + std::stod(linha.substr(14, 2)) * 60 +
                     std::stod(linha.substr(17, 2)) + std::stod(linha.substr(20, 3)) / 1000;
    // The start is the line naming Download_arquivo_u that carries none of the other markers, so
    // the remote-name, final and elapsed lines of the same function do not move it.
    if (linha.find(" Download_arquivo_u") != std::string::npos && linha.find("fnRemoto") == std::string::npos &&
        linha.find("FINAL") == std::string::npos && linha.find(" em ") == std::string::npos)
      inicio = t;
    if (linha.find("] Json_Post2") != std::string::npos) envio = t;
    if (linha.find("Length(resp)=") != std::string::npos) chegada = t;
    if (linha.find("FINAL result[") != std::string::npos) fim = t;
  }
  // Prints the split only when all four markers were found; a missing one leaves its value at -1
  // and skips the line.
  if (inicio >= 0 && envio >= 0 && chegada >= 0 && fim >= 0)
    std::printf("  last round: %.3f s before the request, %.3f s the transfer, %.3f s after the answer\n",
                envio - inicio, chegada - envio, fim - chegada);
  log.close();
  // Both logs are removed after reading, so a later run parses only its own lines.
  DeleteFileW(FN_LOG_U.c_str());
  DeleteFileW(FN_LOG_ERROS_U.c_str());
  return 0;
}
