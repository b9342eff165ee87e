/*
 * Checks the cipher bridge against a library that Ligar_Cifrador binds before each Cifra test. It
 * checks that every export is bound and that the stored key form matches answers from an
 * independent tool. It checks that the cipher and Base64 sizes follow the 16-byte blocks and the
 * 76-character lines, and that texts survive the round trip through the ANSI code page. The Base64
 * and MD5 tests need no library. They check line breaks, decoding into a file that is replaced,
 * and the hash refusing a file held open for writing or no longer there.
 */
#include "foundation/eqo_tools_ud_aes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/teste_cifrador.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
// Binds the library before every test of the fixture, so each one starts with all entry points
// set.
class Cifra : public ::testing::Test {
protected:
  void SetUp() override { Ligar_Cifrador(); }
};

std::wstring Repetido(size_t n, wchar_t c = L'x') { return std::wstring(n, c); }

std::string Ler_Arquivo(const std::wstring& caminho) { return LogIsolado::Ler(caminho); }
// Binary mode writes the bytes unchanged, with no CR put before an LF, and an existing file is
// truncated first.
void Escrever_Arquivo(const std::wstring& caminho, const std::string& bytes) {
  std::ofstream f(caminho.c_str(), std::ios::binary);
  f << bytes;
}
}  // namespace

// Expanding CIFRADOR_EXPORTS yields one pointer per export, so the count of 21 ties the list macro
// to what the loader binds.
TEST_F(Cifra, LigaTodasAsExportacoes) {
  namespace E = Eqo_tools_ud_aes;
  const void* todas[] = {
#define AES_LIGADO(nome, parametros) reinterpret_cast<void*>(E::nome),
      CIFRADOR_EXPORTS(AES_LIGADO)
#undef AES_LIGADO
  };
  EXPECT_EQ(std::size(todas), 21u);
  for (const void* p : todas) EXPECT_NE(p, nullptr);
  EXPECT_TRUE(InitAES_uD_AES());
}

// Known answers from an independent tool, over the ANSI bytes of the text:
//   printf %s 'EH_KO_U' | openssl enc -aes-256-ecb
//     -K 7072757765766935373167686b3732626d6434666f38323635717a7465796436 | base64 -w76
// as one command line (the hex is the default string key; openssl pads with
// PKCS#7), with the 76-character lines joined by CR LF.
TEST_F(Cifra, RespostasConhecidas) {
  // PKCS#7 always pads, so the empty text still gives one 16-byte block, or 24 Base64 characters.
  // The 20-character name gives 32 bytes, or 44 characters. The path gives 64 bytes, or 88
  // characters, so a CR LF comes after the first 76.
  const std::pair<const wchar_t*, const wchar_t*> casos[] = {
      {L"EH_KO_U", L"490r2vu0cmsRMdz9CKX2lQ=="},
      {L"TRUE", L"XSL/UcLmUaKvhCzwoKTNhg=="},
      {L"", L"lQ2u5jWtftX0bcKIqtV6Zg=="},
      {L"TELLURYVO_ID_MICRO_U", L"ebbrzwnI64sw+cBAap8IDiChowYMk2DIylGEnnWA+H4="},
      {L"C:\\USERS\\PUBLIC\\DOWNLOADS\\SETUP TELLURYVO\\PACOTE 2026\\",
       L"ptylzeIvD6FeT2fVED7uOeTBgpf0qU0cgyRafIou4AvdnJllPXJGbFkk98UrebTn8HYsc6dBso1f\r\n922eQe8vOQ=="},
  };
  for (auto [claro, guardado] : casos) {
    EXPECT_EQ(Criptografar_Chave_Tellur_uD_AES(claro), guardado);
    EXPECT_EQ(DesCriptografar_Chave_Tellur_uD_AES(guardado), claro);
  }
}

