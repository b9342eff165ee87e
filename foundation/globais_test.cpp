/*
 * Runs the two start-up passes again as if the program had another path and ALLUSERSPROFILE, then
 * checks the globals they fill. The Inicio fixture saves the real ALLUSERSPROFILE in SetUp. In
 * TearDown it forgets the cached Program Files folder and reruns both passes, so later tests see
 * the values start-up gave. Each Iniciar call has to forget that cache before the first pass,
 * because the folder is kept after its first use. Expected program folders are built from
 * ProgramFiles(x86), so the checks hold whatever the machine sets there.
 */
#include "foundation/globais.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/texto.h"

namespace {
// The first call, with no buffer, returns the size including the terminator. The second call fills
// the buffer and returns the length without it, so the resize drops the trailing null. An unset
// variable gives 0 both times and so an empty string.
std::string Variavel(const char* nome) {
  std::string v(GetEnvironmentVariableA(nome, nullptr, 0), '\0');
  v.resize(GetEnvironmentVariableA(nome, v.data(), static_cast<DWORD>(v.size())));
  return v;
}

// Starts both passes over as if the program were `caminho`, with the given
// ALLUSERSPROFILE (nullptr: unset); puts the real values back afterwards.
class Inicio : public ::testing::Test {
protected:
  // The order matters. The environment is set before the passes read it. The cached folder is
  // forgotten before the first pass, so it is read anew and not kept from an earlier run.
  void Iniciar(const std::wstring& caminho, const char* allusers) {
    SetEnvironmentVariableA("ALLUSERSPROFILE", allusers);
    globais_detalhe::Esquecer_Program_Files();
    globais_detalhe::Inicializar_Constantes_Globais_Para(caminho);
    Inicializar_Pastas_Globais();
  }
  void SetUp() override {
    original_ = Variavel("ALLUSERSPROFILE");
  }
  // Reruns the real first pass for the program's own path, then the second, after forgetting the
  // cached folder. This puts back the globals that start-up filled.
  void TearDown() override {
    SetEnvironmentVariableA("ALLUSERSPROFILE", original_.c_str());
    globais_detalhe::Esquecer_Program_Files();
    Inicializar_Constantes_Globais();
    Inicializar_Pastas_Globais();
  }
  std::string original_;
};

// Uses the same environment read as the code under test, so an unset variable gives the same "0"
// the passes see.
std::wstring ProgramFilesX86() {
  return IncluirBarra(AnsiUpperCase(globais_detalhe::Variavel_Ambiente("ProgramFiles(x86)")));
}
}  // namespace

TEST_F(Inicio, ValoresDoProprioInstalador) {
  // Both spellings must give the same results, because the name is upper-cased before any
  // comparison.
  for (const wchar_t* nome : {L"InstaladorTellurYvo.exe", L"instaladortelluryvo.exe"}) {
    Iniciar(std::wstring(L"C:\\Setup\\Pasta\\") + nome, "C:\\ProgramData");
    SCOPED_TRACE(testing::Message() << "name " << Para_std_string_UTF8(nome));
    EXPECT_EQ(NOME_EXE_U, L"INSTALADORTELLURYVO.EXE");
    EXPECT_EQ(DIR_EXE_U, L"C:\\SETUP\\PASTA\\");
    EXPECT_TRUE(EH_TELLURYVO_U);
    EXPECT_TRUE(EH_INSTALADORTELLURYVO_U);
    EXPECT_TRUE(EH_FAMILIA_TELLUR_U);
    EXPECT_EQ(EMPRESA_U, L"TELLUR");
    // DIR_LOGS_U keeps ALLUSERSPROFILE's case, while DIRTEMP_ALLUSERS_U, checked just below, is
    // upper-cased.
    EXPECT_EQ(DIR_LOGS_U, L"C:\\ProgramData\\TELLUR\\");
    EXPECT_EQ(DIR_DADOS_EMPRESA_U, DIR_LOGS_U);
    EXPECT_EQ(DIRTEMP_ALLUSERS_U, L"C:\\PROGRAMDATA\\");
    EXPECT_EQ(DIR_ALLUSERS_EQO_U, L"C:\\ProgramData\\EQO\\");
    EXPECT_EQ(FN_LOG_U, L"C:\\ProgramData\\TELLUR\\INSTALADORTELLURYVO.LOG");
    EXPECT_EQ(FN_LOG_ERROS_U, L"C:\\ProgramData\\TELLUR\\TELLUR_ERROS.LOG");
    EXPECT_EQ(SUFIXO_SUPERVISAO_U, L"");
    EXPECT_EQ(DIR_PROGRAMA_U, ProgramFilesX86() + L"Tellur\\");
    EXPECT_EQ(CAMINHO_SRVTELLURYVO_EXE_U, ProgramFilesX86() + L"Tellur\\SRVTELLURYVO.EXE");
    EXPECT_EQ(Caminho_TELLURYVO_EXE(), ProgramFilesX86() + L"Tellur\\TELLURYVO.EXE");
    EXPECT_FALSE(EH_TELLURYVOBLKEXE_U());
  }
}

// A name without TELLUR falls to company EQO. Logs go under EQO, the error log takes the company's
// name, and the program folder is Eqo.
TEST_F(Inicio, NomeForaDaFamilia) {
  Iniciar(L"C:\\x\\SETUP.EXE", "C:\\ProgramData");
  EXPECT_FALSE(EH_TELLURYVO_U);
  EXPECT_FALSE(EH_INSTALADORTELLURYVO_U);
  EXPECT_FALSE(EH_FAMILIA_TELLUR_U);
  EXPECT_EQ(EMPRESA_U, L"EQO");
  EXPECT_EQ(FN_LOG_U, L"C:\\ProgramData\\EQO\\SETUP.LOG");
  EXPECT_EQ(FN_LOG_ERROS_U, L"C:\\ProgramData\\EQO\\EQO_ERROS.LOG");
  EXPECT_EQ(DIR_PROGRAMA_U, ProgramFilesX86() + L"Eqo\\");
}

