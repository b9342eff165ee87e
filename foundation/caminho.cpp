/*
 * Splits path text: the name after the last backslash or colon, and the extension, which is
 * replaced or appended and is never taken from a dot before the last separator.
 */
#include "caminho.h"

std::wstring Nome_Do_Caminho(const std::wstring& caminho) {
  const size_t p = caminho.find_last_of(L"\\:");
  return p == std::wstring::npos ? caminho : caminho.substr(p + 1);
}

std::wstring Trocar_Extensao(const std::wstring& caminho, const std::wstring& extensao) {
  const size_t ponto = caminho.find_last_of(L'.');
  const size_t barra = caminho.find_last_of(L"\\/:");
  if (ponto == std::wstring::npos || (barra != std::wstring::npos && ponto < barra)) return caminho + extensao;
  return caminho.substr(0, ponto) + extensao;
}
