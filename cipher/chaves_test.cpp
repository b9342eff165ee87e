// SHA-256 of texts, buffers and files, and keys from pass phrases.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "teste_ligacao.h"

using namespace teste;

namespace {

// Digest of a byte buffer as lowercase hex, requiring the result 32.
std::string Sha(const Bytes& b) {
  uint8_t h[32];
  EXPECT_EQ(Cif().aesSha256Data(b.data(), int32_t(b.size()), h), 32);
  return ParaHex(h, 32);
}

class Hash : public testing::TestWithParam<Caminho> {
protected:
  void SetUp() override { Escolher(GetParam()); }
};

// Lengths around the padding limit: at 55 bytes the 0x80 byte and the 8-byte length still fit in
// one 64-byte block, while 56 needs a second block. 63, 64 and 65 sit around a full block.
TEST_P(Hash, BlockBoundaries) {
  const struct {
    size_t n;
    const char* md;
  } casos[] = {
      {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
  };
  for (const auto& caso : casos) EXPECT_EQ(Sha(Bytes(caso.n, 'a')), caso.md) << caso.n;
  uint8_t h[32];
  ASSERT_EQ(Cif().aesSha256("abc", h), 32);
  EXPECT_EQ(ParaHex(h, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This 56-byte text needs a second block just for its length.
  ASSERT_EQ(Cif().aesSha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", h), 32);
  EXPECT_EQ(ParaHex(h, 32), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_P(Hash, TextBufferAndFileAgree) {
  PastaTemporaria pasta;
  const std::string arquivo = pasta.Caminho("dados");
  std::mt19937 g(7);
  // 8191, 8192 and 8193 sit around aesSha256File's 8192-byte read buffer: a short last chunk, an
  // exact multiple, and one byte over.
  for (size_t n : {0u, 1u, 63u, 64u, 8191u, 8192u, 8193u, 100000u}) {
    Bytes b(n);
    // Bytes range from 1 to 255.
    for (auto& x : b) x = uint8_t(1 + g() % 255);  // no NUL, so the text is the same bytes
    GravarArquivo(arquivo, b);
    uint8_t porArquivo[32];
    ASSERT_EQ(Cif().aesSha256File(arquivo.c_str(), porArquivo), 32);
    EXPECT_EQ(ParaHex(porArquivo, 32), Sha(b)) << n;
    std::string texto(b.begin(), b.end());
    uint8_t porTexto[32];
    ASSERT_EQ(Cif().aesSha256(texto.c_str(), porTexto), 32);
    EXPECT_EQ(ParaHex(porTexto, 32), Sha(b)) << n;
  }
  uint8_t h[32];
  // The error paths below must leave all 32 bytes at 0xAA.
  std::memset(h, 0xAA, 32);
  EXPECT_EQ(Cif().aesSha256File(pasta.Caminho("ausente").c_str(), h), AES_ERR_OPEN_FILE);
  // h is passed as both input and output, but the length -1 is refused before either is used.
  EXPECT_EQ(Cif().aesSha256Data(h, -1, h), AES_ERR_BLOCK_LENGTH);
  for (uint8_t x : h) EXPECT_EQ(x, 0xAA);
}

// Past 512 MiB the bit count carries into its high word. The file is sparse.
TEST_P(Hash, BitCountCarriesPast512MiB) {
  PastaTemporaria pasta;
  const std::string arquivo = pasta.Caminho("zeros");
  GravarArquivo(arquivo, {});
  // resize_file extends the file with zeros. 2^29 + 100 bytes are 2^32 + 800 bits, so the bit
  // count no longer fits in 32 bits.
  std::filesystem::resize_file(arquivo, (uint64_t(1) << 29) + 100);
  uint8_t h[32];
  ASSERT_EQ(Cif().aesSha256File(arquivo.c_str(), h), 32);
  EXPECT_EQ(ParaHex(h, 32), "b5e920a66e366cc320737a98fb79ccb913ae38f4cf0c03b27595cf492a695503");
}

INSTANTIATE_TEST_SUITE_P(, Hash, testing::Values(Caminho::Acelerado, Caminho::Tabelas),
                         [](const auto& i) { return NomeCaminho(i.param); });

TEST(HashCaminhos, BothPathsGiveTheSameDigests) {
  if (!ProcessadorTemSha()) GTEST_SKIP() << "no SHA instructions on this processor";
  std::mt19937 g(8);
  Bytes b(5000);
  for (auto& x : b) x = uint8_t(g());
  // The step 1 + n/3 gives 0, 1, 2, 3, 4, 6, 9, 13, and so on up to 5000, so short and long
  // lengths are covered in few runs.
  for (size_t n = 0; n <= b.size(); n += 1 + n / 3) {
    Bytes parte(b.begin(), b.begin() + std::ptrdiff_t(n));
    Escolher(Caminho::Acelerado);
    const std::string a = Sha(parte);
    Escolher(Caminho::Tabelas);
    EXPECT_EQ(Sha(parte), a) << n;
  }
}

std::string Chave(const char* frase, int32_t metodo, int32_t esperado = 32) {
  uint8_t k[32];
  // Filled with 0xAA so that an untouched key reads as 64 'a' hex digits, the intacta of the next
  // test.
  std::memset(k, 0xAA, 32);
  EXPECT_EQ(Cif().aesMakeUserKey(frase, k, metodo), esperado) << frase;
  return ParaHex(k, 32);
}

TEST(Chaves, RefusedPhrasesAndMethods) {
  const std::string intacta(64, 'a');
  // "1234567" has 7 characters, so it is refused as a phrase before the invalid method 5 is looked
  // at.
  EXPECT_EQ(Chave("1234567", 5, AES_ERR_PASS_PHRASE), intacta);
  EXPECT_EQ(Chave("", AES_SHA256_METHOD, AES_ERR_PASS_PHRASE), intacta);
  EXPECT_EQ(Chave("12345678", 2, AES_ERR_KEY_METHOD), intacta);
  EXPECT_EQ(Chave("12345678", -1, AES_ERR_KEY_METHOD), intacta);
  // '-' and the byte 0xe9 are both outside the 64-symbol alphabet.
  EXPECT_EQ(Chave("abc-defgh", AES_NIBBLE_METHOD, AES_ERR_NIBBLE_DIGIT), intacta);
  EXPECT_EQ(Chave("abcdefgh\xe9", AES_NIBBLE_METHOD, AES_ERR_NIBBLE_DIGIT), intacta);
}

TEST(Chaves, Sha256MethodIsTheDigestOfThePhrase) {
  // The SHA-256 method accepts any bytes, including the ones the nibble alphabet refuses.
  const char* frase = "uma frase longa o bastante, com - e \xe9 e tudo mais que couber nela";
  uint8_t h[32];
  Cif().aesSha256(frase, h);
  EXPECT_EQ(Chave(frase, AES_SHA256_METHOD), ParaHex(h, 32));
  EXPECT_NE(Chave("12345678", AES_SHA256_METHOD), Chave("12345679", AES_SHA256_METHOD));
}

TEST(Chaves, NibbleMethod) {
  // The first three bytes a2 c4 ad come from the group "Senh", as traced in aesNibbleGroupToBytes.
  EXPECT_EQ(Chave("Senha_de teste 42", AES_NIBBLE_METHOD),
            "a2c4adf89da2dfa3dba3fd7b48a3c593fa9efcdea2dea1ff724ba1ad90fba3fd");
  // Only the first 43 expanded characters count.
  const std::string longa = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq";
  ASSERT_EQ(longa.size(), 43u);
  // Method 0 is the nibble method. Characters past the 43rd are never read, even invalid ones.
  EXPECT_EQ(Chave(longa.c_str(), 0), Chave((longa + "xyz-!").c_str(), 0));
  EXPECT_EQ(Chave("abcdefgh", 0), Chave("abcdefghabcdefghabcdefghabcdefghabcdefghabc", 0));
  // The '-' falls at index 43, beyond the expanded text, so it raises no NIBBLE_DIGIT.
  EXPECT_EQ(Chave((longa + "-").c_str(), 0, 32), Chave(longa.c_str(), 0));
  // "A" to "B" changes the first symbol's low bits, in byte 0 only.
  std::string b = longa;
  // A is 0 and B is 1, so only the low two bits of v0 change. v0>>2 and v0>>4 are 0 for both
  // letters, so bytes 1 and 2 stay the same.
  b[0] = 'B';
  const Bytes ka = DeHex(Chave(longa.c_str(), 0)), kb = DeHex(Chave(b.c_str(), 0));
  EXPECT_NE(ka[0], kb[0]);
  EXPECT_TRUE(std::equal(ka.begin() + 1, ka.end(), kb.begin() + 1));
}

}  // namespace