// Worked rows: n=48 gives 64 bytes = 57+7, so 76 characters, CR LF and 12 more make 90. n=112
// gives 128 bytes = 57+57+14, so two lines of 76, each with CR LF, plus 20 make 176. n=96 gives
// 112 bytes and is expected to end in CR LF.
TEST_F(Cifra, TamanhosDaCifraEDaFormaBase64) {
  struct Caso {
    size_t n, cifra, base64;
    bool quebra_dentro, quebra_no_fim;
  };
  const Caso casos[] = {
      {0, 16, 24, false, false},   {1, 16, 24, false, false},  {15, 16, 24, false, false},
      {16, 32, 44, false, false},  {47, 48, 64, false, false}, {48, 64, 90, true, false},
      {96, 112, 156, true, true},  {111, 112, 156, true, true}, {112, 128, 176, true, false},
  };
  for (const Caso& c : casos) {
    const std::wstring texto = Repetido(c.n);
    const std::wstring cifra = Criptografar_String_Tellur_uD_AES(texto);
    // Measured in ANSI bytes, because the cipher bytes travel as a text through the code page, one
    // character per byte.
    EXPECT_EQ(Para_Ansi(cifra).size(), c.cifra) << c.n;
    const std::wstring b64 = Criptografar_Chave_Tellur_uD_AES(texto);
    EXPECT_EQ(b64.size(), c.base64) << c.n;
    const size_t crlf = b64.find(L"\r\n");
    // "Inside" means a CR LF with more text after it; a break that only closes the text counts as
    // quebra_no_fim.
    EXPECT_EQ(crlf != std::wstring::npos && crlf + 2 < b64.size(), c.quebra_dentro) << c.n;
    EXPECT_EQ(b64.size() >= 2 && b64.substr(b64.size() - 2) == L"\r\n", c.quebra_no_fim) << c.n;
    if (c.quebra_dentro) {
      // The first line holds 76 characters, the Base64 of 57 input bytes.
      EXPECT_EQ(crlf, 76u) << c.n;
    }
    EXPECT_EQ(DesCriptografar_Chave_Tellur_uD_AES(b64), texto) << c.n;
  }
}

TEST_F(Cifra, IdaEVoltaPelaPaginaAnsi) {
  // Every character of the ANSI code page, also as cipher bytes: the text
  // that carries them must give the same bytes back.
  std::string todos;
  for (int b = 1; b < 256; ++b) todos += static_cast<char>(b);
  const std::wstring pagina = Texto_De_Ansi(todos);
  // Guards the premise of the test: each byte from 1 to 255 must map to a character and back to
  // the same byte.
  ASSERT_EQ(Para_Ansi(pagina), todos);
  const std::wstring textos[] = {
      L"",
      L"S\u00E3o Paulo-1 \u00C7\u00C3\u00D5 a\u00E7\u00E3o",
      pagina,
      Repetido(48, L'\u00E9'),
      Repetido(5701, L'z'),
      std::wstring(L"com\0nul", 7),
  };
  for (const std::wstring& t : textos) {
    EXPECT_EQ(DesCriptografar_Chave_Tellur_uD_AES(Criptografar_Chave_Tellur_uD_AES(t)), t);
    EXPECT_EQ(DesCriptografar_String_Tellur_uD_AES(Criptografar_String_Tellur_uD_AES(t)), t);
  }
  // What the code page cannot hold becomes its default character.
  EXPECT_EQ(DesCriptografar_Chave_Tellur_uD_AES(Criptografar_Chave_Tellur_uD_AES(L"a\u4E2Db")), L"a?b");
}

// An empty input gives an empty result. Lengths that are not a multiple of 16 give "ERRO 3", and
// so does a text that is not Base64.
TEST_F(Cifra, DecifrarEntradaInvalida) {
  EXPECT_EQ(DesCriptografar_String_Tellur_uD_AES(L""), L"");
  for (size_t n : {1u, 15u, 17u, 33u}) EXPECT_EQ(DesCriptografar_String_Tellur_uD_AES(Repetido(n)), L"ERRO 3") << n;
  EXPECT_EQ(DesCriptografar_Chave_Tellur_uD_AES(L"isto nao e base64"), L"ERRO 3");
}

