// Runs inside isolated test hosts whose computer name and adapters the build
// chooses (see CMakeLists.txt), each with a Wine prefix of its own, so the
// real product key starts empty.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include "foundation/globais.h"
#include "foundation/chave_tellur.h"
#include "foundation/identidade.h"
#include "foundation/teste_cifrador.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
class Hospedeiro : public ::testing::Test {
protected:
  void SetUp() override { Ligar_Cifrador(); }
  LogIsolado iso_;
};
}  // namespace

// PC01 with 00:1a:2b:3c:4d:5e and 00:50:56:c0:00:08.
TEST_F(Hospedeiro, DoisAdaptadores) {
  EXPECT_EQ(HOSTNAME_U, L"PC01");
  EXPECT_EQ(MacAddress_Fisicos(), L"00:1A:2B:3C:4D:5E00:50:56:C0:00:08");
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), L"PC01_001A2B3C4D5E005056C000080");
  EXPECT_EQ(LerChaveTELLUR2(L"TELLURYVO_ID_MICRO_U", L""), L"PC01_001A2B3C4D5E005056C000080");
}

// PC01 with 00:1a:2b:3c:4d:5e alone. On Windows that one record fits the
// first call's buffer and the rule gives the default text; Wine asks for
// more than one record even for one adapter (752 bytes in the 64-bit build),
// so here the rule goes on to the second call and lists it. The answer 0 is
// covered by AdaptadoresSimulados in the unit tests.
TEST_F(Hospedeiro, UmAdaptador) {
  IP_ADAPTER_INFO um{};
  ULONG tamanho = sizeof um;
  const bool cabe = GetAdaptersInfo(&um, &tamanho) == ERROR_SUCCESS;
  const std::wstring mac = cabe ? L"01-01-01-01-01-01" : L"00:1A:2B:3C:4D:5E";
  EXPECT_EQ(MacAddress_Fisicos(), mac);
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), (L"PC01_" + SomenteLetraseNumeros(mac, L"") + std::wstring(30, L'0')).substr(0, 30));
}

// PC01 with no adapter at all.
TEST_F(Hospedeiro, SemAdaptador) {
  EXPECT_EQ(MacAddress_Fisicos(), L"01-01-01-01-01-01");
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), L"PC01_010101010101" + std::wstring(13, L'0'));
}

// ESTACAO-LOJA-07 (15 characters, a hyphen kept) with the two adapters of
// the first case, the second lowercase as given.
TEST_F(Hospedeiro, NomeDe15Caracteres) {
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), L"ESTACAO-LOJA-07_001A2B3C4D5E00");
}
