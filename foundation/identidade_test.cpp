#include "foundation/identidade.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <regex>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/teste_chave.h"

namespace {
class Identidade : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    host_ = HOSTNAME_U;
    ko_ = EH_KO_U;
  }
  void TearDown() override {
    HOSTNAME_U = host_;
    EH_KO_U = ko_;
    ChaveIsolada::TearDown();
  }
  std::wstring host_;
  bool ko_ = false;
};
}  // namespace

// The key is read back under a differently cased name, which works because registry value names
// are case-insensitive. Storing the server on each call must write no log line.
TEST_F(Identidade, ServidorDoModoGuardadoACadaChamada) {
  EH_KO_U = false;
  EXPECT_EQ(TELLURYVO_Servidor_U(), configuracao::SERVIDOR_TELLURYVO_U);
  EXPECT_EQ(LerChaveTELLUR2(L"TELLURYVO_SERVIDOR_U", L"?"), configuracao::SERVIDOR_TELLURYVO_U);
  EH_KO_U = true;
  EXPECT_EQ(TELLURYVO_Servidor_U(), configuracao::SERVIDOR_KOLOGIN_U);
  EXPECT_EQ(LerChaveTELLUR2(L"TELLURYVO_Servidor_U", L"?"), configuracao::SERVIDOR_KOLOGIN_U);
  EXPECT_EQ(iso_.log(), "");
}

TEST_F(Identidade, OperacaoELogado) {
  EXPECT_EQ(TELLURYVO_Operacao_U(), L"?");
  // Stored as TeamA, read back lower-cased.
  GravarChaveTELLUR(L"TELLURYVO_OPERACAO_U", L"TeamA", false);
  EXPECT_EQ(TELLURYVO_Operacao_U(), L"teama");

  EXPECT_FALSE(TELLURYVO_Logado_U());
  // Only TRUE in any case reads true; "1", "yes" and empty read false.
  const std::pair<const wchar_t*, bool> casos[] = {
      {L"TRUE", true}, {L"true", true}, {L"tRuE", true}, {L"1", false}, {L"yes", false}, {L"", false},
  };
  for (auto [guardado, esperado] : casos) {
    GravarChaveTELLUR(L"TELLURYVO_Logado_U", guardado, false);
    EXPECT_EQ(TELLURYVO_Logado_U(), esperado) << Para_std_string_UTF8(guardado);
  }
}

// The first call builds and stores the id. "PC-TESTE_" takes 9 characters, leaving 21 for hex
// digits and padding zeros.
TEST_F(Identidade, IdDaMaquinaCriadoUmaVez) {
  HOSTNAME_U = L"PC-TESTE";
  const std::wstring mac = MacAddress_Fisicos();
  const std::wstring id = TELLURYVO_ID_MICRO_U();
  ASSERT_EQ(id.size(), 30u);
  EXPECT_EQ(id.substr(0, 9), L"PC-TESTE_");
  EXPECT_TRUE(std::regex_match(Para_std_string_UTF8(id.substr(9)), std::regex("[0-9A-F]+")));
  EXPECT_EQ(LerChaveTELLUR2(L"TELLURYVO_ID_MICRO_U", L""), id);
  EXPECT_NE(iso_.log().find(" Gravada chave[TELLURYVO_ID_MICRO_U]=["), std::string::npos);

  // Later calls return what is stored, whatever the name or the adapters.
  iso_.limpar();
  // A later name change must change neither the stored id nor the log.
  HOSTNAME_U = L"OUTRO";
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), id);
  EXPECT_EQ(iso_.log(), "");
}

// A stored id of another length is trimmed, then padded or cut on read. The key keeps what was
// stored, spaces included.
TEST_F(Identidade, IdGuardadoDeOutroTamanho) {
  const std::pair<std::wstring, std::wstring> casos[] = {
      {L"ABCDEFGHIJKL", L"ABCDEFGHIJKL" + std::wstring(18, L'0')},
      {std::wstring(40, L'X'), std::wstring(30, L'X')},
      {L"  PC01_1  ", L"PC01_1" + std::wstring(24, L'0')},
  };
  for (const auto& [guardado, esperado] : casos) {
    GravarChaveTELLUR(L"TELLURYVO_ID_MICRO_U", guardado, false);
    EXPECT_EQ(TELLURYVO_ID_MICRO_U(), esperado);
    EXPECT_EQ(LerChaveTELLUR2(L"TELLURYVO_ID_MICRO_U", L""), guardado);  // not stored again
  }
}

