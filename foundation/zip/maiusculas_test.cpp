/*
 * Checks zip::Maiuscula and zip::Maiusculas against fixed strings and, off Windows, against
 * towupper in the C.UTF-8 locale for every BMP code unit outside the surrogate range.
 */
#include "foundation/zip/maiusculas.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <clocale>
#include <cwctype>
#endif

TEST(Maiusculas, FormasConhecidas) {
  EXPECT_EQ(zip::Maiusculas(u"leia-me_1.txt"), u"LEIA-ME_1.TXT");
  // U+00FF maps to U+0178, outside Latin-1, while the division sign has no case and stays as it
  // is.
  EXPECT_EQ(zip::Maiusculas(u"a\u00e7\u00e3o \u00ff \u00f7"), u"A\u00c7\u00c3O \u0178 \u00f7");
  EXPECT_EQ(zip::Maiusculas(u"\u03c3\u03c2 \u0436\u0451 \uff41"), u"\u03a3\u03a3 \u0416\u0401 \uff21");
  // No full mappings, no pairs: "ß" stays one letter, Deseret stays.
  EXPECT_EQ(zip::Maiusculas(u"stra\u00dfe \U00010428"), u"STRA\u00dfE \U00010428");
}

#ifndef _WIN32
// glibc's UTF-8 locale carries the simple mappings of the Unicode data.
TEST(Maiusculas, IgualAoMapeamentoSimplesDoUnicode) {
  // The locale name is copied first because the next setlocale call may overwrite the returned
  // string; the copy is restored at the end.
  const char* antes = std::setlocale(LC_CTYPE, nullptr);
  const std::string salvo = antes ? antes : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  size_t diferentes = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto esperado = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    const char16_t obtido = zip::Maiuscula(static_cast<char16_t>(c));
    // Every difference is counted, but only the first ten get a message, so a broken mapping does
    // not flood the output.
    if (obtido != esperado && ++diferentes <= 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << ": " << static_cast<unsigned>(obtido)
                    << " em vez de " << static_cast<unsigned>(esperado);
  }
  EXPECT_EQ(diferentes, 0u);
  std::setlocale(LC_CTYPE, salvo.c_str());
}
#endif
