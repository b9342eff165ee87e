// The control block, the attach state, the error table and the small exports.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "teste_ligacao.h"

using namespace teste;

namespace {

using Bloco = std::array<uint8_t, AES_CONTROL_BLOCK_SIZE>;

const uint8_t kChave[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                            0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                            0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const uint8_t kVetor[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The check value as defined, bit by bit: seven shifts per byte.
uint16_t ValorDeVerificacao(const uint8_t* b) {
  unsigned r = 0;
  // It walks the same 280 covered bytes one bit at a time, apart from the library's table, so a
  // wrong table entry shows as a mismatch; bytes 280 to 283 stay outside.
  for (int i = 0; i < 280; ++i) {
    r = (r ^ (unsigned(b[i]) << 8)) & 0xFFFF;
    for (int k = 0; k < 7; ++k) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) & 0xFFFF : (r << 1) & 0xFFFF;
  }
  return uint16_t(r);
}

// The top byte is widened to unsigned before its shift, since an int shifted into bit 31 would
// overflow; the lower three fit in int.
uint32_t Le32(const Bloco& b, int i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24; }

// The 0xCC fill marks every byte initialisation leaves alone, and 284, the block's size, is what a
// sealing reports.
Bloco Selado(int32_t modo = AES_CBC_MODE, int32_t direcao = AES_ENCRYPT) {
  Bloco b;
  b.fill(0xCC);
  EXPECT_EQ(Cif().aesInitAES(kChave, kVetor, modo, direcao, b.data()), 284);
  return b;
}

class Controle : public testing::Test {
protected:
  void SetUp() override { Cif().aesAttach(0); }
};

TEST_F(Controle, SealedBlockHasItsByteLayout) {
  const Bloco b = Selado();
  EXPECT_EQ(b[0], 0x7E);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(Le32(b, 4), 256u);
  // A 32-byte key gives 14 rounds and 4 times 15, so 60, round-key words, at bytes 12 to 251.
  EXPECT_EQ(Le32(b, 8), 14u);
  // The first eight words are the key read big-endian; then FIPS-197 A.3.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Le32(b, 12 + 4 * i), uint32_t(kChave[4 * i]) << 24 | kChave[4 * i + 1] << 16 | kChave[4 * i + 2] << 8 | kChave[4 * i + 3]);
  EXPECT_EQ(Le32(b, 12 + 4 * 8), 0x9ba35411u);
  EXPECT_EQ(Le32(b, 12 + 4 * 59), 0x706c631eu);
  EXPECT_EQ(b[252], 0);
  EXPECT_EQ(b[253], AES_ENCRYPT);
  EXPECT_EQ(b[256], 0);
  EXPECT_EQ(b[257], 0);
  EXPECT_EQ(b[259], 2);  // a caller's block
  EXPECT_EQ(0, std::memcmp(&b[260], kVetor, 16));
  EXPECT_EQ(b[276], AES_CBC_MODE);
  EXPECT_EQ(b[280] | b[281] << 8, ValorDeVerificacao(b.data()));
  // These bytes are never written, so they keep the fill.
  for (int i : {254, 255, 258, 277, 278, 279, 282, 283}) EXPECT_EQ(b[i], 0xCC) << "byte " << i;
}

TEST_F(Controle, DecryptionScheduleStartsWithTheLastRoundKey) {
  const Bloco e = Selado(AES_ECB_MODE, AES_ENCRYPT);
  const Bloco d = Selado(AES_ECB_MODE, AES_DECRYPT);
  EXPECT_EQ(d[253], AES_DECRYPT);
  // Only the ends are compared: the first four words and the last four trade places between the
  // two schedules.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Le32(d, 12 + 4 * k), Le32(e, 12 + 4 * (56 + k)));
    EXPECT_EQ(Le32(d, 12 + 4 * (56 + k)), Le32(e, 12 + 4 * k));
  }
}

TEST_F(Controle, AnyCoveredByteChangedIsDamage) {
  const Bloco selado = Selado();
  for (int i = 0; i < AES_CONTROL_BLOCK_SIZE; ++i) {
    Bloco b = selado;
    b[i] ^= 0x01;
    // Byte 0 is the marker, tested before any sum; 282 and 283 lie outside both the sum and the
    // remembered copy, so a change there still passes; every other byte, the stored value
    // included, gives damage.
    const int32_t esperado = i == 0 ? AES_ERR_NOT_INITIALIZED : i >= 282 ? 284 : AES_ERR_CORRUPTED;
    EXPECT_EQ(Cif().aesVerifyControl(b.data()), esperado) << "byte " << i;
  }
}

// A block that passed is remembered per thread, in memory that goes with the
// thread: in threads that come and go, a byte changed after a pass is still
// damage, and a block sealed anew in the same place passes with its new key.
TEST_F(Controle, PassedBlockRememberedPerThreadHidesNoDamage) {
  std::atomic<int> erros{0};
  auto verificar = [&erros](int semente) {
    Bloco b = Selado();
    for (int volta = 0; volta < 20; ++volta) {
      // Index 1 to 281 skips the marker and the two uncovered bytes, so each flip must be damage;
      // seed 0 on turn 1 flips byte 18.
      const int i = 1 + (semente * 31 + volta * 17) % 281;
      if (Cif().aesVerifyControl(b.data()) != 284) ++erros;
      b[i] ^= 0x40;
      // The flipped block differs from the remembered copy, so the full sum runs and refuses it; a
      // refusal remembers nothing, and the copy from the first pass matches again once the bit is
      // flipped back.
      if (Cif().aesVerifyControl(b.data()) != AES_ERR_CORRUPTED) ++erros;
      b[i] ^= 0x40;
      if (Cif().aesVerifyControl(b.data()) != 284) ++erros;
    }
    uint8_t outra[32] = {1};
    // Sealing wipes this thread's remembered block, so the new decrypting schedule is summed
    // afresh.
    if (Cif().aesInitAES(outra, kVetor, AES_ECB_MODE, AES_DECRYPT, b.data()) != 284) ++erros;
    if (Cif().aesVerifyControl(b.data()) != 284 || b[253] != AES_DECRYPT) ++erros;
  };
  // Four rounds of eight threads, seeds 0 to 31, each with memory of its own.
  for (int rodada = 0; rodada < 4; ++rodada) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back(verificar, rodada * 8 + t);
    for (std::thread& t : threads) t.join();
  }
  verificar(99);
  EXPECT_EQ(erros.load(), 0);
}

