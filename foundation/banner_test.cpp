/*
 * Tests LogarStart against an isolated product key. The Banner fixture builds on ChaveIsolada,
 * sets the executable name and family flags, and saves the globals it changes so TearDown can
 * restore them. It also clears the Chave_MIREL tree before and after each test. Linhas turns the
 * captured log into bare texts, and Esperadas builds the exact lines expected for the fixture's
 * name. The tests cover a first run followed by a repeat, a new or short version, and a program
 * outside the family.
 */
#include "foundation/banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

#include "foundation/globais.h"
#include "foundation/registro.h"
#include "foundation/teste_chave.h"

namespace {
// The run as the installer under its own name; the maker's shared key gets a
// suffix of this process.
class Banner : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    // Saved in this order; TearDown restores by the same indexes.
    salvos_ = {NOME_EXE_U, SUFIXO_SUPERVISAO_U, VERSAO_U};
    familia_ = {EH_TELLURYVO_U, EH_FAMILIA_TELLUR_U};
    NOME_EXE_U = L"INSTALADORTELLURYVO.EXE";
    EH_TELLURYVO_U = EH_FAMILIA_TELLUR_U = true;
    SUFIXO_SUPERVISAO_U = L"_TESTE" + std::to_wstring(GetCurrentProcessId());
    // Cleared first, so a START value left by an earlier run cannot pass the check on the stored
    // time.
    win::delete_tree(HKEY_LOCAL_MACHINE, Chave_MIREL());
  }
  void TearDown() override {
    win::delete_tree(HKEY_LOCAL_MACHINE, Chave_MIREL());
    NOME_EXE_U = salvos_[0];
    SUFIXO_SUPERVISAO_U = salvos_[1];
    VERSAO_U = salvos_[2];
    EH_TELLURYVO_U = familia_[0];
    EH_FAMILIA_TELLUR_U = familia_[1];
    ChaveIsolada::TearDown();
  }
  // The log's texts without time and process id.
  std::vector<std::string> Linhas() {
    std::vector<std::string> r;
    std::istringstream s(iso_.log());
    // Matches a prefix of date, time with milliseconds, and process id, each followed by a space,
    // and removes it.
    const std::regex cabeca(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} \d+ )");
    for (std::string l; std::getline(s, l);) {
      // A CR LF log leaves a CR after getline; dropping it lets lines compare with the expected
      // texts.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      r.push_back(std::regex_replace(l, cabeca, ""));
    }
    return r;
  }
  std::vector<std::wstring> salvos_;
  std::vector<bool> familia_;
};

std::string U8(const std::wstring& t) { return Para_std_string_UTF8(t); }
std::string B(bool b) { return b ? "TRUE" : "FALSE"; }

// With `mudou` the marker adds 23 lines (10 rows, 3 box rows, 10 rows) to the 34 of an unmarked
// run, which gives 57.
std::vector<std::string> Esperadas(bool mudou, const std::string& v) {
  const std::string R(62, '=');
  std::vector<std::string> e = {"CLIENT_ANTERIOR_A_CRIPTOGRAFIA_DAS_CHAVES_U0=FALSE"};
  if (mudou) {
    e.insert(e.end(), 10, R);
    e.push_back("==============                             ===================");
    // The UTF-8 bytes of the banner's two escaped letters. The literal is split because "A" is a
    // hex digit and would otherwise extend the \x87 escape.
    e.push_back("==============       MUDAN\xC3\x87" "A DE VERS\xC3\x83O     ===================");
    e.push_back("==============                             ===================");
    e.insert(e.end(), 10, R);
  }
  e.insert(e.end(), 3, R);
  e.push_back("==BUILD u3====================================================");
  e.insert(e.end(), 5, "=");
  // Only fits the fixture's executable name and a family program: the EH_TELLURYVO_U line and both
  // store lines are always included.
  e.push_back("START INSTALADORTELLURYVO.EXE = " + v + " ==== BUILD ============");
  e.insert(e.end(), 5, "=");
  e.push_back("EMPRESA_U[" + U8(EMPRESA_U) + "] ============");
  e.push_back("EH_TELLURYVO_U ============");
  e.push_back("DIRTEMP_ALLUSERS_U[" + U8(DIRTEMP_ALLUSERS_U) + "] ============");
  e.push_back("Log em DIR_LOGS_U[" + U8(DIR_LOGS_U) + "] ============");
  e.push_back("DIR_EXE_U[" + U8(DIR_EXE_U) + "] ============");
  e.push_back("HOSTNAME_U[" + U8(HOSTNAME_U) + "] ============");
  e.push_back("WINDOWS_64bits_U=" + B(WINDOWS_64bits_U) + " ============");
  e.push_back("TOSVersion_U0[" + U8(TOSVersion_U0) + "] ===================");
  e.push_back("WINDOWS10=" + B(WINDOWS10) + " WINDOWS8=" + B(WINDOWS8) + " WINDOWS2012=" + B(WINDOWS2012) +
              " WINDOWS7=" + B(WINDOWS7) + " WINDOWS2019=" + B(WINDOWS2019) + " ===============");
  e.insert(e.end(), 3, "=");
  e.push_back("Existem_Servicos_Citrix=FALSE em LogarStart");
  // The line that GravarChaveTELLUR logs for a store made with logging on, keyed by the
  // upper-cased name.
  e.push_back("Gravada chave[EXISTEM_SERVICOS_CITRIX]=[" +
              U8(Criptografar_Chave_Tellur_uD_AES(L"EXISTEM_SERVICOS_CITRIX")) + "][" +
              U8(Criptografar_Chave_Tellur_uD_AES(L"FALSE")) + "] em GravarChaveTELLUR");
  e.push_back("WINDOWS7=" + B(WINDOWS7) + " em LogarStart");
  e.push_back("VDI_CITRIX_U=FALSE em LogarStart");
  e.push_back("DISCO_PERMANENTE_VDI_U[] em LogarStar");
  e.push_back("Gravada chave[DISCO_PERMANENTE_VDI_U]=[" +
              U8(Criptografar_Chave_Tellur_uD_AES(L"DISCO_PERMANENTE_VDI_U")) + "][" +
              U8(Criptografar_Chave_Tellur_uD_AES(L"")) + "] em GravarChaveTELLUR");
  return e;
}
}  // namespace

