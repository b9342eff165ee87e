/*
 * Tests the marker reader against synthetic files written into a fresh temporary folder, and
 * against this test program's own executable. The fixture points DIR_ALLUSERS_EQO_U at that folder
 * so that copies land there, captures the log through LogIsolado, and removes the written files
 * and the folder afterwards. The fillers contain zero bytes but no digits, so every digit a scan
 * can take comes from the marker placed among them.
 */
#include "foundation/versao_exe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <vector>

#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
// The marker word is put together at run time, so that this program's own
// data holds no second marker besides the installer's.
const std::string PALAVRA = std::string("VERAPP") + "EQO";
// Has the same layout as the installer's marker: 14 digits, 12 characters of weekday, day and
// month, then the word.
const std::string MARCA = "20210527114900 qui 27 mai " + PALAVRA + " TELLUR";

std::string Em_16_Bits(const std::string& s) {
  std::string r;
  // Each byte is followed by a zero byte, as in 16-bit little-endian text made of ASCII
  // characters.
  for (char c : s) (r += c) += '\0';
  return r;
}

// Filler without digits, zero bytes included.
std::string Enchimento(size_t n) {
  std::string r;
  // Every seventh byte, starting with the first, is zero; the others cycle through the lowercase
  // letters.
  for (size_t i = 0; i < n; ++i) r += i % 7 == 0 ? '\0' : static_cast<char>('a' + i % 26);
  return r;
}

size_t Ocorrencias(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  // The search restarts one past each hit, so overlapping occurrences are counted too.
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

class Versao : public ::testing::Test {
protected:
  void SetUp() override {
    pasta_ = LogIsolado::Pasta_Temporaria_Unica(L"ver");
    salvo_eqo_ = DIR_ALLUSERS_EQO_U;
    // Saved and replaced here and restored in TearDown, so that a copy made with copiar lands in
    // the test folder.
    DIR_ALLUSERS_EQO_U = pasta_;
  }
  void TearDown() override {
    DIR_ALLUSERS_EQO_U = salvo_eqo_;
    // Only the files Escrever made are deleted, so RemoveDirectoryW succeeds only if nothing else
    // was left in the folder.
    for (const std::wstring& a : arquivos_) DeleteFileW(a.c_str());
    RemoveDirectoryW(pasta_.c_str());
  }
  std::wstring Escrever(const std::string& conteudo) {
    // Names follow the count of files written so far: exe0.exe, exe1.exe, and so on.
    const std::wstring caminho = pasta_ + L"exe" + std::to_wstring(arquivos_.size()) + L".exe";
    std::ofstream(caminho.c_str(), std::ios::binary) << conteudo;
    arquivos_.push_back(caminho);
    return caminho;
  }
  // The reader logs the path in upper case, so expected log lines use this form.
  std::string Maiusculo(const std::wstring& caminho) { return Para_std_string_UTF8(AnsiUpperCase(caminho)); }

  LogIsolado log_;
  std::wstring pasta_, salvo_eqo_;
  std::vector<std::wstring> arquivos_;
};
}  // namespace

TEST(MarcaVersao, DoInstalador) {
  EXPECT_EQ(Para_std_string_UTF8(Marca_Versao_Instalador()), MARCA);
  EXPECT_EQ(Marca_Versao_Instalador().substr(0, 14), L"20210527114900");
}

TEST_F(Versao, AchaAMarcaEmQualquerPosicaoEForma) {
  struct Caso {
    const char* descricao;
    std::string conteudo;
    const wchar_t* versao;
  } casos[] = {
      {"no inicio", MARCA + Enchimento(3000), L"20210527114900"},
      {"no meio", Enchimento(5000) + MARCA + Enchimento(700), L"20210527114900"},
      {"no fim", Enchimento(4096 - MARCA.size()) + MARCA, L"20210527114900"},
      {"sobre a divisa de 1024", Enchimento(1024 - 30) + MARCA + Enchimento(100), L"20210527114900"},
      {"palavra sobre a divisa", Enchimento(2048 - 30) + MARCA + Enchimento(100), L"20210527114900"},
      {"arquivo pequeno", Enchimento(10) + MARCA, L"20210527114900"},
      {"16 bits", Enchimento(3000) + Em_16_Bits(MARCA) + Enchimento(100), L"20210527114900"},
      {"16 bits sobre a divisa", Enchimento(2048 - 40) + Em_16_Bits(MARCA), L"20210527114900"},
      {"exatamente 2048 bytes", Enchimento(2048 - MARCA.size()) + MARCA, L"20210527114900"},
      // Fewer than 26 characters before the word: the first 14 characters.
      {"curta no inicio", "0527114900 qui 27 mai " + PALAVRA, L"0527114900"},
      {"poucos digitos", "12 " + PALAVRA + Enchimento(200), L"?"},
      {"sem marca", Enchimento(2048), L"?"},
      {"vazio", "", L"?"},
  };
  // Several cases place the marker across the window edges. With 994 bytes of filler the marker
  // starts 30 bytes before the first 1024-byte edge; with 2018 bytes it starts 30 bytes before the
  // 2048 edge. "curta no inicio" has only 22 characters before the word, so the piece starts at 0
  // and its first 14 characters hold 10 digits. "poucos digitos" yields 2 digits, below the 5
  // required.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.descricao);
    EXPECT_EQ(VersaoDoExeEqo(Escrever(c.conteudo), L"T", false), c.versao);
  }
}

