/*
 * Tests for the file helpers. Each test writes files into its own temporary folder, made in SetUp
 * and removed in TearDown. log_ collects what the code logs; tests read it with log() and empty it
 * with limpar(). Several checks go by the exact log lines, each ending in "\r\n", since the
 * helpers report outcomes there rather than by throwing.
 */
#include "foundation/arquivos.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "foundation/falha.h"
#include "foundation/teste_log.h"
#include "foundation/teste_pastas.h"
#include "foundation/texto.h"

namespace {
class Arquivos : public ::testing::Test {
protected:
  void SetUp() override { pasta_ = LogIsolado::Pasta_Temporaria_Unica(L"arq"); }
  void TearDown() override { Apagar_Arvore(pasta_); }

  std::wstring Escrever(const std::wstring& nome, const std::string& conteudo) {
    const std::wstring caminho = pasta_ + nome;
    std::ofstream(caminho.c_str(), std::ios::binary) << conteudo;
    return caminho;
  }
  static std::string Ler(const std::wstring& caminho) { return LogIsolado::Ler(caminho); }
  // The name as the folder stores it.
  std::wstring Nome_Guardado(const std::wstring& nome) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((pasta_ + nome).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return L"";
    FindClose(h);
    return d.cFileName;
  }

  LogIsolado log_;
  std::wstring pasta_;
};
}  // namespace

TEST_F(Arquivos, CopiaParaONomeEmMaiusculas) {
  const std::wstring origem = Escrever(L"origem.txt", "conteudo");
  EXPECT_TRUE(CopiarArquivo(origem, pasta_ + L"copia.txt", false, true, false));
  EXPECT_EQ(Ler(pasta_ + L"COPIA.TXT"), "conteudo");
  // CopiarArquivo upper-cases the destination before CopyFileW, so the new file is stored as
  // COPIA.TXT.
  EXPECT_EQ(Nome_Guardado(L"copia.txt"), L"COPIA.TXT");
  EXPECT_NE(log_.log().find(" Copiado [" + Para_std_string_UTF8(AnsiUpperCase(origem)) + "] para [" +
                            Para_std_string_UTF8(AnsiUpperCase(pasta_)) + "COPIA.TXT] em CopiarArquivo\r\n"),
            std::string::npos);
}

TEST_F(Arquivos, CopiaComDestinoExistente) {
  const std::wstring origem = Escrever(L"o.txt", "novo");
  const std::wstring destino = Escrever(L"D.TXT", "velho");

  // Refused when it must not overwrite: the system's text for error 80.
  EXPECT_FALSE(CopiarArquivo(origem, destino, true, false, false));
  EXPECT_EQ(Ler(destino), "velho");
  EXPECT_NE(log_.log().find("] [" + Para_std_string_UTF8(Texto_Erro_Sistema(ERROR_FILE_EXISTS)) +
                            "] em CopiarArquivo\r\n"),
            std::string::npos);
  EXPECT_NE(log_.log().find(" Erro ao copiar ["), std::string::npos);

  // Without the equality test it always copies.
  log_.limpar();
  EXPECT_TRUE(CopiarArquivo(origem, destino, false, true, false));
  EXPECT_EQ(Ler(destino), "novo");
  // Without pular_se_igual, an identical destination is copied over again and "Arquivos iguais" is
  // never logged.
  EXPECT_TRUE(CopiarArquivo(origem, destino, false, true, false));
  EXPECT_EQ(log_.log().find("Arquivos iguais"), std::string::npos);

  // With it, an equal destination (same size, same time) is left alone.
  log_.limpar();
  // falhar_se_existe is true, yet the call succeeds. The copy made above kept the source's
  // last-write time and its 4 bytes ("novo"), so the equality path returns before CopyFileW is
  // reached.
  EXPECT_TRUE(CopiarArquivo(origem, destino, true, true, true));
  const std::string log = log_.log();
  EXPECT_NE(log.find(" Arquivos iguais em CopiarArquivo\r\n"), std::string::npos);
  EXPECT_NE(log.find(" fsOrig[4] fsDest[4] orig["), std::string::npos);
  EXPECT_NE(log.find(" dtOrig["), std::string::npos);
  EXPECT_EQ(log.find("Copiado"), std::string::npos);
}

TEST_F(Arquivos, CopiaDeArquivoAusenteFalha) {
  // Both files are missing. Their sizes (-1) and empty times compare equal, but the destination
  // does not exist, so CopyFileW is tried and fails.
  EXPECT_FALSE(CopiarArquivo(pasta_ + L"falta.txt", pasta_ + L"d.txt", false, false, true));
  EXPECT_NE(log_.log().find(" Erro ao copiar ["), std::string::npos);
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"d.txt"));
}