TEST_F(Banner, PrimeiraExecucaoEAsSeguintes) {
  // Fourteen digits followed by other text, so only the digits become the version.
  LogarStart(L"20260105093000 SEGUNDA 05 JANEIRO VERAPPEQO TELLUR");
  EXPECT_EQ(VERSAO_U, L"20260105093000");
  std::vector<std::string> linhas = Linhas();
  EXPECT_EQ(linhas, Esperadas(true, "20260105093000"));
  // 55 banner lines including the 23 of the marker, plus the two lines logged by the stores.
  EXPECT_EQ(linhas.size(), 55u + 2u);  // its own lines and the two stores that log

  // What it leaves in the product key and in the maker's shared key.
  EXPECT_EQ(Ler_Versao_Pela_Chave(L"INSTALADORTELLURYVO.EXE"), L"20260105093000");
  const std::regex data(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  // The start time is checked for its shape only, since its value depends on the clock.
  EXPECT_TRUE(std::regex_match(U8(LerChaveTELLUR2(L"START_INSTALADORTELLURYVO.EXE", L"?")), data));
  EXPECT_EQ(LerChaveTELLUR2(L"Existem_Servicos_Citrix", L"?"), L"FALSE");
  EXPECT_EQ(Guardado(L"DISCO_PERMANENTE_VDI_U"), Trim(Criptografar_Chave_Tellur_uD_AES(L"")));
  // The version, the start time and the two fixed entries.
  EXPECT_EQ(Quantos_Valores(), 4u);
  EXPECT_TRUE(std::regex_match(
      U8(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, Chave_MIREL(), L"START_INSTALADORTELLURYVO.EXE", L"?")), data));

  // The same version again, even with other text after its 14 digits.
  iso_.limpar();
  LogarStart(L"20260105093000 outra coisa");
  linhas = Linhas();
  EXPECT_EQ(linhas, Esperadas(false, "20260105093000"));
  // Without the marker's 23 lines: 32 banner lines and the two store lines.
  EXPECT_EQ(linhas.size(), 32u + 2u);
  EXPECT_EQ(Quantos_Valores(), 4u);
}

TEST_F(Banner, VersaoNovaOuCurta) {
  // An older stored version, so the first case is a change.
  Gravar_Versao_Na_Chave(L"INSTALADORTELLURYVO.EXE", L"20250101000000");
  const std::pair<const wchar_t*, const wchar_t*> casos[] = {
      {L"20260105093000xyz", L"20260105093000"},  // a new version, cut to 14: marked
      {L"v2026", L"V2026"},                       // shorter than 14: used whole, upper-cased
  };
  // The second case differs from the version the first case stored, so both are marked.
  for (auto [texto, v] : casos) {
    iso_.limpar();
    LogarStart(texto);
    EXPECT_EQ(VERSAO_U, v);
    EXPECT_EQ(Linhas(), Esperadas(true, U8(v)));
    // Read with a lower-case name; the entry is still found because the name is upper-cased before
    // use.
    EXPECT_EQ(Ler_Versao_Pela_Chave(L"instaladortelluryvo.exe"), v);
  }
}

TEST_F(Banner, ProgramaForaDaFamilia) {
  NOME_EXE_U = L"SETUP.EXE";
  EH_TELLURYVO_U = EH_FAMILIA_TELLUR_U = false;
  LogarStart(L"20260105093000");
  const std::vector<std::string> linhas = Linhas();
  // 57 lines less the EH_TELLURYVO_U line and the two store lines, because neither store runs
  // outside the family.
  EXPECT_EQ(linhas.size(), 54u);  // no EH_TELLURYVO_U line, no logged stores
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "EH_TELLURYVO_U ============"), 0);
  // With the family flag off, the two fixed entries are never written.
  EXPECT_EQ(Quantos_Valores(), 2u);  // the version and the start time only
  EXPECT_EQ(Ler_Versao_Pela_Chave(L"SETUP.EXE"), L"20260105093000");
}
