// The two file formats: exact sizes, first bytes, round trips and refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <random>

#include "teste_ligacao.h"

using namespace teste;

namespace {

using Bloco = std::array<uint8_t, AES_CONTROL_BLOCK_SIZE>;

// Cabecalho writes a leading pad-count byte before a zero-padded body; Pkcs7 pads every last run
// instead.
enum class Formato { Cabecalho, Pkcs7 };

// The same size and seed always give the same bytes, so a failing case can be reproduced; each
// byte is the low eight bits of one generator output.
Bytes Aleatorios(size_t n, uint32_t semente) {
  std::mt19937 g(semente);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(g());
  return b;
}

// Each test runs once for each path listed at the instantiation at the end.
class Arquivos : public testing::TestWithParam<Caminho> {
protected:
  // The path is chosen before the body, so every call in the test goes through it.
  void SetUp() override { Escolher(GetParam()); }

  // The format is set on the library rather than on a block, and the file functions read it at
  // each call.
  void Formatar(Formato f) { Cif().aesAttach(f == Formato::Pkcs7 ? AES_ATTACH_PKCS7 : 0); }

  // Gives a fresh zeroed block initialized with the fixture's key and vector, and expects the init
  // call to return 284.
  Bloco Iniciar(int32_t modo, int32_t direcao) {
    Bloco b{};
    EXPECT_EQ(Cif().aesInitAES(chave.data(), vetor.data(), modo, direcao, b.data()), 284);
    return b;
  }

  std::string Caminho(const char* nome) const { return pasta.Caminho(nome); }

  // Fixed seeds keep the key and the vector the same in every test and every run.
  Bytes chave = Aleatorios(32, 11), vetor = Aleatorios(16, 12);
  PastaTemporaria pasta;
};

TEST_P(Arquivos, SizesFirstBytesAndRoundTrips) {
  const Cifrador& c = Cif();
  const std::string claro = Caminho("claro"), cifrado = Caminho("cifrado"), volta = Caminho("volta");
  // The sizes straddle block and run edges: 65536 fills one run exactly, and 131088 is two full
  // runs plus one block.
  for (Formato formato : {Formato::Cabecalho, Formato::Pkcs7})
    for (int32_t modo : {AES_ECB_MODE, AES_CBC_MODE})
      for (int64_t s : {0, 1, 15, 16, 32, 65535, 65536, 65537, 70001, 131072, 131088}) {
        SCOPED_TRACE(testing::Message() << (formato == Formato::Pkcs7 ? "PKCS7" : "header") << " mode " << modo
                                        << " size " << s);
        Formatar(formato);
        Bloco e = Iniciar(modo, AES_ENCRYPT), d = Iniciar(modo, AES_DECRYPT);
        const Bytes dados = Aleatorios(size_t(s), uint32_t(s));
        GravarArquivo(claro, dados);
        // Header: one byte of pad count, then the zero-padded body. PKCS7: every
        // last run gets 1 to 16 bytes of padding.
        const int64_t pad = (16 - s % 16) % 16;
        // This is the length of the last 65536-byte run, from 1 to 65536; 70001 gives 4465, and
        // 65536 gives 65536.
        const int64_t ultima = s == 0 ? 0 : (s - 1) % 65536 + 1;
        // PKCS7 keeps the full runs and rounds the last run up to the next block, always adding at
        // least one byte: for 70001 that is 65536 + 280*16 = 70016, and for 65536 it is 4097*16 =
        // 65552. The header form gives s + pad, which is also 70016 for 70001.
        const int64_t corpo = formato == Formato::Cabecalho ? s + pad : s == 0 ? 0 : s - ultima + (ultima / 16 + 1) * 16;
        // The count excludes the header byte, which is why the file-size check below adds one.
        EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), corpo);
        const Bytes arquivo = LerArquivo(cifrado);
        if (formato == Formato::Cabecalho) {
          ASSERT_EQ(int64_t(arquivo.size()), 1 + corpo);
          EXPECT_EQ(arquivo[0], pad);
        } else {
          ASSERT_EQ(int64_t(arquivo.size()), corpo);
        }
        EXPECT_EQ(c.aesDecryptFile(d.data(), cifrado.c_str(), volta.c_str()), s);
        EXPECT_EQ(LerArquivo(volta), dados);
      }
}

