#include "parametros.h"

#include <windows.h>

namespace {
bool Branco(wchar_t c) { return c != L'\0' && c <= L' '; }
}  // namespace

std::vector<std::wstring> Separar_Parametros(const std::wstring& linha) {
  std::vector<std::wstring> r;
  size_t i = 0;
  const size_t n = linha.size();
  for (;;) {
    // Blanks and empty "" pairs before a parameter are skipped.
    for (;;) {
      while (i < n && Branco(linha[i])) ++i;
      if (i + 1 < n && linha[i] == L'"' && linha[i + 1] == L'"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i >= n || linha[i] == L'\0') break;
    std::wstring p;
    while (i < n && linha[i] != L'\0' && !Branco(linha[i])) {
      if (linha[i] == L'"') {
        ++i;
        while (i < n && linha[i] != L'\0' && linha[i] != L'"') p += linha[i++];
        if (i < n && linha[i] == L'"') ++i;
      } else {
        p += linha[i++];
      }
    }
    r.push_back(p);
  }
  return r;
}

int ParamCount() {
  const auto p = Separar_Parametros(GetCommandLineW());
  return p.empty() ? 0 : static_cast<int>(p.size()) - 1;
}

std::wstring ParamStr(int i) {
  if (i == 0) {
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
      if (n == 0) return L"";
      if (n < caminho.size()) return caminho.substr(0, n);
      caminho.resize(caminho.size() * 2);
    }
  }
  const auto p = Separar_Parametros(GetCommandLineW());
  if (i < 0 || static_cast<size_t>(i) >= p.size()) return L"";
  return p[static_cast<size_t>(i)];
}
