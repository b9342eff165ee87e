/*
 * Table-driven tests of the text, number, date and wait helpers declared in foundation/texto.h.
 * Where a loop runs over cases, each input is streamed into the failure message so that a failing
 * case can be identified.
 */
#include "foundation/texto.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

TEST(Texto, IncluirBarra) {
  // A backslash is appended unless the text already ends in one; a forward slash does not count,
  // so "pasta/" still gains one.
  const std::pair<const wchar_t*, const wchar_t*> casos[] = {
      {L"C:\\ProgramData", L"C:\\ProgramData\\"},
      {L"C:\\ProgramData\\", L"C:\\ProgramData\\"},
      {L"C", L"C\\"},
      {L"\\", L"\\"},
      {L"pasta/", L"pasta/\\"},
  };
  for (auto [entrada, esperado] : casos) EXPECT_EQ(IncluirBarra(entrada), esperado) << entrada;
}

TEST(Texto, TextoBooleano) {
  EXPECT_EQ(Texto_Booleano(true), L"TRUE");
  EXPECT_EQ(Texto_Booleano(false), L"FALSE");
}

TEST(Texto, SomenteLetraseNumeros) {
  struct {
    // The fourth case shows that only some accented letters count as letters: the last three
    // characters of its input are dropped. In the fifth case the tab and "!" go, while the space
    // listed in extras stays.
    const wchar_t *texto, *extras, *esperado;
  } casos[] = {
      {L"00:1a:2B:3c:4D:5e", L"", L"001a2B3c4D5e"},
      {L"S\u00E3o Paulo-1", L"", L"S\u00E3oPaulo1"},
      {L"S\u00E3o Paulo-1", L"-", L"S\u00E3oPaulo-1"},
      {L"\u00C7\u00E7\u00DC\u00FC\u00D1\u00F1\u00D6", L"", L"\u00C7\u00E7\u00DC\u00FC"},
      {L"a b\tc!", L" ", L"a bc"},
      {L"", L"", L""},
  };
  for (auto& c : casos) EXPECT_EQ(SomenteLetraseNumeros(c.texto, c.extras), c.esperado);
}

TEST(Texto, SomenteNumeros) {
  // Characters listed in extras are kept wherever they occur, so the comma survives but the unit
  // does not.
  EXPECT_EQ(SomenteNumeros(L"12,5 kg", L".,-"), L"12,5");
  EXPECT_EQ(SomenteNumeros(L"sem digitos", L""), L"");
  EXPECT_EQ(SomenteNumeros(L"-3.2e", L".,-"), L"-3.2");
  EXPECT_EQ(SomenteNumeros(L"aAbB12", L"a"), L"a12");  // case counts
}

TEST(Texto, IntParaStrEUtf8) {
  EXPECT_EQ(IntParaStr(0), L"0");
  EXPECT_EQ(IntParaStr(-42), L"-42");
  EXPECT_EQ(IntParaStr(INT64_MIN), L"-9223372036854775808");
  EXPECT_EQ(Para_std_string_UTF8(L""), "");
  EXPECT_EQ(Para_std_string_UTF8(L"ATEN\u00C7\u00C3O"), "ATEN\xC3\x87\xC3\x83O");
  // A std::wstring with an embedded NUL converts only up to that NUL.
  EXPECT_EQ(Para_std_string_UTF8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(AnsiUpperCase(L"s\u00e3o jos\u00e9"), L"S\u00C3O JOS\u00C9");
}

TEST(Texto, TextoParaDataHora) {
  // Builds the expected value the way the parser should: whole days from EncodeDate plus the
  // fraction of a day from EncodeTime.
  auto dh = [](int a, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
    return EncodeDate(a, m, d).valor + EncodeTime(h, n, s, z).valor;
  };
  // The cases pin down the parser's rules. A leading "?" is skipped. Empty text and years before
  // 1990 give the first day of 1990. A month above 12 becomes 12, and a zero month or day becomes
  // 1. An impossible day, non-digits, hour 24, hour 25 or minute 60 give 0. Digits after the
  // fourteenth are milliseconds.
  struct {
    const wchar_t* texto;
    double esperado;
  } casos[] = {
      {L"20210527114900", dh(2021, 5, 27, 11, 49)},
      {L"?20210527114900", dh(2021, 5, 27, 11, 49)},
      {L"20210527", dh(2021, 5, 27)},
      {L"", dh(1990, 1, 1)},
      {L"?", dh(1990, 1, 1)},
      {L"19850101", dh(1990, 1, 1)},
      {L"20211315", dh(2021, 12, 15)},
      {L"20210000", dh(2021, 1, 1)},
      {L"20210431", 0},
      {L"20210599", 0},
      {L"2021052724", 0},
      {L"2021052725", 0},
      {L"20210527114900123", dh(2021, 5, 27, 11, 49, 0, 123)},
      {L"2021AB27", 0},
      {L"20210527236000", 0},
  };
  for (auto& c : casos) EXPECT_DOUBLE_EQ(Texto_Para_DataHora(c.texto).valor, c.esperado) << c.texto;
}

TEST(Texto, DatasEFormatos) {
  // EncodeDate counts whole days from its zero day, and a leap day in a non-leap year throws.
  EXPECT_EQ(EncodeDate(1899, 12, 30).valor, 0.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1).valor, 36526.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29).valor, 45351.0);
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::exception);
  DataHora d{EncodeDate(2021, 5, 7).valor + EncodeTime(9, 3, 4, 56).valor};
  // zzz pads the milliseconds to three digits, so 56 prints as 056.
  EXPECT_EQ(FormatDateTime(L"yyyy-mm-dd hh:nn:ss:zzz", d), L"2021-05-07 09:03:04:056");
  EXPECT_EQ(DataHora_Curta(d), L"07-05 09:03");
}

TEST(Texto, EsperarSegundos) {
  auto medir = [](int n) {
    auto t0 = std::chrono::steady_clock::now();
    Esperar_Segundos(n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // Zero and negative counts return at once, while a one-second wait must not end early.
  EXPECT_LT(medir(0), 0.2);
  EXPECT_LT(medir(-3), 0.2);
  EXPECT_GE(medir(1), 0.95);
}