// TELLUR anywhere in the name is enough for the family, but neither TELLURYVO flag follows from
// that alone.
TEST_F(Inicio, NomeQueSoContemTellur) {
  Iniciar(L"C:\\x\\meutellurx.exe", "C:\\ProgramData");
  EXPECT_TRUE(EH_FAMILIA_TELLUR_U);
  EXPECT_EQ(EMPRESA_U, L"TELLUR");
  EXPECT_FALSE(EH_TELLURYVO_U);
  EXPECT_FALSE(EH_INSTALADORTELLURYVO_U);
}

// KOLOGIN.EXE counts as family without TELLUR in its name. mirel.exe gets the supervision suffix.
// A name with no extension still gets .LOG appended.
TEST_F(Inicio, OutrosNomesDaFamiliaESupervisao) {
  Iniciar(L"C:\\x\\KOLOGIN.EXE", "C:\\ProgramData");
  EXPECT_TRUE(EH_FAMILIA_TELLUR_U);
  EXPECT_FALSE(EH_TELLURYVO_U);
  Iniciar(L"C:\\x\\telluryvoblk.exe", "C:\\ProgramData");
  EXPECT_TRUE(EH_TELLURYVOBLKEXE_U());
  Iniciar(L"C:\\x\\mirel.exe", "C:\\ProgramData");
  EXPECT_EQ(SUFIXO_SUPERVISAO_U, L"_SUPERVISAO");
  EXPECT_EQ(EMPRESA_U, L"EQO");
  Iniciar(L"C:\\x\\SEMEXTENSAO", "C:\\ProgramData");
  EXPECT_EQ(FN_LOG_U, L"C:\\ProgramData\\EQO\\SEMEXTENSAO.LOG");
}

// ALLUSERSPROFILE at a drive root adds no second backslash. When it is unset it reads as "0", so
// every folder built on it starts with a relative "0\".
TEST_F(Inicio, AllusersNaRaizENaoDefinido) {
  Iniciar(L"C:\\x\\INSTALADORTELLURYVO.EXE", "D:\\");
  EXPECT_EQ(DIR_LOGS_U, L"D:\\TELLUR\\");
  EXPECT_EQ(DIRTEMP_ALLUSERS_U, L"D:\\");
  Iniciar(L"C:\\x\\INSTALADORTELLURYVO.EXE", nullptr);
  EXPECT_EQ(DIRTEMP_ALLUSERS_U, L"0\\");
  EXPECT_EQ(DIR_LOGS_U, L"0\\TELLUR\\");
  EXPECT_EQ(FN_LOG_U, L"0\\TELLUR\\INSTALADORTELLURYVO.LOG");
}

// An unset ProgramFiles(x86) reads as "0". The folder is cached at first use, so restoring the
// variable changes nothing until Esquecer_Program_Files, which TearDown calls.
TEST_F(Inicio, ProgramFilesNaoDefinidoEGuardado) {
  const std::string antes = Variavel("ProgramFiles(x86)");
  SetEnvironmentVariableA("ProgramFiles(x86)", nullptr);
  Iniciar(L"C:\\x\\INSTALADORTELLURYVO.EXE", "C:\\ProgramData");
  EXPECT_EQ(DIR_PROGRAMA_U, L"0\\Tellur\\");
  // Kept after the first use, even when the environment changes.
  SetEnvironmentVariableA("ProgramFiles(x86)", antes.c_str());
  EXPECT_EQ(DIR_PROGRAM_FILES_TELLUR_U(), L"0\\Tellur\\");
}

// Checks that TOSVersion_U0 is upper case and carries the version text the WINDOWS10 flag follows.
// Also checks that the endpoint table starts empty and that several fixed constants hold.
TEST_F(Inicio, WindowsETabela) {
  Iniciar(L"C:\\x\\INSTALADORTELLURYVO.EXE", "C:\\ProgramData");
  EXPECT_EQ(TOSVersion_U0, AnsiUpperCase(TOSVersion_U0));
  EXPECT_NE(TOSVersion_U0.find(L"(VERSION "), std::wstring::npos);
  EXPECT_EQ(WINDOWS10, TOSVersion_U0.find(L"WINDOWS 10") != std::wstring::npos);
  EXPECT_TRUE(WINDOWS_64bits_U);  // Wine's prefix is a 64-bit Windows
  EXPECT_NE(TOSVersion_U0.find(L"64-BIT EDITION"), std::wstring::npos);
  for (const Linha_Exec& l : Tabela_Exec) EXPECT_TRUE(l.url.empty() && l.key.empty());
  EXPECT_EQ(IP_MICRO_U, L"127.0.0.1");
  EXPECT_EQ(QUEBRA_LINHA_U, L"\n");
  EXPECT_EQ(WYVO_TRANSFERE_DADOS_V2_U, L"wyvo_transfere_dados_v2");
}

// GetComputerNameW writes the length without the terminator into n. HOSTNAME_U must equal the same
// name.
TEST(NomeDoComputador, IgualAoDoSistema) {
  wchar_t nome[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(nome, &n));
  EXPECT_EQ(Nome_do_Computador(), std::wstring(nome, n));
  EXPECT_EQ(HOSTNAME_U, Nome_do_Computador());
  EXPECT_FALSE(EH_MAQUINA_DESENVOLVIMENTO_U);  // the default setting names no machine
}
