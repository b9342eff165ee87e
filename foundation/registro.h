// Plain registry values: one key opened and closed per call, REG_SZ texts,
// in the registry view the whole product family shares.
#pragma once
#include <windows.h>

#include <string>

bool Gravar_Chave_Registro(HKEY raiz, const std::wstring& chave, const std::wstring& nome,
                           const std::wstring& valor, bool logar);
std::wstring Ler_Chave_Registro(HKEY raiz, const std::wstring& chave, const std::wstring& nome,
                                const std::wstring& padrao);
void GravarChaveMIREL(const std::wstring& nome, const std::wstring& valor, bool logar);

// The maker's shared key for this executable.
std::wstring Chave_MIREL();
