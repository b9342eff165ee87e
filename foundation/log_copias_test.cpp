// The log beside other processes: several copies of a program writing at
// once, and another program holding a lock on the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/conversao.h"
#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/teste_log.h"

namespace {
const std::string CARIMBO = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})";

KernelHandle Iniciar(std::wstring linha) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  return KernelHandle(pi.hProcess);
}

// Whether this system refuses to read or write a range of a file that
// another handle has locked: Windows does, Wine does not.
bool Recusa_Faixa_Travada(const std::wstring& arquivo) {
  KernelHandle f(CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char c = 0;
  DWORD lidos = 0;
  return f && !ReadFile(f.get(), &c, 1, &lidos, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
}

// The texts of a log's lines, each after the time stamp and `campos` (the
// fields before the text); a broken line fails.
std::vector<std::string> Textos(const std::string& texto, const std::string& campos) {
  const std::regex forma("^" + CARIMBO + " (.*)$");
  std::vector<std::string> r;
  size_t inicio = 0;
  for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
    std::smatch m;
    const std::string linha = texto.substr(inicio, fim - inicio);
    if (std::regex_match(linha, m, forma) && m[1].str().compare(0, campos.size(), campos) == 0)
      r.push_back(m[1].str().substr(campos.size()));
    else
      ADD_FAILURE() << "a broken line: [" << linha << "]";
  }
  EXPECT_EQ(inicio, texto.size()) << "the file ends with a whole line";
  return r;
}
}  // namespace

// Copies that log into one file at the same moment lose no line and break
// none: each copy's lines all there, whole, in order.
TEST(LogDeCopias, CopiasJuntasNoMesmoArquivo) {
  LogIsolado iso;
  constexpr int COPIAS = 3, LINHAS = 400;
  const std::wstring evento = L"Local\\ty_linhas_" + std::to_wstring(GetCurrentProcessId());
  KernelHandle partida(CreateEventW(nullptr, TRUE, FALSE, evento.c_str()));
  ASSERT_TRUE(partida) << GetLastError();
  std::vector<KernelHandle> copias;
  for (int i = 0; i < COPIAS; ++i) {
    // Appended piece by piece: GCC 12 warns falsely on this concatenation.
    std::wstring linha = L"\"";
    linha.append(TY_LINHAS_TESTE).append(L"\" ").append(evento).append(L" \"").append(FN_LOG_U).append(L"\" ");
    linha.append(std::to_wstring(LINHAS));
    copias.push_back(Iniciar(linha));
    ASSERT_TRUE(copias.back()) << GetLastError();
  }
  ASSERT_TRUE(SetEvent(partida.get())) << GetLastError();
  for (KernelHandle& c : copias) {
    ASSERT_EQ(WaitForSingleObject(c.get(), 60000), WAIT_OBJECT_0);
    DWORD codigo = 99;
    GetExitCodeProcess(c.get(), &codigo);
    EXPECT_EQ(codigo, 0u);
  }
  const std::string texto = iso.log();
  const std::regex forma("^" + CARIMBO + R"( (\d+) linha (\d+)$)");
  std::vector<std::pair<std::string, int>> proxima;  // process id, the next line number it must have
  int partidas = 0;
  size_t inicio = 0;
  for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
    const std::string linha = texto.substr(inicio, fim - inicio);
    std::smatch m;
    if (!std::regex_match(linha, m, forma)) {
      ADD_FAILURE() << "a broken line: [" << linha << "]";
      ++partidas;
      continue;
    }
    auto it = std::find_if(proxima.begin(), proxima.end(), [&](const auto& p) { return p.first == m[1].str(); });
    if (it == proxima.end()) it = proxima.insert(proxima.end(), {m[1].str(), 0});
    int& esperada = it->second;
    EXPECT_EQ(std::stoi(m[2].str()), esperada) << "process " << m[1].str();
    esperada = std::stoi(m[2].str()) + 1;
  }
  EXPECT_EQ(inicio, texto.size()) << "the file ends with a whole line";
  EXPECT_EQ(partidas, 0);
  ASSERT_EQ(proxima.size(), static_cast<size_t>(COPIAS));
  for (const auto& [pid, n] : proxima) EXPECT_EQ(n, LINHAS) << "process " << pid;
}

