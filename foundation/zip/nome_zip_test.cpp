/*
 * Runs table-driven checks of Verificar_Nome, then checks strict UTF-8 and code page 437 decoding,
 * then the rendering of raw bytes for the log.
 */
#include "foundation/zip/nome_zip.h"

#include <gtest/gtest.h>

namespace {
// Narrows a name for failure messages: each ASCII unit is kept and every other unit becomes '?'.
std::string U8(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}
}  // namespace

TEST(NomeZip, VerificaCadaForma) {
  using zip::Nome;
  struct Caso {
    std::u16string nome;
    Nome esperado;
    std::vector<std::u16string> partes;
    bool pasta;
  } casos[] = {
      {u"TELLURYVO.EXE", Nome::Seguro, {u"TELLURYVO.EXE"}, false},
      {u"pasta/sub/a.txt", Nome::Seguro, {u"pasta", u"sub", u"a.txt"}, false},
      {u"pasta\\sub\\a.txt", Nome::Seguro, {u"pasta", u"sub", u"a.txt"}, false},
      {u"pasta/sub/", Nome::Seguro, {u"pasta", u"sub"}, true},
      {u"./a//b.txt", Nome::Seguro, {u"a", u"b.txt"}, false},
      {u"..a/b..c/.d", Nome::Seguro, {u"..a", u"b..c", u".d"}, false},
      {u"console.txt", Nome::Seguro, {u"console.txt"}, false},
      {u"COM10", Nome::Seguro, {u"COM10"}, false},
      {u"a\u00e7\u00e3o/\u00f1.txt", Nome::Seguro, {u"a\u00e7\u00e3o", u"\u00f1.txt"}, false},
      {u"../a", Nome::Perigoso, {}, false},
      {u"a/../../b", Nome::Perigoso, {}, false},
      {u"a/..", Nome::Perigoso, {}, false},
      {u"..\\a", Nome::Perigoso, {}, false},
      {u"a\\..\\..\\b", Nome::Perigoso, {}, false},
      {u"/a", Nome::Perigoso, {}, false},
      {u"\\a", Nome::Perigoso, {}, false},
      {u"//servidor/c$/a", Nome::Perigoso, {}, false},
      {u"\\\\servidor\\c$\\a", Nome::Perigoso, {}, false},
      {u"\\\\?\\C:\\a", Nome::Perigoso, {}, false},
      {u"C:/a", Nome::Perigoso, {}, false},
      {u"C:a", Nome::Perigoso, {}, false},
      {u"a.txt:fluxo", Nome::Perigoso, {}, false},
      {u"a.txt::$DATA", Nome::Perigoso, {}, false},
      {u"CON", Nome::Perigoso, {}, false},
      {u"con.txt", Nome::Perigoso, {}, false},
      {u"pasta/Nul.tar.gz", Nome::Perigoso, {}, false},
      {u"AUX .txt", Nome::Perigoso, {}, false},
      {u"com1", Nome::Perigoso, {}, false},
      {u"LPT9.log", Nome::Perigoso, {}, false},
      {u"COM\u00b9", Nome::Perigoso, {}, false},
      {u"CONIN$", Nome::Perigoso, {}, false},
      {u"prn/a.txt", Nome::Perigoso, {}, false},
      {u".. /a", Nome::Perigoso, {}, false},
      {u".../a", Nome::Perigoso, {}, false},
      {u"a.txt.", Nome::Perigoso, {}, false},
      {u"a.txt ", Nome::Perigoso, {}, false},
      {u"a<b", Nome::Perigoso, {}, false},
      {u"a|b", Nome::Perigoso, {}, false},
      {u"a*", Nome::Perigoso, {}, false},
      {u"a\"b", Nome::Perigoso, {}, false},
      {std::u16string(256, u'a'), Nome::Perigoso, {}, false},
      {u"", Nome::Invalido, {}, false},
      {u"/", Nome::Perigoso, {}, false},
      {u"./", Nome::Invalido, {}, true},
      {u"a\u0007b", Nome::Invalido, {}, false},
      {u"a\u007fb", Nome::Invalido, {}, false},
      {u"pasta\u0080/a", Nome::Invalido, {}, false},
      {u"a\u0085.txt", Nome::Invalido, {}, false},
      {u"a\u009f", Nome::Invalido, {}, false},
      {u"a\u00a0b\u00ff", Nome::Seguro, {u"a\u00a0b\u00ff"}, false},
      {std::u16string(u"a\0b", 3), Nome::Invalido, {}, false},
  };
  for (const Caso& c : casos) {
    std::vector<std::u16string> partes;
    bool pasta = false;
    EXPECT_EQ(zip::Verificar_Nome(c.nome, partes, pasta), c.esperado) << U8(c.nome);
    // Components and the folder flag are compared only for accepted names, so the values listed
    // for refused cases, such as the true of "./", go unchecked.
    if (c.esperado == Nome::Seguro) {
      EXPECT_EQ(partes, c.partes) << U8(c.nome);
      EXPECT_EQ(pasta, c.pasta) << U8(c.nome);
    }
  }
}

// Each refused input trips its own check in Ler_Utf8: C0 AE and E0 80 AF fall below their length's
// minimum, ED A0 80 is a surrogate, F4 90 80 80 exceeds 0x10FFFF, "a\xC3" lacks its continuation
// byte, and 0x80 and 0xFF match no lead-byte pattern.
TEST(NomeZip, DecodificaUtf8EstritoOuCp437) {
  std::u16string n;
  // C3 A7 decodes as (0x03 << 6) | 0x27 = 0xE7.
  EXPECT_TRUE(zip::Decodificar_Nome("a\xc3\xa7\xc3\xa3o", true, n));
  EXPECT_EQ(n, u"a\u00e7\u00e3o");
  // F0 9F 98 80 encodes a code point above U+FFFF, so Acrescentar must emit a surrogate pair for
  // it to match.
  EXPECT_TRUE(zip::Decodificar_Nome("\xf0\x9f\x98\x80", true, n));
  EXPECT_EQ(n, u"\U0001F600");
  EXPECT_TRUE(zip::Decodificar_Nome("a\x87\xa0o", false, n));  // code page 437
  EXPECT_EQ(n, u"a\u00e7\u00e1o");
  // Overlong dots and slashes, surrogates, cut sequences, stray bytes.
  for (const char* ruim : {"\xc0\xae\xc0\xae/x", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "a\xc3",
                           "\x80", "\xf4\x90\x80\x80", "\xff"})
    EXPECT_FALSE(zip::Decodificar_Nome(ruim, true, n)) << ruim;
}

// A C1 control decoded from UTF-8 is escaped as its two raw bytes, not as one code point.
TEST(NomeZip, NomeLegivelParaOLog) {
  // The length is given explicitly because the literal holds a NUL byte; NUL and BEL are escaped,
  // C3 A7 decodes, and the lone 0xFF is escaped as a single byte.
  EXPECT_EQ(zip::Nome_Legivel(std::string("a\0b\x07/\xc3\xa7\xff", 8), true), u"a\\x00b\\x07/\u00e7\\xFF");
  // Without the UTF-8 flag a high byte goes through the code page 437 table and is never escaped.
  EXPECT_EQ(zip::Nome_Legivel("\x87", false), u"\u00e7");
  // DEL and C1 controls (U+0085 is C2 85 in UTF-8); U+00A0 is no control.
  EXPECT_EQ(zip::Nome_Legivel("a\x7f\xc2\x85\xc2\x9f\xc2\xa0", true), u"a\\x7F\\xC2\\x85\\xC2\\x9F\u00a0");
}