TEST_F(Controle, DefaultBlockIsClearedByEveryAttach) {
  const Cifrador& c = Cif();
  EXPECT_EQ(c.aesVerifyControl(const_cast<char*>(AES_DEFAULT_CONTROL)), AES_ERR_NOT_INITIALIZED);
  EXPECT_EQ(c.aesInitAES(kChave, nullptr, AES_ECB_MODE, AES_ENCRYPT, const_cast<char*>("*")), 284);
  EXPECT_EQ(c.aesVerifyControl(const_cast<char*>("*")), 284);
  EXPECT_EQ(c.aesVerifyControl(nullptr), 284);
  EXPECT_EQ(c.aesAttach(0), AES_ATTACH_OK);
  EXPECT_EQ(c.aesVerifyControl(nullptr), AES_ERR_NOT_INITIALIZED);
}

TEST_F(Controle, NullAndStarAddressTheSameBlock) {
  const Cifrador& c = Cif();
  uint8_t dado[16] = {1, 2, 3}, porNulo[16], porEstrela[16], proprio[16];
  ASSERT_EQ(c.aesInitAES(kChave, nullptr, AES_ECB_MODE, AES_ENCRYPT, nullptr), 284);
  ASSERT_EQ(c.aesEncryptBlocks(const_cast<char*>("*"), dado, 16, porEstrela), 16);
  ASSERT_EQ(c.aesEncryptBlocks(nullptr, dado, 16, porNulo), 16);
  Bloco b = Selado(AES_ECB_MODE);
  ASSERT_EQ(c.aesEncryptBlocks(b.data(), dado, 16, proprio), 16);
  EXPECT_EQ(0, std::memcmp(porNulo, porEstrela, 16));
  // All three encryptions used the same key in ECB mode, so equal output shows null and "*" reach
  // one block.
  EXPECT_EQ(0, std::memcmp(porNulo, proprio, 16));
  // A caller's block that begins with "*" is never used: the default one is.
  b[0] = '*';
  // The block's own marker is now '*', not 0x7E, so the pass can only be the default block's.
  EXPECT_EQ(c.aesVerifyControl(b.data()), 284);
}

