/*
 * Tests the registry helpers on a key named with this process id under HKLM, removed before and
 * after each test. The tests cover trimming on write and on read, and the fallback to the default
 * for missing, blank, empty or non-text values. They also check the 32-bit view that writes land
 * in, that a read creates a missing key, and the results where write rights are lacking.
 */
#include "foundation/registro.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include "foundation/teste_log.h"
#include "foundation/teste_registro.h"
#include "foundation/win/registry.h"

namespace {
// Each test process works under a key of its own.
class Registro : public ::testing::Test {
protected:
  void SetUp() override {
    CHAVE = L"SOFTWARE\\TellurYvoTestes\\Registro" + std::to_wstring(GetCurrentProcessId());
    // The part after "SOFTWARE" (8 characters, from its backslash on), placed under Wow6432Node,
    // where the 32-bit view keeps it.
    wow = L"SOFTWARE\\Wow6432Node" + CHAVE.substr(8);
    win::delete_tree(HKEY_LOCAL_MACHINE, CHAVE);
  }
  void TearDown() override { win::delete_tree(HKEY_LOCAL_MACHINE, CHAVE); }
  std::string log() { return iso_.log(); }
  std::string erros() { return iso_.erros(); }
  std::wstring CHAVE, wow;
  LogIsolado iso_;
};
}  // namespace

TEST_F(Registro, GravaAparadoNaVisao32BitsELeDeVolta) {
  // Key, name and value carry blanks or line ends at their edges and are stored trimmed; the read
  // below uses the name in another case.
  EXPECT_TRUE(Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, L"  " + CHAVE + L"\t", L" Nome\r\n", L"  valor 1 ", true));
  EXPECT_NE(log().find(" Gravada [Nome][valor 1] em Gravar_Chave_Registro\r\n"), std::string::npos);
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"nome", L"?"), L"valor 1");
  // The 64-bit build reaches the 32-bit view, as the shipping build does.
  RegKey k;
  // Opening under Wow6432Node through the 64-bit view shows that the write went to the 32-bit
  // view.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wow.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, k.put()),
            ERROR_SUCCESS);
}

TEST_F(Registro, SemLogNadaEscrito) {
  EXPECT_TRUE(Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"N", L"v", false));
  EXPECT_EQ(log(), "");
}

TEST_F(Registro, LeituraAparadaEPadroes) {
  RegKey k;
  // Values are written directly, bypassing the helpers' trimming, to cover every shape the reader
  // must handle.
  ASSERT_EQ(win::create_key(HKEY_LOCAL_MACHINE, CHAVE, KEY_ALL_ACCESS, k), ERROR_SUCCESS);
  win::set_string(k.get(), L"Brancos", L"   \t ");
  win::set_string(k.get(), L"Margens", L"  meio  ");
  win::set_string(k.get(), L"Expande", L"%SystemRoot%\\x", REG_EXPAND_SZ);
  win::set_string(k.get(), L"Vazio", L"");
  DWORD numero = 7;
  RegSetValueExW(k.get(), L"Numero", 0, REG_DWORD, reinterpret_cast<BYTE*>(&numero), sizeof numero);
  RegSetValueExW(k.get(), L"DwordVazio", 0, REG_DWORD, nullptr, 0);
  RegSetValueExW(k.get(), L"NadaVazio", 0, REG_NONE, nullptr, 0);
  RegSetValueExW(k.get(), L"Binario", 0, REG_NONE, reinterpret_cast<BYTE*>(&numero), sizeof numero);
  const wchar_t comnul[] = L"antes\0depois";
  RegSetValueExW(k.get(), L"ComNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(comnul), sizeof comnul);

  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"Brancos", L"pad"), L"pad");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"Margens", L"pad"), L"meio");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"Expande", L"pad"), L"%SystemRoot%\\x");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"Vazio", L"pad"), L"pad");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"Falta", L"pad"), L"pad");
  // The read keeps only the text before the embedded nul.
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"ComNul", L"pad"), L"antes");
  // A value without data reads as the empty text whatever its type.
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"DwordVazio", L"pad"), L"pad");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"NadaVazio", L"pad"), L"pad");
  EXPECT_EQ(log(), "");
  // A number or binary data is a type error: the default comes back, and the error reaches both
  // the log and the error log.
  for (const wchar_t* nome : {L"Numero", L"Binario"}) {
    iso_.limpar();
    EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, nome, L"pad"), L"pad") << nome;
    EXPECT_NE(log().find("**ERRO** Erro em Ler_Chave_Registro E.Message["), std::string::npos) << nome;
    EXPECT_NE(erros().find("**ERRO** Erro em Ler_Chave_Registro E.Message["), std::string::npos) << nome;
  }
}

TEST_F(Registro, LeituraCriaAChaveAusente) {
  // Reading an absent subkey returns the default and leaves the subkey created, which the open
  // below checks.
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE + L"\\Nova", L"x", L"pad"), L"pad");
  RegKey k;
  EXPECT_EQ(win::open_key(HKEY_LOCAL_MACHINE, CHAVE + L"\\Nova", KEY_READ, k), ERROR_SUCCESS);
}

TEST_F(Registro, ChaveSemDireitoDeEscrita) {
  // With writing denied, opening for write fails and logs no error; the read still opens the key
  // and returns the default.
  Chave_Somente_Leitura(HKEY_LOCAL_MACHINE, CHAVE);

  EXPECT_FALSE(Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"N", L"v", true));
  EXPECT_NE(log().find(" NOT OpenKey em Gravar_Chave_Registro\r\n"), std::string::npos);
  EXPECT_EQ(erros(), "");
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE, L"N", L"pad"), L"pad");

  // Give the right back so the key can be removed.
  Devolver_Escrita(HKEY_LOCAL_MACHINE, CHAVE);
}

TEST_F(Registro, MirelComNomeEmMaiusculas) {
  // The name is stored upper-cased; the value is deleted by hand because it lies outside the key
  // that TearDown removes.
  GravarChaveMIREL(L"start_teste", L"2026-01-02 03:04:05", false);
  EXPECT_EQ(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\KRN\\MIREL", L"START_TESTE", L"?"),
            L"2026-01-02 03:04:05");
  RegKey k;
  ASSERT_EQ(win::open_key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\KRN\\MIREL", KEY_ALL_ACCESS, k), ERROR_SUCCESS);
  win::delete_value(k.get(), L"START_TESTE");
}