TEST_F(Arquivos, ApagaELogaOResultado) {
  const std::wstring a = Escrever(L"a.txt", "a");
  EXPECT_TRUE(ApagarArquivo(a, true));
  EXPECT_FALSE(Existe_Arquivo(a));
  EXPECT_NE(log_.log().find(" Apagado [" + Para_std_string_UTF8(a) + "] em ApagarArquivo\r\n"), std::string::npos);

  EXPECT_FALSE(ApagarArquivo(a, true));
  EXPECT_NE(log_.log().find(" N\xC3\x83O Apagado [" + Para_std_string_UTF8(a) + "] ["), std::string::npos);
  log_.limpar();
  EXPECT_FALSE(ApagarArquivo(a, false));
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Arquivos, ApagaPorMascara) {
  Escrever(L"SetupKoLogin1.exe", "1");
  Escrever(L"SetupKoLogin-2.1.exe", "2");
  Escrever(L"SetupKoLogin.exe", "3");
  Escrever(L"SetupTellurYvo.exe", "fica");
  Escrever(L"outro.txt", "fica");
  // A folder matching the mask shows that ApagarArquivos passes folders to ApagarArquivo too.
  CreateDirectoryW((pasta_ + L"SetupKoLoginPasta.exe").c_str(), nullptr);

  // The spaces around the mask are trimmed. The log shows the trimmed mask and counts the three
  // files, not the folder.
  ApagarArquivos(L"  " + pasta_ + L"SetupKoLogin*.exe ", true);
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"SetupKoLogin1.exe"));
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"SetupKoLogin-2.1.exe"));
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"SetupKoLogin.exe"));
  EXPECT_TRUE(Existe_Arquivo(pasta_ + L"SetupTellurYvo.exe"));
  EXPECT_TRUE(Existe_Arquivo(pasta_ + L"outro.txt"));
  // The folder was tried as a file, and failed.
  EXPECT_NE(GetFileAttributesW((pasta_ + L"SetupKoLoginPasta.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string log = log_.log();
  EXPECT_NE(log.find(" N\xC3\x83O Apagado [" + Para_std_string_UTF8(pasta_) + "SetupKoLoginPasta.exe] ["),
            std::string::npos);
  EXPECT_NE(log.find(" 3 arquivos apagados em ApagarArquivos(" + Para_std_string_UTF8(pasta_) +
                     "SetupKoLogin*.exe)\r\n"),
            std::string::npos);

  log_.limpar();
  ApagarArquivos(pasta_ + L"Nada*.exe", true);
  EXPECT_NE(log_.log().find(" 0 arquivos apagados em ApagarArquivos("), std::string::npos);
  log_.limpar();
  // With logar false the file is still deleted, but nothing at all is logged.
  ApagarArquivos(pasta_ + L"SetupTellurYvo*.exe", false);
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"SetupTellurYvo.exe"));
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Arquivos, MascaraSemPastaApagaNaPastaAtual) {
  Escrever(L"SetupSoNome1.exe", "1");
  std::wstring antes(GetCurrentDirectoryW(0, nullptr), L'\0');
  // The first call returns the size including the terminator. The second returns the length
  // without it, which trims the string.
  antes.resize(GetCurrentDirectoryW(static_cast<DWORD>(antes.size()), antes.data()));
  ASSERT_TRUE(SetCurrentDirectoryW(pasta_.c_str()));
  ApagarArquivos(L"SetupSoNome*.exe", true);
  SetCurrentDirectoryW(antes.c_str());
  EXPECT_FALSE(Existe_Arquivo(pasta_ + L"SetupSoNome1.exe"));
  const std::string log = log_.log();
  // With no folder in the mask the prefix is empty, so the logged path is the bare name.
  EXPECT_NE(log.find(" Apagado [SetupSoNome1.exe] em ApagarArquivo\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" 1 arquivos apagados em ApagarArquivos(SetupSoNome*.exe)\r\n"), std::string::npos);
}

TEST_F(Arquivos, TamanhoEData) {
  const std::wstring vazio = Escrever(L"vazio.bin", "");
  const std::wstring cinco = Escrever(L"cinco.bin", "12345");
  CreateDirectoryW((pasta_ + L"pasta").c_str(), nullptr);
  struct Caso {
    std::wstring caminho;
    int64_t tamanho;
  } casos[] = {{vazio, 0}, {cinco, 5}, {pasta_ + L"falta.bin", -1}, {pasta_ + L"pasta", -1}};
  for (const Caso& c : casos) EXPECT_EQ(FileSizeEQO(c.caminho), c.tamanho) << Para_std_string_UTF8(c.caminho);

  EXPECT_EQ(DataHora_do_Arquivo(pasta_ + L"falta.bin"), DataHora{});
  // A known local time, to the odd second: the date keeps two-second steps.
  SYSTEMTIME local{2024, 2, 0, 29, 13, 45, 31, 500}, utc;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  FILETIME ft;
  SystemTimeToFileTime(&utc, &ft);
  {
    HANDLE h = CreateFileW(cinco.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
  }
  DataHora esperado = EncodeDate(2024, 2, 29);
  esperado.valor += EncodeTime(13, 45, 30, 0).valor;
  // The spaces around the path are trimmed by DataHora_do_Arquivo.
  EXPECT_DOUBLE_EQ(DataHora_do_Arquivo(L" " + cinco + L" ").valor, esperado.valor);
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Arquivos, ForcaPastasComTodosOsPais) {
  // Mixed separators and a trailing backslash. The trailing one is stripped and each missing level
  // is created.
  const std::wstring funda = pasta_ + L"a\\b/c\\";
  Forcar_Pastas(funda);
  EXPECT_TRUE(Existe_Pasta(pasta_ + L"a\\b\\c"));
  Forcar_Pastas(funda);  // already there: nothing to do
  EXPECT_TRUE(Existe_Pasta(funda));
  // A file where a folder should stand: the folder is not made, and the
  // caller sees it.
  Escrever(L"arquivo", "x");
  // "arquivo" is a file, so Existe_Pasta is false for it. CreateDirectoryW fails for it because
  // the name is taken, and fails for "sub" because its parent is not a folder.
  Forcar_Pastas(pasta_ + L"arquivo\\sub");
  EXPECT_FALSE(Existe_Pasta(pasta_ + L"arquivo\\sub"));
  EXPECT_FALSE(Existe_Pasta(pasta_ + L"arquivo"));
}