// 57 input bytes make exactly one 76-character line plus CR LF, 78 in all. A 58th byte starts a
// new line of one group, padded with two '='.
TEST(Base64Texto, FormaEscritaELida) {
  const std::wstring b57 = String_to_Base64_uD_AES(Repetido(57, L'a'));
  EXPECT_EQ(b57.size(), 78u);
  EXPECT_EQ(b57.substr(76), L"\r\n");
  const std::wstring b58 = String_to_Base64_uD_AES(Repetido(58, L'a'));
  EXPECT_EQ(b58.substr(0, 78), b57);
  EXPECT_EQ(b58.substr(78), L"YQ==");
  EXPECT_EQ(String_to_Base64_uD_AES(L""), L"");
  EXPECT_EQ(String_to_Base64_uD_AES(L"\u00E7"), L"5w==");  // the ANSI byte, not UTF-8

  const std::wstring longo = Repetido(200, L'\u00E3');
  std::wstring sem_quebras = String_to_Base64_uD_AES(longo);
  // Base64_to_String_uD_AES skips characters outside the alphabet, so the form with its breaks
  // removed must decode to the same text.
  std::erase(sem_quebras, L'\r');
  std::erase(sem_quebras, L'\n');
  EXPECT_EQ(Base64_to_String_uD_AES(String_to_Base64_uD_AES(longo)), longo);
  EXPECT_EQ(Base64_to_String_uD_AES(sem_quebras), longo);
}

TEST(Base64Arquivo, GravaSubstituiEFalha) {
  const std::wstring pasta = LogIsolado::Pasta_Temporaria_Unica(L"b64");
  const std::wstring arquivo = pasta + L"pacote.zip";
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
  // Longer than the 70000 decoded bytes, so any leftover tail would show if the file were not
  // replaced.
  Escrever_Arquivo(arquivo, std::string(100000, 'v'));  // replaced, not appended to
  // The leading CR LF lies outside the alphabet and must be skipped, not break the decoding.
  EXPECT_TRUE(Base64_to_File(Texto_De_Ansi(std::string("\r\n")) + String_to_Base64_uD_AES(Texto_De_Ansi(bytes)),
                             arquivo));
  EXPECT_EQ(Ler_Arquivo(arquivo), bytes);
  EXPECT_TRUE(Base64_to_File(L"", arquivo));
  EXPECT_EQ(Ler_Arquivo(arquivo), "");
  // The folder does not exist, so the file cannot be created and the call is false.
  EXPECT_FALSE(Base64_to_File(L"Zm9v", pasta + L"falta\\pacote.zip"));
  DeleteFileW(arquivo.c_str());
  RemoveDirectoryW(pasta.c_str());
}

TEST(Md5, ArquivosConhecidosEFalhas) {
  const std::wstring pasta = LogIsolado::Pasta_Temporaria_Unica(L"md5");
  const std::wstring arquivo = pasta + L"a.bin";
  const std::pair<std::string, const wchar_t*> casos[] = {
      {"", L"D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
      {std::string(200000, 'a'), L"561B1994F6BAACD6E5EAF4BAAA12849F"},  // python3 hashlib.md5
  };
  for (const auto& [conteudo, md5] : casos) {
    Escrever_Arquivo(arquivo, conteudo);
    EXPECT_EQ(MD5_checksum(arquivo), md5);
  }
  {
    // Another process writing the file: the hash refuses rather than read it.
    KernelHandle escritor(CreateFileW(arquivo.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(escritor);
    EXPECT_THROW(MD5_checksum(arquivo), Falha);
  }
  DeleteFileW(arquivo.c_str());
  // After deletion the file is missing, which also throws Falha rather than giving a digest.
  EXPECT_THROW(MD5_checksum(arquivo), Falha);
  RemoveDirectoryW(pasta.c_str());
}
