/*
 * Tests FloatToStr and StrToFloat in both directions, with ',' and then '.' forced as the
 * separator. Invalid texts must throw Falha.
 */
#include "foundation/numero.h"

#include <gtest/gtest.h>

#include "foundation/falha.h"
#include "foundation/texto.h"

TEST(Numero, TextoComOSeparadorDoLocal) {
  // Forcing the separator makes the expected texts independent of the machine's locale.
  numero_detalhe::separador_forcado = L',';
  const std::pair<double, const wchar_t*> formas[] = {
      {0, L"0"}, {-42, L"-42"}, {2.5, L"2,5"}, {0.1, L"0,1"}, {1e20, L"1E20"}, {1e-5, L"1E-5"},
  };
  for (auto [valor, texto] : formas) {
    EXPECT_EQ(FloatToStr(valor), texto);
    EXPECT_DOUBLE_EQ(StrToFloat(texto), valor);
  }
  EXPECT_EQ(FloatToStr(1.0 / 3), L"0,333333333333333");  // 15 significant digits
  numero_detalhe::separador_forcado = L'.';
  EXPECT_EQ(FloatToStr(2.5), L"2.5");
  EXPECT_EQ(StrToFloat(L" -0.25 "), -0.25);
  EXPECT_EQ(StrToFloat(L"+3"), 3);
  EXPECT_EQ(StrToFloat(L"5."), 5);
  EXPECT_EQ(StrToFloat(L".5"), 0.5);
  for (const wchar_t* ruim : {L"", L"-", L".", L"2,5", L"1-2", L"1.5.5", L"1E", L"abc", L"1 2"})
    EXPECT_THROW(StrToFloat(ruim), Falha) << Para_std_string_UTF8(ruim);
  // Back to 0, so later code reads the locale again.
  numero_detalhe::separador_forcado = 0;
}
