#include "foundation/identidade.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/globais.h"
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
  GravarChaveTELLUR(L"TELLURYVO_OPERACAO_U", L"TeamA", false);
  EXPECT_EQ(TELLURYVO_Operacao_U(), L"teama");

  EXPECT_FALSE(TELLURYVO_Logado_U());
  const std::pair<const wchar_t*, bool> casos[] = {
      {L"TRUE", true}, {L"true", true}, {L"tRuE", true}, {L"1", false}, {L"yes", false}, {L"", false},
  };
  for (auto [guardado, esperado] : casos) {
    GravarChaveTELLUR(L"TELLURYVO_Logado_U", guardado, false);
    EXPECT_EQ(TELLURYVO_Logado_U(), esperado) << Para_std_string_UTF8(guardado);
  }
}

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
  HOSTNAME_U = L"OUTRO";
  EXPECT_EQ(TELLURYVO_ID_MICRO_U(), id);
  EXPECT_EQ(iso_.log(), "");
}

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

TEST_F(Identidade, IdComNomesNoLimite) {
  const std::wstring digitos = SomenteLetraseNumeros(MacAddress_Fisicos(), L"");
  const std::pair<std::wstring, std::wstring> nomes[] = {
      {L"ABCDEFGHIJKLMNO", L"ABCDEFGHIJKLMNO_"},  // 15 characters leave 14 for the MAC
      {L"", L"_"},
  };
  for (const auto& [host, inicio] : nomes) {
    win::delete_tree(HKEY_LOCAL_MACHINE, chave_);
    HOSTNAME_U = host;
    std::wstring esperado = inicio + digitos;
    esperado = (esperado + std::wstring(30, L'0')).substr(0, 30);
    EXPECT_EQ(TELLURYVO_ID_MICRO_U(), esperado);
  }
}

TEST(Mac, FormaDoTexto) {
  const std::wstring mac = MacAddress_Fisicos();
  if (mac != L"01-01-01-01-01-01") {
    EXPECT_EQ(mac.size() % 17, 0u);
    EXPECT_GE(mac.size(), 34u);  // one adapter alone gives the default
    EXPECT_TRUE(std::regex_match(Para_std_string_UTF8(mac), std::regex("([0-9A-F]{2}(:[0-9A-F]{2}){5})+")));
  }
}