// The header form of 70001 bytes needs 15 bytes of padding, so it gives 70016 bytes of body plus
// one header byte.
TEST_P(Arquivos, TheListedExamples) {
  const Cifrador& c = Cif();
  const std::string claro = Caminho("claro"), cifrado = Caminho("cifrado");
  Formatar(Formato::Cabecalho);
  Bloco e = Iniciar(AES_ECB_MODE, AES_ENCRYPT);
  GravarArquivo(claro, Aleatorios(70001, 1));
  EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 70016);
  Bytes f = LerArquivo(cifrado);
  EXPECT_EQ(f.size(), 70017u);
  EXPECT_EQ(f[0], 15);
  Formatar(Formato::Pkcs7);
  e = Iniciar(AES_ECB_MODE, AES_ENCRYPT);
  EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 70016);
  EXPECT_EQ(LerArquivo(cifrado).size(), 70016u);

  // 32 bytes in PKCS7 end in a whole block of sixteen 16s.
  GravarArquivo(claro, Aleatorios(32, 2));
  // 32 bytes are two whole blocks, so PKCS7 adds a whole third block, giving 48.
  EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 48);
  f = LerArquivo(cifrado);
  ASSERT_EQ(f.size(), 48u);
  Bloco d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
  uint8_t fim[16];
  // In ECB the last ciphertext block decrypts alone and shows the padding.
  ASSERT_EQ(c.aesDecryptBlocks(d.data(), f.data() + 32, 16, fim), 16);
  for (uint8_t x : fim) EXPECT_EQ(x, 16);

  // An empty file: one byte 0 in the header format; none in PKCS7.
  GravarArquivo(claro, {});
  // An empty PKCS7 input reads no runs, so the output file is empty.
  EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 0);
  EXPECT_EQ(LerArquivo(cifrado).size(), 0u);
  Formatar(Formato::Cabecalho);
  e = Iniciar(AES_ECB_MODE, AES_ENCRYPT);
  EXPECT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 0);
  // The header format still writes a pad count of 0.
  EXPECT_EQ(LerArquivo(cifrado), Bytes{0});

  // An empty file cannot be read in the header format, and no output appears.
  d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
  const std::string saida = Caminho("saida");
  // The input is now empty, so no pad-count byte can be read, and the call fails before the output
  // is created.
  EXPECT_EQ(c.aesDecryptFile(d.data(), claro.c_str(), saida.c_str()), AES_ERR_READ_FILE);
  EXPECT_FALSE(Existe(saida));
}

// The 16 bytes after the header byte and the first full run must equal a fresh encryption of that
// plaintext block with the same block, which holds only if both start the chain from the vector.
TEST_P(Arquivos, EachCbcRunStartsFromTheVector) {
  const Cifrador& c = Cif();
  const std::string claro = Caminho("claro"), cifrado = Caminho("cifrado");
  Formatar(Formato::Cabecalho);
  Bloco e = Iniciar(AES_CBC_MODE, AES_ENCRYPT);
  const Bytes dados = Aleatorios(65536 + 32, 3);
  GravarArquivo(claro, dados);
  ASSERT_EQ(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 65536 + 32);
  const Bytes f = LerArquivo(cifrado);
  uint8_t esperado[16];
  ASSERT_EQ(c.aesEncryptBlocks(e.data(), dados.data() + 65536, 16, esperado), 16);
  EXPECT_EQ(0, std::memcmp(f.data() + 1 + 65536, esperado, 16));
}

