// Test support: removes a folder that a test made, with everything in it.
#pragma once
#include <windows.h>

#include <string>

inline void Apagar_Arvore(const std::wstring& pasta) {  // pasta ends in "\"
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta + L"*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring n = d.cFileName;
      if (n == L"." || n == L"..") continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        Apagar_Arvore(pasta + n + L"\\");
      else
        DeleteFileW((pasta + n).c_str());
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(pasta.c_str());
}