TEST_F(Controle, OnlyTheLowByteOfModeAndDirectionCounts) {
  const Cifrador& c = Cif();
  Bloco b{};
  // The casts keep 0x02 and 0x04, which the checks below show are CBC and decryption; a zeroed
  // block seals as well as a filled one.
  EXPECT_EQ(c.aesInitAES(kChave, kVetor, 0x102, 0x104, b.data()), 284);
  EXPECT_EQ(b[253], AES_DECRYPT);
  EXPECT_EQ(b[276], AES_CBC_MODE);
}

TEST_F(Controle, RefusedInitialisations) {
  const Cifrador& c = Cif();
  struct Caso {
    int32_t modo, direcao;
    const uint8_t* chave;
    int32_t resultado;
  };
  // Direction 1, 0x105 cut to 5, and 2 are refused, as is a null key, before any write; modes 1
  // and 0x104, cut to 4, are refused only after the key part is written.
  const Caso casos[] = {
      {AES_ECB_MODE, 1, kChave, AES_ERR_KEY_DIRECTION},
      {AES_ECB_MODE, 0x105, kChave, AES_ERR_KEY_DIRECTION},
      {7, 2, kChave, AES_ERR_KEY_DIRECTION},  // direction is tested first
      {AES_ECB_MODE, AES_ENCRYPT, nullptr, AES_ERR_KEY_DATA},
      {1, AES_ENCRYPT, kChave, AES_ERR_CIPHER_MODE},
      {0x104, AES_ENCRYPT, kChave, AES_ERR_CIPHER_MODE},
  };
  for (const Caso& caso : casos) {
    // Each case starts from a freshly sealed CBC decrypting block, so a rewrite to encryption
    // shows at byte 253.
    const Bloco antes = Selado(AES_CBC_MODE, AES_DECRYPT);
    Bloco b = antes;
    EXPECT_EQ(c.aesInitAES(caso.chave, kVetor, caso.modo, caso.direcao, b.data()), caso.resultado)
        << caso.modo << "/" << caso.direcao;
    if (caso.resultado == AES_ERR_CIPHER_MODE) {
      // The key part was rewritten and left unsealed: a half-sealed, damaged block.
      EXPECT_EQ(b[253], caso.direcao & 0xFF);
      EXPECT_EQ(c.aesVerifyControl(b.data()), AES_ERR_CORRUPTED);
    } else {
      EXPECT_EQ(b, antes);
      EXPECT_EQ(c.aesVerifyControl(b.data()), 284);
    }
  }
}