// For 100 bytes, the header form writes 1 + 112 bytes, whose 113-byte body is odd under PKCS7;
// PKCS7 writes 112 bytes, leaving a 111-byte body under the header format.
TEST_P(Arquivos, AFileReadUnderTheOtherFormatIsRefused) {
  const Cifrador& c = Cif();
  const std::string claro = Caminho("claro"), cifrado = Caminho("cifrado"), volta = Caminho("volta");
  GravarArquivo(claro, Aleatorios(100, 4));
  for (Formato escrito : {Formato::Cabecalho, Formato::Pkcs7}) {
    Formatar(escrito);
    Bloco e = Iniciar(AES_CBC_MODE, AES_ENCRYPT);
    ASSERT_GT(c.aesEncryptFile(e.data(), claro.c_str(), cifrado.c_str()), 0);
    Formatar(escrito == Formato::Pkcs7 ? Formato::Cabecalho : Formato::Pkcs7);
    Bloco d = Iniciar(AES_CBC_MODE, AES_DECRYPT);
    uint8_t buffer[256];
    EXPECT_EQ(c.aesDecryptFile(d.data(), cifrado.c_str(), volta.c_str()), AES_ERR_NOT_MULTIPLE_16);
    EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer, sizeof buffer), AES_ERR_NOT_MULTIPLE_16);
  }
}

TEST_P(Arquivos, BadPaddingNeverReachesOutsideTheRun) {
  const Cifrador& c = Cif();
  const std::string cifrado = Caminho("cifrado"), volta = Caminho("volta");
  Bloco e = Iniciar(AES_ECB_MODE, AES_ENCRYPT);
  // 0x80, 0xFF and 33 all exceed the 32-byte run, so 32 - v falls below zero and the PKCS7 check
  // refuses them rather than cut outside the run.
  for (uint8_t ultimo : {uint8_t(0x80), uint8_t(0xFF), uint8_t(33)}) {
    Bytes bloco(32, 0x41), cifra(32);
    bloco[31] = ultimo;
    ASSERT_EQ(c.aesEncryptBlocks(e.data(), bloco.data(), 32, cifra.data()), 32);
    Formatar(Formato::Pkcs7);
    Bloco d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
    GravarArquivo(cifrado, cifra);
    uint8_t buffer[32];
    EXPECT_EQ(c.aesDecryptFile(d.data(), cifrado.c_str(), volta.c_str()), AES_ERR_PKCS7_PADDING) << int(ultimo);
    EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer, 32), AES_ERR_PKCS7_PADDING) << int(ultimo);
    // The same run behind a header whose pad count is larger than the run.
    Formatar(Formato::Cabecalho);
    d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
    // The same value becomes the pad count, which is larger than the 32 bytes decrypted.
    cifra.insert(cifra.begin(), ultimo);
    GravarArquivo(cifrado, cifra);
    EXPECT_EQ(c.aesDecryptFile(d.data(), cifrado.c_str(), volta.c_str()), AES_ERR_BLOCK_LENGTH) << int(ultimo);
    EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer, 32), AES_ERR_BLOCK_LENGTH) << int(ultimo);
  }
}

