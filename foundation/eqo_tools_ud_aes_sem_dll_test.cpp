// This program's own folder holds no encryption library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/chave_tellur.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/teste_log.h"
#include "foundation/win/registry.h"

namespace {
const std::wstring PASTA_FALSO = TY_PASTA_TESTES L"\\cifrador_falso\\";
// A library of the same name that lacks aesSha256File while still offering the other exports
// BibliotecaSemUmaExportacao checks.
const std::wstring PASTA_INCOMPLETO = TY_PASTA_TESTES L"\\cifrador_incompleto\\";
// The text the bridge wraps when aesAttach is still null: cipher gives "ERRO=8 [...]", decipher
// "ERRO=4 [...]".
const std::wstring NAO_LIGADO = L"Entry point aesAttach of the encryption library is not bound";
}  // namespace

// The library is planted in the current folder and at the front of PATH. The load must still fail,
// aesAttach must stay null and the module must never be mapped, which proves the loader looks only
// in the program's own folder.
TEST(SemCifrador, NaoCarregaDaPastaAtualNemDoPath) {
  // A library of that name planted in the current folder and on PATH.
  ASSERT_TRUE(SetCurrentDirectoryW(PASTA_FALSO.c_str()));
  // 32767 wide characters is the largest an environment variable can be, so the old PATH fits
  // whole.
  wchar_t path[32767];
  GetEnvironmentVariableW(L"PATH", path, 32767);
  SetEnvironmentVariableW(L"PATH", (PASTA_FALSO + L";" + path).c_str());
  std::wstring mensagem = L"antes";
  EXPECT_FALSE(Carregar_Cifrador32_DLL_uD_AES(mensagem));
  EXPECT_EQ(mensagem, L"");
  EXPECT_EQ(Eqo_tools_ud_aes::aesAttach, nullptr);
  EXPECT_EQ(GetModuleHandleW(Eqo_tools_ud_aes::NOME_DLL), nullptr);
}

// Relies on the earlier failed load leaving every entry point null. The string calls report the
// unbound aesAttach, and the key form is just the Base64 of that same error text.
TEST(SemCifrador, ChamadasSemLigacaoDaoOTextoDeErro) {
  EXPECT_EQ(Criptografar_String_Tellur_uD_AES(L"abc"), L"ERRO=8 [" + NAO_LIGADO + L"]");
  EXPECT_EQ(DesCriptografar_String_Tellur_uD_AES(L"abc"), L"ERRO=4 [" + NAO_LIGADO + L"]");
  EXPECT_EQ(Criptografar_Chave_Tellur_uD_AES(L"abc"), String_to_Base64_uD_AES(L"ERRO=8 [" + NAO_LIGADO + L"]"));
  EXPECT_FALSE(InitAES_uD_AES());
  EXPECT_FALSE(Eqo_tools_ud_aes::Carregar_Da_Pasta(TY_PASTA_TESTES L"\\nao_existe\\"));
}

// GravarChaveTELLUR stores each name under its cipher, which here would be the encoded error text.
// The write must therefore be refused and logged as an error, leaving the key without values. The
// per-process key name keeps parallel runs apart.
TEST(SemCifrador, ChaveDoProdutoNaoGravaOTextoDeErro) {
  // Every name would be stored under the encoded error text: nothing is written.
  LogIsolado iso;
  chave_tellur_detalhe::CHAVE_PRODUTO = L"SOFTWARE\\TellurYvoTestes\\SemCifrador" + std::to_wstring(GetCurrentProcessId());
  GravarChaveTELLUR(L"EH_KO_U", L"TRUE", true);
  RegKey k;
  DWORD valores = 0;
  // If the key was never created, opening fails and valores stays 0, which also passes.
  if (win::open_key(HKEY_LOCAL_MACHINE, chave_tellur_detalhe::CHAVE_PRODUTO, KEY_READ, k) == ERROR_SUCCESS)
    RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valores, nullptr, nullptr,
                     nullptr, nullptr);
  k.reset();
  EXPECT_EQ(valores, 0u);
  EXPECT_NE(iso.erros().find("**ERRO** Erro em GravarChaveTELLUR(EH_KO_U,TRUE) WINDOWS7="), std::string::npos);
  EXPECT_EQ(iso.log().find("Gravada chave["), std::string::npos);
  EXPECT_EQ(LerChaveTELLUR2(L"EH_KO_U", L"pad"), L"pad");
  win::delete_tree(HKEY_LOCAL_MACHINE, chave_tellur_detalhe::CHAVE_PRODUTO);
}

