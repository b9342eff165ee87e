// On the real product key HKLM\SOFTWARE\TELLUR, as the family's other
// programs find it: this program runs alone and removes what it wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/chave_tellur.h"
#include "foundation/teste_cifrador.h"
#include "foundation/teste_log.h"
#include "foundation/win/registry.h"

namespace {
class ChaveReal : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(chave_tellur_detalhe::CHAVE_PRODUTO, L"SOFTWARE\\TELLUR");
    Ligar_Cifrador();
  }
  void TearDown() override {
    RegKey k;
    if (win::open_key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TELLUR", KEY_ALL_ACCESS, k) == ERROR_SUCCESS)
      for (const wchar_t* nome : {EH_KO_U_GUARDADO, DIREXE_GUARDADO}) win::delete_value(k.get(), nome);
  }
  static constexpr const wchar_t* EH_KO_U_GUARDADO = L"490r2vu0cmsRMdz9CKX2lQ==";
  static constexpr const wchar_t* DIREXE_GUARDADO = L"KYJoaU+7J3nK1Z84tE5W30iOn+QS5f6lccoNReANOjE=";
  LogIsolado iso_;
};

std::wstring Cru(HKEY raiz, const wchar_t* caminho, REGSAM visao, const wchar_t* nome) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(raiz, caminho, 0, KEY_READ | visao, &k) != ERROR_SUCCESS) return L"<sem chave>";
  RegKey dono(k);
  win::RegistryValue v;
  if (RegQueryValueExW(k, nome, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return L"<sem valor>";
  win::query_value(k, nome, v);
  return v.type == REG_SZ ? v.text : L"<outro tipo>";
}
}  // namespace

// The stored names and values are known answers of an independent tool over
// the upper-cased name and the value, e.g.
//   printf %s 'EH_KO_U' | openssl enc -aes-256-ecb
//     -K 7072757765766935373167686b3732626d6434666f38323635717a7465796436 | base64 -w76
// as one command line (the default string key in hex; PKCS#7 padding), with
// the lines joined by CR LF.
TEST_F(ChaveReal, FormaGuardadaIgualARespostaIndependente) {
  GravarChaveTELLUR(L"eh_ko_u", L"TRUE", false);
  GravarChaveTELLUR(L"DIREXE_INSTALADOR", L"C:\\USERS\\PUBLIC\\DOWNLOADS\\SETUP TELLURYVO\\PACOTE 2026\\", false);
  // The 32-bit view, where the shipping 32-bit build writes.
  const wchar_t* wow = L"SOFTWARE\\Wow6432Node\\TELLUR";
  EXPECT_EQ(Cru(HKEY_LOCAL_MACHINE, wow, KEY_WOW64_64KEY, EH_KO_U_GUARDADO), L"XSL/UcLmUaKvhCzwoKTNhg==");
  EXPECT_EQ(Cru(HKEY_LOCAL_MACHINE, wow, KEY_WOW64_64KEY, DIREXE_GUARDADO),
            L"ptylzeIvD6FeT2fVED7uOeTBgpf0qU0cgyRafIou4AvdnJllPXJGbFkk98UrebTn8HYsc6dBso1f\r\n922eQe8vOQ==");
  // And what another program stored that way reads back.
  EXPECT_TRUE(LerChaveTELLUR2_Bool(L"EH_KO_U", false));
}