TEST_P(Arquivos, WriteAndReadOneBuffer) {
  const Cifrador& c = Cif();
  const std::string cifrado = Caminho("cifrado"), volta = Caminho("volta");
  for (Formato formato : {Formato::Cabecalho, Formato::Pkcs7})
    for (int32_t modo : {AES_ECB_MODE, AES_CBC_MODE})
      for (int32_t n : {0, 1, 16, 100, 65520, 65536}) {
        SCOPED_TRACE(testing::Message() << (formato == Formato::Pkcs7 ? "PKCS7" : "header") << " mode " << modo
                                        << " size " << n);
        Formatar(formato);
        Bloco e = Iniciar(modo, AES_ENCRYPT), d = Iniciar(modo, AES_DECRYPT);
        const Bytes dados = Aleatorios(size_t(n), uint32_t(n));
        Bytes buffer = dados;
        // The caller's buffer is 16 bytes larger, and the 0xEE filler shows which bytes
        // aesEncryptWrite overwrote.
        buffer.resize(dados.size() + 16, 0xEE);  // the padding is written here
        // PKCS7 pads 1 to 16 bytes (n = 16 gives 16); the header form pads 0 to 15 (n = 16 gives
        // 0).
        const int32_t pad = formato == Formato::Pkcs7 ? 16 - n % 16 : (16 - n % 16) % 16;
        EXPECT_EQ(c.aesEncryptWrite(e.data(), buffer.data(), n, cifrado.c_str()), n + pad);
        for (int32_t i = 0; i < pad; ++i) EXPECT_EQ(buffer[size_t(n + i)], formato == Formato::Pkcs7 ? pad : 0);
        const Bytes f = LerArquivo(cifrado);
        EXPECT_EQ(int32_t(f.size()), n + pad + (formato == Formato::Cabecalho));
        if (formato == Formato::Cabecalho) {
          EXPECT_EQ(f[0], pad);
        }
        Bytes lido(65552, 0);
        const int32_t r = c.aesReadDecrypt(d.data(), cifrado.c_str(), lido.data(), int32_t(lido.size()));
        // Only PKCS7 at 65536 goes over: its 65552-byte body is refused by aesReadDecrypt, while
        // aesDecryptFile reads it as one joined last run.
        if (n + pad > 65536) {
          EXPECT_EQ(r, AES_ERR_BUFFER_64K);
        } else {
          ASSERT_EQ(r, n);
          EXPECT_TRUE(std::equal(dados.begin(), dados.end(), lido.begin()));
        }
        // The whole-file reader takes every such file.
        EXPECT_EQ(c.aesDecryptFile(d.data(), cifrado.c_str(), volta.c_str()), n);
        EXPECT_EQ(LerArquivo(volta), dados);
      }
}

TEST_P(Arquivos, ReadDecryptBufferLimits) {
  const Cifrador& c = Cif();
  const std::string cifrado = Caminho("cifrado");
  Formatar(Formato::Pkcs7);
  Bloco e = Iniciar(AES_ECB_MODE, AES_ENCRYPT), d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
  // Holds 32 data bytes plus room for the 16 padding bytes that are written into it.
  Bytes dados = Aleatorios(32 + 16, 5);
  ASSERT_EQ(c.aesEncryptWrite(e.data(), dados.data(), 32, cifrado.c_str()), 48);
  Bytes buffer(64, 0xAA);
  // 32 and 47 are below the 48-byte body, and -1 and INT32_MIN are negative; every one is refused
  // before the buffer is written, as the loop below checks.
  for (int32_t tamanho : {32, 47, -1, INT32_MIN}) {
    EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer.data(), tamanho), AES_ERR_BUFFER_SMALL) << tamanho;
    for (uint8_t x : buffer) ASSERT_EQ(x, 0xAA);
  }
  EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer.data(), 48), 32);
  // A multiple of 16, but over the 65536 limit.
  GravarArquivo(cifrado, Bytes(65552));
  EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer.data(), 64), AES_ERR_BUFFER_64K);
  GravarArquivo(cifrado, {});
  // An empty PKCS7 file has a 0-byte body, which passes every check even with BufLen 0.
  EXPECT_EQ(c.aesReadDecrypt(d.data(), cifrado.c_str(), buffer.data(), 0), 0);
}

