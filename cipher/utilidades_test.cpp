// Hexadecimal, padding, pseudo-random bytes and XOR.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "teste_ligacao.h"

using namespace teste;

namespace {

TEST(Hex, BytesToHex) {
  const uint8_t b[3] = {0x00, 0xAB, 0xFF};
  char hex[8];
  std::memset(hex, 'x', sizeof hex);
  EXPECT_EQ(Cif().aesByteToHex(b, 3, hex), 6);
  EXPECT_STREQ(hex, "00abff");
  // A zero or negative length writes only the terminator and leaves the next byte untouched.
  for (int32_t n : {0, -3}) {
    std::memset(hex, 'x', sizeof hex);
    Cif().aesByteToHex(b, n, hex);
    EXPECT_EQ(hex[0], '\0');
    EXPECT_EQ(hex[1], 'x');
  }
  EXPECT_EQ(Cif().aesByteToHex(b, 0, hex), 0);
}

TEST(Hex, HexToBytes) {
  // Each case records what ByteBuf holds afterwards. Bytes decoded before a bad digit stay
  // written, and a zero or negative count writes nothing and is returned as given.
  const struct {
    const char* hex;
    int32_t n, resultado;
    const char* bytes;  // what ByteBuf holds afterwards, as hex
  } casos[] = {
      {"00abFF", 3, 3, "00abffee"},
      {"0g", 1, AES_ERR_HEX_DIGIT, "eeeeeeee"},
      {"a", 1, AES_ERR_HEX_DIGIT, "eeeeeeee"},  // the NUL is no digit
      {"12zz", 2, AES_ERR_HEX_DIGIT, "12eeeeee"},
      {"12z", 2, AES_ERR_HEX_DIGIT, "12eeeeee"},
      {"ff", 0, 0, "eeeeeeee"},
      {"ff", -4, -4, "eeeeeeee"},
  };
  for (const auto& caso : casos) {
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Cif().aesHexToByte(caso.hex, caso.n, bytes), caso.resultado) << caso.hex;
    EXPECT_EQ(ParaHex(bytes, 4), caso.bytes) << caso.hex;
  }
}

TEST(Preenchimento, PadBuffer) {
  // A length that is already a multiple of 16, such as 32 or 0, returns 0 before the pad choice is
  // checked, so 99 and 5 pass. A length of 30 needs (16 - 14) % 16 = 2 bytes.
  const struct {
    int32_t tamanho, controle, resultado;
    int valor;  // of the pad bytes, -1 for random ones
  } casos[] = {
      {32, 99, 0, 0},  {30, AES_PAD_PKCS7, 2, 2}, {30, 99, AES_ERR_PAD_CHOICE, 0},
      {30, AES_PAD_ZERO, 2, 0}, {17, AES_PAD_SPACE, 15, ' '}, {1, AES_PAD_RANDOM, 15, -1},
      {0, 5, 0, 0},    {-1, AES_PAD_PKCS7, AES_ERR_BLOCK_LENGTH, 0},
  };
  for (const auto& caso : casos) {
    uint8_t buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Leaves 16 guard bytes in front; the loop scans from 16 bytes before p to 48 after it, so any
    // write outside the pad shows up.
    uint8_t* p = buffer + 16;
    EXPECT_EQ(Cif().aesPadBuffer(p, caso.tamanho, caso.controle), caso.resultado) << caso.tamanho;
    const int escritos = caso.resultado > 0 ? caso.resultado : 0;
    for (int i = -16; i < 48; ++i) {
      const bool pad = i >= caso.tamanho && i < caso.tamanho + escritos;
      if (!pad) {
        EXPECT_EQ(p[i], 0xEE) << caso.tamanho << ": byte " << i;
      } else if (caso.valor >= 0) {
        EXPECT_EQ(p[i], caso.valor) << caso.tamanho << ": byte " << i;
      }
    }
  }
}

// A thread that was never seeded draws as if seeded with 1.
TEST(Aleatorio, UnseededThreadsFollowSeedOne) {
  uint8_t b[4];
  // Sets the process seed now, so the threads below do not seed from the clock and their own state
  // starts at 1.
  Cif().aesMakeRandom(b, 4);  // the process seed is set by now
  // For seed 1, the first step gives 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41.
  const Bytes esperado = {41, 0x23, 0xBE, 0x84, 0xE1, 0x6C, 0xD6, 0xAE, 0x52, 0x90};
  Bytes inteiro(10), partes(10);
  std::thread([&] { EXPECT_EQ(Cif().aesMakeRandom(inteiro.data(), 10), 10); }).join();
  std::thread([&] {
    Cif().aesMakeRandom(partes.data(), 3);
    Cif().aesMakeRandom(partes.data() + 3, 7);
  }).join();
  EXPECT_EQ(inteiro, esperado);
  // Getting the same bytes from one call of 10 as from calls of 3 and then 7 shows that the state
  // carries across calls within a thread.
  EXPECT_EQ(partes, esperado);
  uint8_t nada = 0xEE;
  EXPECT_EQ(Cif().aesMakeRandom(&nada, 0), 0);
  EXPECT_EQ(Cif().aesMakeRandom(&nada, -2), -2);
  EXPECT_EQ(nada, 0xEE);
}

TEST(Xor, RepeatsTheKeyAndUndoesItself) {
  const uint8_t chave[3] = {0x01, 0x02, 0x04};
  const uint8_t entrada[7] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  uint8_t saida[7];
  EXPECT_EQ(Cif().aesXorBits(chave, 3, entrada, saida, 7), 7);
  // The key repeats every three bytes, for example 0x10 ^ 0x01 = 0x11 and 0x40 ^ 0x01 = 0x41.
  EXPECT_EQ(ParaHex(saida, 7), "11223441526471");
  EXPECT_EQ(Cif().aesXorBits(chave, 3, saida, saida, 7), 7);
  EXPECT_EQ(0, std::memcmp(saida, entrada, 7));
  EXPECT_EQ(Cif().aesXorBits(chave, 0, entrada, saida, 7), AES_ERR_KEY_DATA);
  EXPECT_EQ(Cif().aesXorBits(chave, -1, entrada, saida, 7), AES_ERR_KEY_DATA);
  // With no bytes to process, no key is needed.
  EXPECT_EQ(Cif().aesXorBits(chave, 0, entrada, saida, 0), 0);
  // The refused calls wrote nothing, so saida still matches entrada.
  EXPECT_EQ(0, std::memcmp(saida, entrada, 7));
}

}  // namespace
