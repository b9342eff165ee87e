// What only the first calls of a process show: the refusal before aesAttach
// and the seed that the first aesMakeRandom takes from the clock. Kept in a
// program of their own so that no other test has called the library first.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "teste_ligacao.h"

using namespace teste;

namespace {

TEST(Processo, InitBeforeAttachIsRefused) {
  std::array<uint8_t, AES_CONTROL_BLOCK_SIZE> b;
  b.fill(0x5A);
  const uint8_t chave[32] = {};
  EXPECT_EQ(Cif().aesInitAES(chave, nullptr, AES_ECB_MODE, AES_ENCRYPT, b.data()), AES_ERR_NOT_ATTACHED);
  for (uint8_t x : b) ASSERT_EQ(x, 0x5A);
  EXPECT_EQ(Cif().aesAttach(2), AES_ATTACH_OK);
  EXPECT_EQ(Cif().aesInitAES(chave, nullptr, AES_ECB_MODE, AES_ENCRYPT, b.data()), 284);
}

uint8_t Sortear(uint32_t& x) {
  x = x * 214013u + 2531011u;
  return uint8_t((x >> 16) & 0x7FFF);
}

TEST(Processo, FirstRandomCallSeedsFromTheTickCount) {
  Bytes primeira(16), segunda(16);
  const uint32_t antes = MilissegundosDesdeInicio();
  ASSERT_EQ(Cif().aesMakeRandom(primeira.data(), 16), 16);
  const uint32_t depois = MilissegundosDesdeInicio();
  ASSERT_EQ(Cif().aesMakeRandom(segunda.data(), 16), 16);
  int achadas = 0;
  for (uint32_t t = antes; t != depois + 1; ++t) {
    uint32_t x = t + (1u << 28);
    Bytes a(16), b(16);
    for (auto& v : a) v = Sortear(x);
    for (auto& v : b) v = Sortear(x);
    if (a == primeira && b == segunda) ++achadas;
  }
  EXPECT_EQ(achadas, 1) << "no tick between " << antes << " and " << depois << " explains the bytes";
}

}  // namespace