// Binding goes on past a missing export: the load is false, the missing entry stays null, and
// exports on either side of it are bound.
TEST(SemCifrador, BibliotecaSemUmaExportacao) {
  EXPECT_FALSE(Eqo_tools_ud_aes::Carregar_Da_Pasta(PASTA_INCOMPLETO));
  EXPECT_EQ(Eqo_tools_ud_aes::aesSha256File, nullptr);
  EXPECT_NE(Eqo_tools_ud_aes::aesAttach, nullptr);
  EXPECT_NE(Eqo_tools_ud_aes::aesSha256Data, nullptr);
  EXPECT_NE(Eqo_tools_ud_aes::aesSleep, nullptr);
}

namespace {
std::vector<std::string> procurados;
// Records every name asked for and refuses aesByteToHex alone, so the test can see whether the
// loader keeps asking after a miss.
void* Procurar_Menos_ByteToHex(void* dll, const char* nome) {
  procurados.push_back(nome);
  if (std::string(nome) == "aesByteToHex") return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(dll), nome));
}
}  // namespace

// Every export is looked up, in this order, also after one was not found.
TEST(SemCifrador, OrdemDaLigacao) {
  // Saved and restored so that later tests bind through the system's look-up again.
  auto* const sistema = Eqo_tools_ud_aes::Procurar_Exportacao;
  Eqo_tools_ud_aes::Procurar_Exportacao = &Procurar_Menos_ByteToHex;
  procurados.clear();
  // Cleared first, so a non-null value afterwards proves it was bound on this pass and not left
  // from an earlier test.
  Eqo_tools_ud_aes::aesXorBits = nullptr;
  EXPECT_FALSE(Eqo_tools_ud_aes::Carregar_Da_Pasta(PASTA_FALSO));
  Eqo_tools_ud_aes::Procurar_Exportacao = sistema;
  const std::vector<std::string> ordem = {
      "aesAttach",    "aesByteToHex",  "aesDecryptBlocks", "aesDecryptFile",   "aesEncryptBlocks", "aesEncryptFile",
      "aesErrorText", "aesGetInteger", "aesHexToByte",     "aesInitAES",       "aesMakeRandom",    "aesMakeUserKey",
      "aesPadBuffer", "aesSleep",      "aesVerifyControl", "aesXorBits",       "aesEncryptWrite",  "aesReadDecrypt",
      "aesSha256",    "aesSha256Data", "aesSha256File"};
  EXPECT_EQ(procurados, ordem);
  EXPECT_EQ(Eqo_tools_ud_aes::aesByteToHex, nullptr);
  EXPECT_NE(Eqo_tools_ud_aes::aesXorBits, nullptr);
  EXPECT_NE(Eqo_tools_ud_aes::aesSha256File, nullptr);
}

TEST(SemCifrador, TabelaDeFalhas) {
  ASSERT_TRUE(Eqo_tools_ud_aes::Carregar_Da_Pasta(PASTA_FALSO));
  struct Caso {
    const char* falha;
    const wchar_t *cifrar, *decifrar;
    bool autoteste;
  };
  const Caso casos[] = {
      {"aesAttach", L"ERRO 1", L"ERRO 1", false},
      {"aesInitAES", L"ERRO 3", L"ERRO 2", true},
      {"aesEncryptBlocks", L"ERRO=6", L"", true},
      {"aesDecryptBlocks", L"", L"ERRO 3", true},
      {"aesMakeUserKey", L"", L"", false},
      {"aesByteToHex", L"", L"", false},
  };
  for (const Caso& c : casos) {
    // Each row overwrites the variable, so only one export fails at a time.
    SetEnvironmentVariableA("CIFRADOR_FALSO_FALHA", c.falha);
    EXPECT_EQ(Criptografar_String_Tellur_uD_AES(L"texto"), c.cifrar) << c.falha;
    // Sixteen characters make one whole block, so the decipher gets past the length check, which
    // gives "ERRO 3" for other lengths, and reaches the library.
    EXPECT_EQ(DesCriptografar_String_Tellur_uD_AES(std::wstring(16, L'x')), c.decifrar) << c.falha;
    EXPECT_EQ(InitAES_uD_AES(), c.autoteste) << c.falha;
  }
}
