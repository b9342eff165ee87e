// Test support: removes a folder that a test made, with everything in it,
// and plants folder links as another user of the machine could.
#pragma once
#include <windows.h>

#include <string>

// A link, junction or mount point is removed, never descended into.
inline void Apagar_Arvore(const std::wstring& pasta) {  // pasta ends in "\"
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta + L"*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring n = d.cFileName;
      if (n == L"." || n == L"..") continue;
      if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        Apagar_Arvore(pasta + n + L"\\");
      else if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW((pasta + n).c_str());
      else
        DeleteFileW((pasta + n).c_str());
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(pasta.c_str());
}

namespace teste_ligacao {
inline DWORD Atributos(const std::wstring& caminho) { return GetFileAttributesW(caminho.c_str()); }

// Polls until cond holds, for at most 10 s.
template <class F>
bool Ate(F cond) {
  const ULONGLONG fim = GetTickCount64() + 10000;
  while (!cond()) {
    if (GetTickCount64() >= fim) return false;
    Sleep(10);
  }
  return true;
}

// Under Wine: a Unix program, started with no handle to wait on. Wine makes
// no Windows process for it and fills the process information with whatever
// its stack held: those values are no handles of ours, and closing them
// closed others of this process (the test framework's thread watcher).
inline bool Rodar_Unix(const std::wstring& programa, const std::wstring& argumentos) {
  std::wstring linha = L"\"" + programa + L"\" " + argumentos;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  return CreateProcessW((L"Z:" + programa).c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi) != FALSE;
}

inline std::wstring Unix(const std::wstring& caminho) {  // quoted
  using Nome_Unix = char*(CDECL*)(const wchar_t*);
  const auto nome_unix = reinterpret_cast<Nome_Unix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* u = nome_unix ? nome_unix(caminho.c_str()) : nullptr;
  if (!u) return L"";
  std::wstring r = L"\"";
  for (const char* p = u; *p; ++p) r += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  HeapFree(GetProcessHeap(), 0, u);
  return r + L"\"";
}
}  // namespace teste_ligacao

// A folder link at ligacao (no trailing backslash) to the folder alvo: a
// symbolic link where the system makes one; under Wine, whose
// CreateSymbolicLinkW makes nothing, a Unix symbolic link, which Wine shows
// as a reparse point. True once it shows as one.
inline bool Plantar_Ligacao(const std::wstring& ligacao, const std::wstring& alvo) {
  using namespace teste_ligacao;
  const auto plantada = [&] {
    const DWORD a = Atributos(ligacao);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  if (CreateSymbolicLinkW(ligacao.c_str(), alvo.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && plantada()) return true;
  const std::wstring u_alvo = Unix(alvo), u_ligacao = Unix(ligacao);
  if (u_alvo.empty() || u_ligacao.empty()) return false;
  return Rodar_Unix(L"/bin/ln", L"-s " + u_alvo + L" " + u_ligacao) && Ate(plantada);
}

// Removes the link itself, never what it points to. True once it is gone.
// Under Wine RemoveDirectoryW on a Unix link answers success and leaves it.
inline bool Remover_Ligacao(const std::wstring& ligacao) {
  using namespace teste_ligacao;
  const auto removida = [&] { return Atributos(ligacao) == INVALID_FILE_ATTRIBUTES; };
  const std::wstring u = Unix(ligacao);
  if (u.empty()) return RemoveDirectoryW(ligacao.c_str()) && removida();
  return Rodar_Unix(L"/bin/rm", u) && Ate(removida);
}