// With a 15-character name, 16 characters come before the MAC digits, leaving room for 14. An
// empty name leaves 29 after the underscore.
TEST_F(Identidade, IdComNomesNoLimite) {
  const std::wstring digitos = SomenteLetraseNumeros(MacAddress_Fisicos(), L"");
  const std::pair<std::wstring, std::wstring> nomes[] = {
      {L"ABCDEFGHIJKLMNO", L"ABCDEFGHIJKLMNO_"},  // 15 characters leave 14 for the MAC
      {L"", L"_"},
  };
  for (const auto& [host, inicio] : nomes) {
    // Deleting the key makes each case build a fresh id instead of reading the previous one.
    win::delete_tree(HKEY_LOCAL_MACHINE, chave_);
    HOSTNAME_U = host;
    std::wstring esperado = inicio + digitos;
    esperado = (esperado + std::wstring(30, L'0')).substr(0, 30);
    EXPECT_EQ(TELLURYVO_ID_MICRO_U(), esperado);
  }
}

TEST(Mac, FormaDoTexto) {
  const std::wstring mac = MacAddress_Fisicos();
  // A real list gives 17 characters per adapter and at least two adapters, since a single adapter
  // gives the default.
  if (mac != L"01-01-01-01-01-01") {
    EXPECT_EQ(mac.size() % 17, 0u);
    EXPECT_GE(mac.size(), 34u);  // one adapter alone gives the default
    EXPECT_TRUE(std::regex_match(Para_std_string_UTF8(mac), std::regex("([0-9A-F]{2}(:[0-9A-F]{2}){5})+")));
  }
}

namespace {
// Stand-ins for the system's adapter list: the answers of a Windows system
// whose adapters fit the first call or change between the calls.
int chamadas = 0;
ULONG resposta_segunda = ERROR_SUCCESS;
// Answers success at once when given one record's room, so the rule stops after a single call.
ULONG __stdcall Um_Adaptador_Que_Cabe(IP_ADAPTER_INFO* info, ULONG* tamanho) {
  ++chamadas;
  if (*tamanho < sizeof(IP_ADAPTER_INFO)) return ERROR_BUFFER_OVERFLOW;
  *info = IP_ADAPTER_INFO{};
  info->AddressLength = 6;
  info->Address[0] = 0xAB;
  return ERROR_SUCCESS;
}
// Asks for room for two records first, then links them. The first record carries eight address
// bytes, only six of which may appear in the text. resposta_segunda lets the second call report
// overflow, as if adapters appeared between the calls.
ULONG __stdcall Dois_Adaptadores(IP_ADAPTER_INFO* info, ULONG* tamanho) {
  ++chamadas;
  const ULONG preciso = 2 * sizeof(IP_ADAPTER_INFO);
  if (*tamanho < preciso) {
    *tamanho = preciso;
    return ERROR_BUFFER_OVERFLOW;
  }
  info[0] = IP_ADAPTER_INFO{};
  info[1] = IP_ADAPTER_INFO{};
  const unsigned char a[] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x77, 0x88};
  const unsigned char b[] = {0x00, 0x50, 0x56, 0xc0, 0x00, 0x08, 0x00, 0x00};
  memcpy(info[0].Address, a, 8);
  memcpy(info[1].Address, b, 8);
  info[0].AddressLength = 8;  // only the first six bytes count
  info[1].AddressLength = 6;
  info[0].Next = &info[1];
  return resposta_segunda;
}

class AdaptadoresSimulados : public ::testing::Test {
protected:
  void TearDown() override {
    identidade_detalhe::GetAdaptersInfo = original_;
    resposta_segunda = ERROR_SUCCESS;
  }
  // Resets the call counter, so each case counts only its own calls.
  void Usar(identidade_detalhe::GetAdaptersInfo_fn f) {
    chamadas = 0;
    identidade_detalhe::GetAdaptersInfo = f;
  }
  // Kept so that TearDown can put the real query back for later tests.
  identidade_detalhe::GetAdaptersInfo_fn original_ = identidade_detalhe::GetAdaptersInfo;
};
}  // namespace

TEST_F(AdaptadoresSimulados, RegraDasDuasChamadas) {
  Usar(Um_Adaptador_Que_Cabe);  // answers 0 at once: the default, one call
  EXPECT_EQ(MacAddress_Fisicos(), L"01-01-01-01-01-01");
  EXPECT_EQ(chamadas, 1);

  Usar(Dois_Adaptadores);
  EXPECT_EQ(MacAddress_Fisicos(), L"00:1A:2B:3C:4D:5E00:50:56:C0:00:08");
  EXPECT_EQ(chamadas, 2);

  // An overflow on the second call leaves the default.
  Usar(Dois_Adaptadores);  // the list grew between the calls
  resposta_segunda = ERROR_BUFFER_OVERFLOW;
  EXPECT_EQ(MacAddress_Fisicos(), L"01-01-01-01-01-01");
}