// Another program (a backup, a log viewer that locks) holds a lock on one of
// the two files for longer than the test: over every byte, or over the byte
// at which copies take turns. No line waits for it: each log call returns
// at once, the other file gets its lines, and the held one gets them whole
// and in order where the system lets a write into the locked range (the
// turn byte alone stops none; every byte stops all on Windows, none under
// Wine), or loses them with no word.
TEST(LogTravado, OutroProgramaTravaOArquivo) {
  constexpr int LINHAS = 240;  // about an installation
  const std::string EXE = Para_std_string_UTF8(NOME_EXE_U) + " ";
  const std::pair<bool, const wchar_t*> casos[] = {{false, L"tudo"}, {false, L"vez"}, {true, L"tudo"}, {true, L"vez"}};
  for (auto [erros, faixa] : casos) {
    SCOPED_TRACE(std::string(erros ? "error log, " : "log, ") + Para_std_string_UTF8(faixa));
    LogIsolado iso;
    Logar(L"ERRO antes");
    const std::wstring& travado = erros ? FN_LOG_ERROS_U : FN_LOG_U;
    const std::wstring evento = L"Local\\ty_trava_" + std::to_wstring(GetCurrentProcessId());
    KernelHandle pronto(CreateEventW(nullptr, TRUE, FALSE, evento.c_str()));
    ASSERT_TRUE(pronto) << GetLastError();
    std::wstring linha = L"\"";
    linha.append(TY_TRAVA_TESTE).append(L"\" \"").append(travado).append(L"\" ").append(faixa).append(L" ");
    linha.append(evento).append(L" ").append(std::to_wstring(GetCurrentProcessId()));
    KernelHandle trava = Iniciar(linha);
    ASSERT_TRUE(trava) << GetLastError();
    const HANDLE ate_pronto[] = {pronto.get(), trava.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, ate_pronto, FALSE, 60000), WAIT_OBJECT_0) << "the lock was not taken";
    const bool escreve = std::wstring(faixa) == L"vez" || !Recusa_Faixa_Travada(travado);

    // The calls run beside, so that one that waits on the lock still lets
    // the test end: the lock goes with its holder.
    std::atomic<int> feitas{0};
    std::atomic<long long> maior_ms{0};
    KernelHandle passo(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::thread escritor([&] {
      LARGE_INTEGER f, a, b;
      QueryPerformanceFrequency(&f);
      for (int i = 0; i < LINHAS; ++i) {
        QueryPerformanceCounter(&a);
        Logar(L"ERRO linha " + std::to_wstring(i));
        QueryPerformanceCounter(&b);
        maior_ms = std::max(maior_ms.load(), (b.QuadPart - a.QuadPart) * 1000 / f.QuadPart);
        ++feitas;
        SetEvent(passo.get());
      }
    });
    while (feitas < LINHAS && WaitForSingleObject(passo.get(), 5000) == WAIT_OBJECT_0) {
    }
    EXPECT_EQ(feitas, LINHAS) << "a log call still waits after 5 s";
    EXPECT_EQ(WaitForSingleObject(trava.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the lock was held to the end";
    TerminateProcess(trava.get(), 0);
    WaitForSingleObject(trava.get(), 60000);
    escritor.join();
    EXPECT_LT(maior_ms, 1000) << "the longest log call, in ms";

    std::vector<std::string> esperadas = {"ERRO antes"}, so_antes = esperadas;
    for (int i = 0; i < LINHAS; ++i) esperadas.push_back("ERRO linha " + std::to_string(i));
    const std::string pid = std::to_string(GetCurrentProcessId()) + " ";
    EXPECT_EQ(Textos(iso.log(), pid), erros || escreve ? esperadas : so_antes);
    EXPECT_EQ(Textos(iso.erros(), EXE + pid), !erros || escreve ? esperadas : so_antes);
  }
}
