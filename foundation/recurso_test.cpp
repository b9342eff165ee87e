/*
 * Reads a resource linked into the test program, and checks that a missing name throws FalhaWin32
 * carrying a nonzero system code.
 */
#include "foundation/recurso.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/falha.h"

TEST(Recurso, BytesDoProprioPrograma) {
  const Dados_Do_Recurso r = Recurso_Binario(L"AMOSTRA");
  ASSERT_GE(r.tamanho, 3u);
  EXPECT_EQ(std::memcmp(r.dados, "abc", 3), 0);
}

TEST(Recurso, AusenteFalhaComOCodigoDoSistema) {
  try {
    Recurso_Binario(L"NENHUM");
    FAIL() << "no failure";
  } catch (const FalhaWin32& f) {
    EXPECT_NE(f.codigo(), 0u);
    // rfind from position 0 checks a prefix.
    EXPECT_EQ(f.mensagem().rfind(L"FindResourceW(NENHUM): ", 0), 0u) << f.mensagem();
  }
}
