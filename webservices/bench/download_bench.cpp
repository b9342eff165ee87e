// Time and peak memory of one package download from the local server:
//   download_bench <remote name>
// Prints one line per figure; the caller compares them with the time of
// plain Base64 decoding and MD5 of the same data.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/arquivos.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/texto.h"
#include "webservices/download.h"
#include "webservices/tabela_exec.h"

namespace {
PROCESS_MEMORY_COUNTERS Memoria() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof(m);
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof(m));
  return m;
}
double MiB(size_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); }
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: download_bench <remote name>\n");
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

  const PROCESS_MEMORY_COUNTERS antes = Memoria();
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  const bool ok = Download_arquivo_u(configuracao::SERVIDOR_TELLURYVO_U, argv[1], local);
  QueryPerformanceCounter(&t1);
  const PROCESS_MEMORY_COUNTERS depois = Memoria();
  const int64_t tamanho = FileSizeEQO(local);
  DeleteFileW(local.c_str());
  if (!ok) {
    std::fprintf(stderr, "the download failed; see %ls\n", FN_LOG_U.c_str());
    return 1;
  }
  const double segundos = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
  // The answer is the Base64 of the package inside a small envelope.
  const double resposta = MiB(static_cast<size_t>((tamanho + 2) / 3 * 4));
  std::printf("package                  %.1f MiB\n", MiB(static_cast<size_t>(tamanho)));
  std::printf("answer (about)           %.1f MiB\n", resposta);
  std::printf("download time            %.2f s\n", segundos);
  std::printf("working set before       %.1f MiB\n", MiB(antes.WorkingSetSize));
  std::printf("peak working set         %.1f MiB (%.2f x the answer; %.2f x over the start)\n",
              MiB(depois.PeakWorkingSetSize), MiB(depois.PeakWorkingSetSize) / resposta,
              (MiB(depois.PeakWorkingSetSize) - MiB(antes.WorkingSetSize)) / resposta);
  // Where the time went, from the log's own time stamps.
  std::ifstream log(FN_LOG_U.c_str());
  double pedido = -1, chegada = -1, fim = -1;
  for (std::string linha; std::getline(log, linha);) {
    if (linha.size() < 23) continue;
    const double t = std::stod(linha.substr(11, 2)) * 3600 + std::stod(linha.substr(14, 2)) * 60 +
                     std::stod(linha.substr(17, 2)) + std::stod(linha.substr(20, 3)) / 1000;
    if (linha.find("] Json_Post2") != std::string::npos && linha.find("exec_download") != std::string::npos) pedido = t;
    if (linha.find("Length(resp)=") != std::string::npos) chegada = t;
    if (linha.find("FINAL result[") != std::string::npos && linha.find("Download_arquivo_u") != std::string::npos) fim = t;
  }
  if (pedido >= 0 && chegada >= 0 && fim >= 0) {
    std::printf("  request and answer     %.2f s\n", chegada - pedido);
    std::printf("  reading, decoding, MD5 %.2f s\n", fim - chegada);
  }
  DeleteFileW(FN_LOG_U.c_str());
  DeleteFileW(FN_LOG_ERROS_U.c_str());
  return 0;
}
