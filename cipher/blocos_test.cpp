// Block runs in ECB and CBC, on both paths.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "teste_ligacao.h"

using namespace teste;

namespace {

using Bloco = std::array<uint8_t, AES_CONTROL_BLOCK_SIZE>;

// Seeded generator, so every run and any failure sees the same bytes.
Bytes Aleatorios(size_t n, uint32_t semente) {
  std::mt19937 g(semente);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(g());
  return b;
}

Bloco Iniciar(const uint8_t* chave, const uint8_t* vetor, int32_t modo, int32_t direcao) {
  Bloco b{};
  // A successful init returns 284, the control block size.
  EXPECT_EQ(Cif().aesInitAES(chave, vetor, modo, direcao, b.data()), 284);
  return b;
}

// f must return the whole length; anything else is a failed expectation, and saida is still
// returned.
Bytes Cifrar(Bloco& b, const Bytes& dados, bool cifrar) {
  Bytes saida(dados.size());
  auto f = cifrar ? Cif().aesEncryptBlocks : Cif().aesDecryptBlocks;
  EXPECT_EQ(f(b.data(), dados.data(), int32_t(dados.size()), saida.data()), int32_t(dados.size()));
  return saida;
}

class Blocos : public testing::TestWithParam<Caminho> {
protected:
  void SetUp() override {
    // The path is chosen before the block is initialised, so each instance runs entirely on one
    // path.
    Escolher(GetParam());
    chave = Aleatorios(32, 1);
    vetor = Aleatorios(16, 2);
  }
  Bytes chave, vetor;
};

TEST_P(Blocos, Fips197AppendixC3) {
  Bytes k(32), p = DeHex("00112233445566778899aabbccddeeff");
  for (int i = 0; i < 32; ++i) k[i] = uint8_t(i);
  // ECB takes no vector, so nullptr is passed.
  Bloco e = Iniciar(k.data(), nullptr, AES_ECB_MODE, AES_ENCRYPT);
  Bytes c = Cifrar(e, p, true);
  EXPECT_EQ(ParaHex(c), "8ea2b7ca516745bfeafc49904b496089");
  Bloco d = Iniciar(k.data(), nullptr, AES_ECB_MODE, AES_DECRYPT);
  EXPECT_EQ(Cifrar(d, c, false), p);
}

TEST_P(Blocos, InPlaceGivesTheSameBytes) {
  for (int32_t modo : {AES_ECB_MODE, AES_CBC_MODE})
    for (size_t n : {16u, 13u * 16, 64u * 16}) {
      const Bytes claro = Aleatorios(n, uint32_t(n));
      Bloco e = Iniciar(chave.data(), vetor.data(), modo, AES_ENCRYPT);
      Bloco d = Iniciar(chave.data(), vetor.data(), modo, AES_DECRYPT);
      const Bytes cifrado = Cifrar(e, claro, true);
      Bytes local = claro;
      // The same block e is used again. This relies on a CBC call leaving the block as it was,
      // which the next test checks.
      ASSERT_EQ(Cif().aesEncryptBlocks(e.data(), local.data(), int32_t(n), local.data()), int32_t(n));
      EXPECT_EQ(local, cifrado) << modo << " " << n;
      // The decryption is done out of place first, as the reference for the in-place decryption
      // below.
      EXPECT_EQ(Cifrar(d, cifrado, false), claro);
      ASSERT_EQ(Cif().aesDecryptBlocks(d.data(), local.data(), int32_t(n), local.data()), int32_t(n));
      EXPECT_EQ(local, claro) << modo << " " << n;
    }
}

// Each CBC call starts from the vector set at init and restores the block, so calling twice on the
// same input gives the same output.
TEST_P(Blocos, CbcCallsNeverChainAndLeaveTheBlockAsItWas) {
  const Bytes claro = Aleatorios(32, 3);
  for (int32_t direcao : {AES_ENCRYPT, AES_DECRYPT}) {
    Bloco b = Iniciar(chave.data(), vetor.data(), AES_CBC_MODE, direcao);
    const Bloco antes = b;
    const Bytes primeira = Cifrar(b, claro, direcao == AES_ENCRYPT);
    EXPECT_EQ(b, antes);
    EXPECT_EQ(Cifrar(b, claro, direcao == AES_ENCRYPT), primeira);
    EXPECT_EQ(b, antes);
  }
}

TEST_P(Blocos, CbcWithoutVectorStartsFromZero) {
  const Bytes claro = Aleatorios(48, 4);
  // A null vector starts the chain from zero, so the first CBC block equals the ECB block (P0 xor
  // 0). Later blocks differ because they are chained.
  Bloco cbc = Iniciar(chave.data(), nullptr, AES_CBC_MODE, AES_ENCRYPT);
  Bloco ecb = Iniciar(chave.data(), nullptr, AES_ECB_MODE, AES_ENCRYPT);
  const Bytes c = Cifrar(cbc, claro, true);
  const Bytes e = Cifrar(ecb, claro, true);
  EXPECT_TRUE(std::equal(c.begin(), c.begin() + 16, e.begin()));
  EXPECT_FALSE(std::equal(c.begin() + 16, c.end(), e.begin() + 16));
}

TEST_P(Blocos, LengthsAndStates) {
  const Cifrador& c = Cif();
  Bloco cifra = Iniciar(chave.data(), vetor.data(), AES_CBC_MODE, AES_ENCRYPT);
  Bloco decifra = Iniciar(chave.data(), vetor.data(), AES_CBC_MODE, AES_DECRYPT);
  // zero was never initialised, which gives NOT_INITIALIZED. danificado has one bit of byte 100
  // flipped, which gives CORRUPTED.
  Bloco zero{};
  Bloco danificado = cifra;
  danificado[100] ^= 1;
  uint8_t dados[64] = {}, saida[64];
  struct Caso {
    const char* nome;
    bool cifrar;
    uint8_t* bloco;
    const uint8_t* dados;
    int32_t tamanho, resultado;
  };
  // The cases follow the order of the checks. Length % 16 comes before the block, so zero with 15
  // bytes gives NOT_MULTIPLE_16. In C++, -15 % 16 is -15, not 0, so that case also fails as
  // NOT_MULTIPLE_16, while -16 % 16 is 0 and reaches the range check. 0x10000000 = 268435456 is
  // past the 268435440 limit. Null data returns the length with nothing written.
  const Caso casos[] = {
      {"empty", true, cifra.data(), dados, 0, 0},
      {"null data", true, cifra.data(), nullptr, 32, 32},
      {"null data", false, decifra.data(), nullptr, 32, 32},
      {"15 bytes before the block test", true, zero.data(), dados, 15, AES_ERR_NOT_MULTIPLE_16},
      {"-15 bytes", true, cifra.data(), dados, -15, AES_ERR_NOT_MULTIPLE_16},
      {"negative multiple of 16", true, cifra.data(), dados, -16, AES_ERR_BLOCK_LENGTH},
      {"negative multiple of 16", false, decifra.data(), dados, -32, AES_ERR_BLOCK_LENGTH},
      {"bit count overflows", true, cifra.data(), dados, 0x10000000, AES_ERR_BLOCK_LENGTH},
      {"bit count overflows", false, decifra.data(), dados, 0x7FFFFFF0, AES_ERR_BLOCK_LENGTH},
      {"not sealed", true, zero.data(), dados, 16, AES_ERR_NOT_INITIALIZED},
      {"damaged", false, danificado.data(), dados, 16, AES_ERR_CORRUPTED},
      {"encrypt with a decryption block", true, decifra.data(), dados, 16, AES_ERR_CIPHER_STATE},
      {"decrypt with an encryption block", false, cifra.data(), dados, 16, AES_ERR_CIPHER_STATE},
  };
  for (const Caso& caso : casos) {
    // The output is refilled before each case, so bytes written by an earlier case cannot hide a
    // write by this one.
    std::memset(saida, 0xAA, sizeof saida);
    auto f = caso.cifrar ? c.aesEncryptBlocks : c.aesDecryptBlocks;
    EXPECT_EQ(f(caso.bloco, caso.dados, caso.tamanho, saida), caso.resultado) << caso.nome;
    for (uint8_t x : saida) ASSERT_EQ(x, 0xAA) << caso.nome << ": output written";
  }
}

// Every TEST_P above runs twice, once per path, named by NomeCaminho.
INSTANTIATE_TEST_SUITE_P(, Blocos, testing::Values(Caminho::Acelerado, Caminho::Tabelas),
                         [](const auto& i) { return NomeCaminho(i.param); });

// Both paths give the same bytes, also when the output overlaps the input
// by a block, where only block-by-block order is defined.
TEST(BlocosCaminhos, BothPathsGiveTheSameBytes) {
  // Without these instructions the accelerated path cannot run, so there is nothing to compare
  // against the tables.
  if (!ProcessadorTemAes()) GTEST_SKIP() << "no AES instructions on this processor";
  const Bytes chave = Aleatorios(32, 9), vetor = Aleatorios(16, 10);
  for (int32_t modo : {AES_ECB_MODE, AES_CBC_MODE})
    for (int32_t direcao : {AES_ENCRYPT, AES_DECRYPT})
      for (int32_t n : {16, 112, 128, 144, 4096, 65536})
        for (int deslocamento : {0, 16, -16, 64}) {
          Bytes resultado[2];
          for (Caminho caminho : {Caminho::Acelerado, Caminho::Tabelas}) {
            Escolher(caminho);
            Bloco b = Iniciar(chave.data(), vetor.data(), modo, direcao);
            // The area is n + 128 bytes and in starts at 64, so offsets from -16 to +64 stay
            // inside it. The whole area is compared, including the bytes around the output.
            Bytes area = Aleatorios(size_t(n) + 128, uint32_t(n));
            uint8_t* in = area.data() + 64;
            auto f = direcao == AES_ENCRYPT ? Cif().aesEncryptBlocks : Cif().aesDecryptBlocks;
            // Offset 0 is in place. Offsets ±16 overlap by one block when n > 16, which is the
            // case that must go block by block.
            ASSERT_EQ(f(b.data(), in, n, in + deslocamento), n);
            // Index 0 holds the accelerated result and index 1 the table result.
            resultado[caminho == Caminho::Tabelas] = area;
          }
          EXPECT_EQ(resultado[0], resultado[1])
              << "mode " << modo << " direction " << direcao << " length " << n << " offset " << deslocamento;
        }
}

}  // namespace