TEST_F(Versao, SemMarcaLogaOTamanho) {
  const std::wstring exe = Escrever(Enchimento(1500));
  EXPECT_EQ(VersaoDoExeEqo(exe, L"T", false), L"?");
  // The size in the line is the file's byte count, 1500 here.
  EXPECT_NE(log_.log().find(" Aten\xc3\xa7\xc3\xa3o! N\xc3\x82O encontrado V_E_R_A_P_P_E_Q_O em fnExe[" +
                            Maiusculo(exe) + "] stream.Size=1500 em VersaoDoExeEqo\r\n"),
            std::string::npos)
      << log_.log();
  EXPECT_EQ(log_.erros(), "");  // "AtenÃ§Ã£o" in this case is no error line
}

TEST_F(Versao, ArquivoAusente) {
  const std::wstring falta = pasta_ + L"falta.exe";
  EXPECT_EQ(VersaoDoExeEqo(falta, L"T", false), L"?");
  EXPECT_NE(log_.log().find(" fnExe[" + Maiusculo(falta) + "] n\xc3\xa3o existe em VersaoDoExeEqo\r\n"),
            std::string::npos);
  log_.limpar();
  // A missing file stops VersaoDoExeEqo_X before any try, so only its own line is logged.
  EXPECT_EQ(VersaoDoExeEqo_X(falta, L"T", false, 3), L"?");
  const std::string log = log_.log();
  EXPECT_NE(log.find(" fnExe[" + Maiusculo(falta) + "] n\xc3\xa3o existe em VersaoDoExeEqo_X\r\n"), std::string::npos);
  EXPECT_EQ(Ocorrencias(log, "\r\n"), 1u);  // that line only: no try
}

TEST_F(Versao, TentativasSemMarca) {
  const std::wstring exe = Escrever(Enchimento(100));
  EXPECT_EQ(VersaoDoExeEqo_X(exe, L"T", false, 3), L"?");
  const std::string log = log_.log();
  // Three tries are made; each logs its own not-found line and then a result line numbered i of 3.
  EXPECT_EQ(Ocorrencias(log, "encontrado V_E_R_A_P_P_E_Q_O"), 3u);
  for (const char* linha : {" result[?] 1/3 em VersaoDoExeEqo_X\r\n", " result[?] 2/3 em VersaoDoExeEqo_X\r\n",
                            " result[?] 3/3 em VersaoDoExeEqo_X\r\n"})
    EXPECT_NE(log.find(linha), std::string::npos) << linha;
  // Code "T" never reaches VersaoDoExeEqo_PeloTxt.
  EXPECT_EQ(log.find("DESENVOLVER"), std::string::npos);

  log_.limpar();
  EXPECT_EQ(VersaoDoExeEqo_X(Escrever(MARCA), L"T", false, 3), L"20210527114900");
  // A hit on the first try logs nothing at all.
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Versao, CodigoGrExigeCatorzeDigitos) {
  // Ten digits with code "GR" fall through to VersaoDoExeEqo_PeloTxt. Its message sits between two
  // rulers of 37 "=", and its "?" replaces the digits.
  EXPECT_EQ(VersaoDoExeEqo_X(Escrever("0527114900 qui 27 mai " + PALAVRA), L"GR", false, 1), L"?");
  const std::string regua = std::string(37, '=');
  const std::string log = log_.log();
  EXPECT_NE(log.find(" " + regua + "\r\n"), std::string::npos);
  EXPECT_NE(log.find(" DESENVOLVER VersaoDoExeEqo_PeloTxt u4\r\n"), std::string::npos);
  EXPECT_EQ(Ocorrencias(log, regua + "\r\n"), 2u);
  // Not for another code, nor for a full version.
  EXPECT_EQ(VersaoDoExeEqo_X(Escrever("0527114900 qui 27 mai " + PALAVRA), L"GX", false, 1), L"0527114900");
  EXPECT_EQ(VersaoDoExeEqo_X(Escrever(MARCA), L"GR", false, 1), L"20210527114900");
}

TEST_F(Versao, ArquivoPresoPorOutroSoPelaCopia) {
  const std::wstring exe = Escrever(Enchimento(4000) + MARCA);
  // Another handle holds the file with read sharing only, so the reader's exclusive open fails.
  KernelHandle preso(CreateFileW(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(preso.valid());
  EXPECT_EQ(VersaoDoExeEqo(exe, L"T", false), L"?");
  EXPECT_NE(log_.log().find(" **ERRO** Erro em VersaoDoExeEqo E.Message["), std::string::npos) << log_.log();

  // With copiar, the copy is read instead and gives the version.
  EXPECT_EQ(VersaoDoExeEqo(exe, L"T", true), L"20210527114900");
  // The copy is gone, the examined file is still there.
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta_ + L"VersaoDoExe_T_*.txt").c_str(), &d);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  EXPECT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Versao, OProprioExecutavelTrazAMarcaDoInstalador) {
  std::wstring proprio(MAX_PATH, L'\0');
  DWORD n;
  // GetModuleFileNameW returns the buffer size when it had to cut the path, so the buffer doubles
  // until the path fits.
  while ((n = GetModuleFileNameW(nullptr, proprio.data(), static_cast<DWORD>(proprio.size()))) == proprio.size())
    proprio.resize(proprio.size() * 2);  // cut short: grow
  proprio.resize(n);
  // This test program links MARCA_VERSAO_INSTALADOR and builds its own marker word at run time, so
  // the only marker in its file is the installer's.
  EXPECT_EQ(VersaoDoExeEqo(proprio, L"T", true), L"20210527114900") << log_.log();
}
