/*
 * Converts doubles to text and back with the user's decimal separator, or with a separator that a
 * test forces through numero_detalhe::separador_forcado. FloatToStr prints in the C locale's form
 * and then swaps '.' for the separator and shortens the exponent. StrToFloat checks the text by
 * hand, rebuilds it in the C locale's form and hands that to strtod.
 */
#include "numero.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/falha.h"

namespace numero_detalhe {
wchar_t separador_forcado = 0;
}

wchar_t Separador_Decimal() {
  if (numero_detalhe::separador_forcado != 0) return numero_detalhe::separador_forcado;
  wchar_t buffer[8] = {};
  // The count includes the closing null, so more than 1 means at least one character; only the
  // first character is used.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1) return buffer[0];
  return L'.';
}

std::wstring FloatToStr(double valor) {
  char buffer[64];
  // %.15G keeps at most 15 significant digits and drops trailing zeros; 1e20 prints "1E+20" and
  // 1e-5 prints "1E-05", which the loop turns into "1E20" and "1E-5".
  std::snprintf(buffer, sizeof buffer, "%.15G", valor);
  const wchar_t separador = Separador_Decimal();
  std::wstring r;
  for (const char* c = buffer; *c != '\0'; ++c) {
    if (*c == '.') {
      r += separador;
    } else if (*c == 'E') {
      // Exponent without "+" and without leading zeros: 1E20, 1E-5.
      r += L'E';
      ++c;
      if (*c == '-') r += L'-';
      if (*c == '-' || *c == '+') ++c;
      while (*c == '0' && c[1] != '\0') ++c;
      for (; *c != '\0'; ++c) r += static_cast<wchar_t>(*c);
      // The exponent runs to the end of the buffer, so nothing is left to copy.
      break;
    } else {
      r += static_cast<wchar_t>(*c);
    }
  }
  return r;
}

double StrToFloat(const std::wstring& texto) {
  const wchar_t separador = Separador_Decimal();
  const auto invalido = [&] { return Falha(L"'" + texto + L"' is not a valid floating point value"); };
  size_t i = 0, n = texto.size();
  while (i < n && texto[i] <= L' ') ++i;
  while (n > i && texto[n - 1] <= L' ') --n;
  std::string c;  // the number in the C locale's form
  if (i < n && (texto[i] == L'+' || texto[i] == L'-')) c += static_cast<char>(texto[i++]);
  // Integer and fraction digits count together, so "5." and ".5" pass and "." alone throws.
  int digitos = 0;
  for (; i < n && texto[i] >= L'0' && texto[i] <= L'9'; ++i, ++digitos) c += static_cast<char>(texto[i]);
  // Only the separator is accepted: with ',' forced, "2.5" stops at '.' and throws at the end
  // check.
  if (i < n && texto[i] == separador) {
    c += '.';
    for (++i; i < n && texto[i] >= L'0' && texto[i] <= L'9'; ++i, ++digitos) c += static_cast<char>(texto[i]);
  }
  if (digitos == 0) throw invalido();
  if (i < n && (texto[i] == L'E' || texto[i] == L'e')) {
    c += 'E';
    ++i;
    if (i < n && (texto[i] == L'+' || texto[i] == L'-')) c += static_cast<char>(texto[i++]);
    int expoente = 0;
    for (; i < n && texto[i] >= L'0' && texto[i] <= L'9'; ++i, ++expoente) c += static_cast<char>(texto[i]);
    if (expoente == 0) throw invalido();
  }
  // Anything left over, such as "1 2" or a second separator, throws.
  if (i != n) throw invalido();
  return std::strtod(c.c_str(), nullptr);
}
