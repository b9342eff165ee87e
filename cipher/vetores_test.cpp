// Known answers from NIST CAVP: every record, on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "teste_ligacao.h"
#include "teste_vetores.h"

using namespace teste;

namespace {

using Bloco = std::array<uint8_t, AES_CONTROL_BLOCK_SIZE>;

// Runs each test once per path. SetUp fails the test when the vector folder is unset; otherwise it
// attaches with the chosen path.
class Vetores : public testing::TestWithParam<Caminho> {
protected:
  void SetUp() override {
    if (PastaVetores().empty()) GTEST_FAIL() << "TY_VETORES_NIST is not set";
    Escolher(GetParam());
  }
};

// One call of the library on a whole record.
Bytes Aes(const Bytes& chave, const Bytes* vetor, bool cifrar, const Bytes& entrada) {
  // A null vector selects ECB and any vector selects CBC with that IV; the control block starts
  // zeroed for each call.
  Bloco b{};
  EXPECT_EQ(Cif().aesInitAES(chave.data(), vetor ? vetor->data() : nullptr, vetor ? AES_CBC_MODE : AES_ECB_MODE,
                             cifrar ? AES_ENCRYPT : AES_DECRYPT, b.data()),
            284);
  Bytes saida(entrada.size());
  // Picks the export by direction; both exports share one signature.
  auto f = cifrar ? Cif().aesEncryptBlocks : Cif().aesDecryptBlocks;
  EXPECT_EQ(f(b.data(), entrada.data(), int32_t(entrada.size()), saida.data()), int32_t(entrada.size()));
  return saida;
}

TEST_P(Vetores, AesKnownAnswersAndMultiblockMessages) {
  const char* arquivos[] = {"ECBGFSbox256", "ECBKeySbox256", "ECBVarKey256", "ECBVarTxt256", "ECBMMT256",
                            "CBCGFSbox256", "CBCKeySbox256", "CBCVarKey256", "CBCVarTxt256", "CBCMMT256"};
  size_t total = 0;
  for (const char* nome : arquivos) {
    const bool cbc = std::strncmp(nome, "CBC", 3) == 0;
    size_t cifrados = 0, decifrados = 0;
    for (const Registro& r : LerVetores(std::string("aes/") + nome + ".rsp")) {
      if (!r.Tem("KEY")) continue;
      const Bytes chave = DeHex(r["KEY"]), claro = DeHex(r["PLAINTEXT"]), cifrado = DeHex(r["CIPHERTEXT"]);
      const Bytes vetor = cbc ? DeHex(r["IV"]) : Bytes{};
      // Any section other than ENCRYPT is taken as decryption.
      if (r.secao == "ENCRYPT") {
        EXPECT_EQ(ParaHex(Aes(chave, cbc ? &vetor : nullptr, true, claro)), r["CIPHERTEXT"])
            << nome << " encrypt " << r["COUNT"];
        ++cifrados;
      } else {
        EXPECT_EQ(ParaHex(Aes(chave, cbc ? &vetor : nullptr, false, cifrado)), r["PLAINTEXT"])
            << nome << " decrypt " << r["COUNT"];
        ++decifrados;
      }
    }
    EXPECT_GT(cifrados, 0u) << nome;
    // Each file must give as many decryptions as encryptions, and the ten files together must give
    // 1660 records.
    EXPECT_EQ(cifrados, decifrados) << nome;
    total += cifrados + decifrados;
  }
  EXPECT_EQ(total, 1660u);
}

// The Monte Carlo test: 1000 chained operations per record, then the key
// moves on by the last two outputs.
using Bloco16 = std::array<uint8_t, 16>;

Bloco16 De16(const std::string& hex) {
  const Bytes b = DeHex(hex);
  Bloco16 r{};
  EXPECT_EQ(b.size(), 16u) << hex;
  // Copies at most 16 bytes, so a value of the wrong length fails the check above instead of
  // overrunning r.
  std::copy_n(b.begin(), std::min<size_t>(16, b.size()), r.begin());
  return r;
}

void MonteCarlo(const char* nome, bool cbc) {
  size_t registros = 0;
  for (const Registro& r : LerVetores(std::string("aes/") + nome + ".rsp")) {
    if (!r.Tem("KEY")) continue;
    const bool cifrar = r.secao == "ENCRYPT";
    const int32_t direcao = cifrar ? AES_ENCRYPT : AES_DECRYPT;
    const Bytes chave = DeHex(r["KEY"]);
    const Bloco16 vetor = cbc ? De16(r["IV"]) : Bloco16{};
    Bloco16 entrada = De16(r[cifrar ? "PLAINTEXT" : "CIPHERTEXT"]);
    Bloco16 anterior{}, atual{}, cadeia = vetor;
    Bloco b{};
    // ECB carries no chain, so one initialisation serves all 1000 calls.
    if (!cbc) {
      ASSERT_EQ(Cif().aesInitAES(chave.data(), nullptr, AES_ECB_MODE, direcao, b.data()), 284);
    }
    auto f = cifrar ? Cif().aesEncryptBlocks : Cif().aesDecryptBlocks;
    for (int j = 0; j < 1000; ++j) {
      // anterior keeps the previous output, which CBC feeds back one step later.
      anterior = atual;
      if (cbc) {
        // Each call starts from the block's IV, so the chain is carried in it.
        ASSERT_EQ(Cif().aesInitAES(chave.data(), cadeia.data(), AES_CBC_MODE, direcao, b.data()), 284);
      }
      ASSERT_EQ(f(b.data(), entrada.data(), 16, atual.data()), 16);
      if (!cbc) {
        entrada = atual;
      } else {
        // Order matters here: cadeia must read entrada before entrada is replaced. In both
        // directions, the next input is the output from two steps back, or the IV on the first
        // step. The next IV is the ciphertext of this step, which is the output when encrypting
        // and the input when decrypting.
        const Bloco16 seguinte = j == 0 ? vetor : anterior;
        cadeia = cifrar ? atual : entrada;
        entrada = seguinte;
      }
    }
    // Only the output of the last of the 1000 steps is compared.
    EXPECT_EQ(ParaHex(atual.data(), 16), r[cifrar ? "CIPHERTEXT" : "PLAINTEXT"])
        << nome << " " << r.secao << " " << r["COUNT"];
    ++registros;
  }
  // The count covers the records of both sections in the file.
  EXPECT_EQ(registros, 200u) << nome;
}

TEST_P(Vetores, AesMonteCarloEcb) { MonteCarlo("ECBMCT256", false); }
TEST_P(Vetores, AesMonteCarloCbc) { MonteCarlo("CBCMCT256", true); }

TEST_P(Vetores, Sha256ShortAndLongMessages) {
  for (const char* nome : {"SHA256ShortMsg", "SHA256LongMsg"}) {
    size_t registros = 0;
    for (const Registro& r : LerVetores(std::string("sha256/") + nome + ".rsp")) {
      if (!r.Tem("Len")) continue;
      Bytes msg = DeHex(r["Msg"]);
      msg.resize(std::stoul(r["Len"]) / 8);  // "Len = 0" comes with "Msg = 00"
      uint8_t hash[32];
      ASSERT_EQ(Cif().aesSha256Data(msg.data(), int32_t(msg.size()), hash), 32);
      EXPECT_EQ(ParaHex(hash, 32), r["MD"]) << nome << " Len " << r["Len"];
      ++registros;
    }
    // The short-message file must give 65 records and the long-message file 64.
    EXPECT_EQ(registros, std::strcmp(nome, "SHA256ShortMsg") == 0 ? 65u : 64u) << nome;
  }
}

TEST_P(Vetores, Sha256MonteCarlo) {
  Bytes semente;
  size_t registros = 0;
  for (const Registro& r : LerVetores("sha256/SHA256Monte.rsp")) {
    if (r.Tem("Seed")) {
      semente = DeHex(r["Seed"]);
      continue;
    }
    if (!r.Tem("MD")) continue;
    // A result record before any Seed, or a seed of the wrong size, stops the test.
    ASSERT_EQ(semente.size(), 32u);
    uint8_t m[96];
    // The window starts as three copies of the seed. Each step hashes all 96 bytes, slides the
    // window 32 bytes and appends the digest, so after 1000 steps the last digest sits at m + 64.
    for (int k = 0; k < 3; ++k) std::memcpy(m + 32 * k, semente.data(), 32);
    for (int i = 3; i < 1003; ++i) {
      uint8_t md[32];
      ASSERT_EQ(Cif().aesSha256Data(m, 96, md), 32);
      std::memmove(m, m + 32, 64);
      std::memcpy(m + 64, md, 32);
    }
    // The final digest is both checked and carried forward as the seed for the next record.
    semente.assign(m + 64, m + 96);
    EXPECT_EQ(ParaHex(semente), r["MD"]) << "COUNT " << r["COUNT"];
    ++registros;
  }
  EXPECT_EQ(registros, 100u);
}

// Names each instance by its path, either Acelerado or Tabelas.
INSTANTIATE_TEST_SUITE_P(, Vetores, testing::Values(Caminho::Acelerado, Caminho::Tabelas),
                         [](const auto& i) { return NomeCaminho(i.param); });

}  // namespace
