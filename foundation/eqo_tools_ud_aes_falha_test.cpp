// The Base64 writer with an allocation failing at each step in turn. The
// program replaces the global allocation functions: alone in its binary.
#include <gtest/gtest.h>

#include <string>

#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/teste_falha_alocacao.h"

namespace {
constexpr size_t PEDACO = 5700, LINHAS_POR_PEDACO = PEDACO / 57;
constexpr size_t SAIDA_POR_PEDACO = LINHAS_POR_PEDACO * 78;

TEST(Base64ComFalha, GuardaOQueJaCodificou) {
  std::wstring texto;  // three whole pieces and a short one
  for (size_t i = 0; i < 3 * PEDACO + 100; ++i) texto += static_cast<wchar_t>(L'a' + i % 26);
  const std::wstring inteiro = String_to_Base64_uD_AES(texto);
  ASSERT_EQ(inteiro.size(), 3 * SAIDA_POR_PEDACO + 138);  // 34 groups and one line break

  size_t parciais = 0;
  bool terminou = false;
  for (long n = 0; n < 1000 && !terminou; ++n) {
    std::wstring r = L"antes";
    const Efeito_Da_Falha efeito = Chamar_Com_Falha_Depois_De(n, [&] { r = String_to_Base64_uD_AES(texto); });
    SCOPED_TRACE(n);
    EXPECT_FALSE(efeito.escapou);
    if (!efeito.alocou) {  // every allocation passed
      EXPECT_EQ(r, inteiro);
      terminou = true;
      continue;
    }
    // Whole pieces of the full form, never a piece cut short.
    EXPECT_LT(r.size(), inteiro.size());
    EXPECT_EQ(r.size() % SAIDA_POR_PEDACO, 0u) << r.size();
    EXPECT_EQ(inteiro.compare(0, r.size(), r), 0);
    if (!r.empty()) ++parciais;
  }
  EXPECT_TRUE(terminou);
  EXPECT_GT(parciais, 0u) << "a failure after the first piece keeps it";
}
}  // namespace