TEST_P(Arquivos, Refusals) {
  const Cifrador& c = Cif();
  Formatar(Formato::Cabecalho);
  const std::string claro = Caminho("claro"), saida = Caminho("saida");
  const std::string ausente = Caminho("ausente"), semPasta = Caminho("nao-ha/saida");
  GravarArquivo(claro, Aleatorios(40, 6));
  Bloco e = Iniciar(AES_CBC_MODE, AES_ENCRYPT), d = Iniciar(AES_CBC_MODE, AES_DECRYPT);
  // Flipping one bit of a sealed block must be detected as damage.
  Bloco zero{}, danificado = e;
  danificado[7] ^= 1;
  uint8_t dados[64] = {}, buffer[64];
  const char* cl = claro.c_str();
  const char* sa = saida.c_str();
  struct Caso {
    const char* nome;
    int32_t resultado, esperado;
  };
  // Every call runs in order while the array is built and is checked afterwards. With an unsealed
  // block the block is tested before the input is opened. The 40-byte input leaves a 39-byte body
  // in the header format. Decryption creates its output before the first run, so a missing folder
  // is reported before the odd body.
  const Caso casos[] = {
      {"encrypt, not sealed", c.aesEncryptFile(zero.data(), ausente.c_str(), sa), AES_ERR_NOT_INITIALIZED},
      {"encrypt, damaged", c.aesEncryptFile(danificado.data(), cl, sa), AES_ERR_CORRUPTED},
      {"encrypt, no input", c.aesEncryptFile(e.data(), ausente.c_str(), sa), AES_ERR_OPEN_FILE},
      {"encrypt, no output", c.aesEncryptFile(e.data(), cl, semPasta.c_str()), AES_ERR_CREATE_FILE},
      {"encrypt, decryption block", c.aesEncryptFile(d.data(), cl, sa), AES_ERR_CIPHER_STATE},
      {"decrypt, not sealed", c.aesDecryptFile(zero.data(), cl, sa), AES_ERR_NOT_INITIALIZED},
      {"decrypt, no input", c.aesDecryptFile(d.data(), ausente.c_str(), sa), AES_ERR_OPEN_FILE},
      {"decrypt, no output", c.aesDecryptFile(d.data(), cl, semPasta.c_str()), AES_ERR_CREATE_FILE},
      {"decrypt, odd body", c.aesDecryptFile(d.data(), cl, sa), AES_ERR_NOT_MULTIPLE_16},
      {"write, damaged", c.aesEncryptWrite(danificado.data(), dados, 16, sa), AES_ERR_CORRUPTED},
      {"write, over 64K", c.aesEncryptWrite(e.data(), dados, 65537, sa), AES_ERR_BUFFER_64K},
      {"write, negative", c.aesEncryptWrite(e.data(), dados, -1, sa), AES_ERR_BLOCK_LENGTH},
      {"write, no output", c.aesEncryptWrite(e.data(), dados, 16, semPasta.c_str()), AES_ERR_CREATE_FILE},
      {"read, not sealed", c.aesReadDecrypt(zero.data(), cl, buffer, 64), AES_ERR_NOT_INITIALIZED},
      {"read, no input", c.aesReadDecrypt(d.data(), ausente.c_str(), buffer, 64), AES_ERR_OPEN_FILE},
      {"read, odd body", c.aesReadDecrypt(d.data(), cl, buffer, 64), AES_ERR_NOT_MULTIPLE_16},
  };
  for (const Caso& caso : casos) EXPECT_EQ(caso.resultado, caso.esperado) << caso.nome;
  // None of the failing calls created a file at the missing input's path.
  EXPECT_FALSE(Existe(ausente));
}

// Results are 32-bit counts: a file too large for them is refused before any output.
TEST_P(Arquivos, FilesBeyondTheCountsAreRefused) {
  const Cifrador& c = Cif();
  const std::string grande = Caminho("grande"), saida = Caminho("saida");
  GravarArquivo(grande, {});
  // 2^31 + 32 exceeds 0x7FFFFFFF - 16, so both calls refuse it from the size alone.
  std::filesystem::resize_file(grande, (uint64_t(1) << 31) + 32);  // sparse: costs no disk
  for (Formato formato : {Formato::Cabecalho, Formato::Pkcs7}) {
    Formatar(formato);
    Bloco e = Iniciar(AES_ECB_MODE, AES_ENCRYPT), d = Iniciar(AES_ECB_MODE, AES_DECRYPT);
    EXPECT_EQ(c.aesEncryptFile(e.data(), grande.c_str(), saida.c_str()), AES_ERR_BLOCK_LENGTH);
    EXPECT_EQ(c.aesDecryptFile(d.data(), grande.c_str(), saida.c_str()), AES_ERR_BLOCK_LENGTH);
    EXPECT_FALSE(Existe(saida));
  }
}

// Each instance is named after its path.
INSTANTIATE_TEST_SUITE_P(, Arquivos, testing::Values(Caminho::Acelerado, Caminho::Tabelas),
                         [](const auto& i) { return NomeCaminho(i.param); });

}  // namespace