TEST_F(Controle, ErrorTableTexts) {
  const struct {
    int32_t codigo;
    const char* texto;
  } tabela[] = {
      {-2, "Not multiple of 16 bytes"},
      {-3, "Invalid key direction"},
      {-4, "Key data is invalid"},
      {-5, "Invalid cipher mode"},
      {-6, "Invalid cipher state"},
      {-7, "Invalid block length"},
      {-8, "AES control block not initialized"},
      {-9, "AES control block is corrupted"},
      {-10, "AES internal error"},
      {-11, "Pass phrase must be >= 8 characters"},
      {-12, "Cannot open file"},
      {-13, "Cannot create file"},
      {-14, "File read error"},
      {-15, "File write error"},
      {-16, "Bad padding choice"},
      {-17, "Expecting '0'..'9', 'a'..'f', 'A'..'F'"},
      {-18, "Expecting '0'..'9', 'a'..'f', 'A'..'F', '_', or space"},
      {-19, "aesAttach not called"},
      {-21, "Expecting AES_NIBBLE_METHOD or AES_SHA256_METHOD"},
      {-22, "Buffer is too small"},
      {-23, "Buffer > 64K bytes"},
      {-24, "PKCS7 padding error (file not encrypted with PKCS7 padding ?)"},
  };
  for (const auto& linha : tabela) {
    char buffer[62];
    std::memset(buffer, 'x', sizeof buffer);
    // Filling with 'x' leaves no stray NUL, so the compare fails unless the copy wrote its
    // terminator; 62 bytes hold the longest text, 61 characters, plus its NUL.
    EXPECT_EQ(Cif().aesErrorText(linha.codigo, buffer, sizeof buffer), int32_t(std::strlen(linha.texto)));
    EXPECT_STREQ(buffer, linha.texto);
  }
}

TEST_F(Controle, ErrorTextIsCutToTheBuffer) {
  const Cifrador& c = Cif();
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // BufLen 10 allows 9 characters and the NUL at index 9; byte 10 is not touched.
  EXPECT_EQ(c.aesErrorText(-24, buffer, 10), 9);
  EXPECT_STREQ(buffer, "PKCS7 pad");
  EXPECT_EQ(buffer[10], 'x');
  for (int32_t codigo : {-20, -1, 999, 0, 1000}) {
    buffer[0] = 'x';
    // Codes with no row, -20 and -1 among them, run on to the closing row and get 0 with only the
    // NUL written.
    EXPECT_EQ(c.aesErrorText(codigo, buffer, sizeof buffer), 0) << codigo;
    EXPECT_EQ(buffer[0], '\0');
  }
  buffer[0] = 'x';
  EXPECT_EQ(c.aesErrorText(-2, buffer, 1), 0);
  EXPECT_EQ(buffer[0], '\0');
  // No room at all: nothing is written.
  for (int32_t tamanho : {0, -1, INT32_MIN}) {
    buffer[0] = 'x';
    // The length test comes before BufLen - 1 is formed, which for INT32_MIN would overflow.
    EXPECT_EQ(c.aesErrorText(-2, buffer, tamanho), AES_ERR_BUFFER_SMALL);
    EXPECT_EQ(buffer[0], 'x');
  }
}

TEST_F(Controle, IntegersAndTheVersionMarker) {
  const Cifrador& c = Cif();
  char lixo[4] = {1, 2, 3, 4};
  // The control argument is ignored, so a null pointer and four bytes of garbage give the same
  // answers.
  for (void* controle : {static_cast<void*>(nullptr), static_cast<void*>(lixo)}) {
    EXPECT_EQ(c.aesGetInteger(controle, AES_GET_VERSION), 769);
    EXPECT_EQ(c.aesGetInteger(controle, AES_GET_CONTROL_SIZE), 284);
    // 769 is 0x0301: the version read from the marker's text agrees with the constant.
    EXPECT_EQ(c.aesGetInteger(controle, AES_GET_MARKED_VERSION), 769);
    EXPECT_EQ(c.aesGetInteger(controle, AES_GET_MARKED_BUILD), 12);
    EXPECT_EQ(c.aesGetInteger(controle, 100), -1);
    EXPECT_EQ(c.aesGetInteger(controle, 105), -1);
  }
}

TEST_F(Controle, Sleep) {
  // A negative time returns 0 without sleeping; 0 only yields the time slice and still counts as a
  // sleep.
  EXPECT_EQ(Cif().aesSleep(-5), 0);
  EXPECT_EQ(Cif().aesSleep(0), 1);
  EXPECT_EQ(Cif().aesSleep(5), 1);
}

}  // namespace
