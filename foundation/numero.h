// Numbers as text, with the decimal separator of the user's locale, as the
// product key's number reader converts them.
#pragma once
#include <string>

// The user's decimal separator (or the one a test forced).
wchar_t Separador_Decimal();
// Up to 15 significant digits, the shortest form; "1E-5" style exponents.
std::wstring FloatToStr(double valor);
// Blanks around, a sign, digits with at most one separator, an optional
// exponent; throws Falha for anything else.
double StrToFloat(const std::wstring& texto);

namespace numero_detalhe {
// 0: the locale's separator; any other character overrides it.
extern wchar_t separador_forcado;
}  // namespace numero_detalhe
