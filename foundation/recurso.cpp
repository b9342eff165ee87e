/*
 * Finds the named RCDATA resource in the program's own module (null module handle) and returns its
 * bytes and size, or throws.
 */
#include "recurso.h"

#include <string>

#include "foundation/falha.h"

Dados_Do_Recurso Recurso_Binario(const wchar_t* nome) {
  HRSRC r = FindResourceW(nullptr, nome, RT_RCDATA);
  if (r == nullptr) throw FalhaWin32(L"FindResourceW(" + std::wstring(nome) + L")", GetLastError());
  HGLOBAL g = LoadResource(nullptr, r);
  const void* dados = g ? LockResource(g) : nullptr;
  const DWORD tamanho = SizeofResource(nullptr, r);
  if (dados == nullptr || tamanho == 0) throw Falha(L"Recurso vazio " + std::wstring(nome));
  return {dados, tamanho};
}
