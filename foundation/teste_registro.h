// Test support: a registry key whose DACL lets everyone read but nobody
// write, and the full rights given back so that it can be removed.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>

#include "foundation/win/registry.h"

inline void Definir_Dacl(HKEY raiz, const std::wstring& caminho, REGSAM abrir, const wchar_t* sddl) {
  RegKey k;
  ASSERT_EQ(win::create_key(raiz, caminho, abrir, k), ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
  EXPECT_EQ(RegSetKeySecurity(k.get(), DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
  LocalFree(sd);
}
inline void Chave_Somente_Leitura(HKEY raiz, const std::wstring& caminho) {
  Definir_Dacl(raiz, caminho, KEY_ALL_ACCESS, L"D:P(A;;KR;;;WD)");
}
inline void Devolver_Escrita(HKEY raiz, const std::wstring& caminho) {
  Definir_Dacl(raiz, caminho, WRITE_DAC, L"D:(A;;KA;;;WD)");
}
