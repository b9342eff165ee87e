// The log written by several copies of a program at once, each a process
// of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/teste_log.h"

namespace {
const std::string CARIMBO = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})";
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
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << GetLastError();
    CloseHandle(pi.hThread);
    copias.emplace_back(pi.hProcess);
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
