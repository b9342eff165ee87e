/*
 * Writes the run's start banner to the log. It upper-cases the first 14 characters of the given
 * version into VERSAO_U and frames a version-change marker when the version stored for the
 * executable differs, then stores the new version. It records the start time under "START_" plus
 * the executable name through two store calls and lists process-wide values. Family programs also
 * store two fixed entries. A std::exception is caught and logged, so a failure cuts the banner
 * short without reaching the caller.
 */
#include "banner.h"

#include "foundation/globais.h"
#include "foundation/chave_tellur.h"
#include "foundation/log.h"
#include "foundation/registro.h"
#include "foundation/texto.h"

namespace {
// The banner's fixed rows, 62 characters each.
const std::wstring LINHA_R(62, L'=');
// Blank framing rows of the same 62 characters as LINHA_R, so the middle row reads as a box.
const std::wstring LINHA_B = L"==============                             ===================";
const std::wstring LINHA_M = L"==============       MUDAN\u00C7A DE VERS\u00C3O     ===================";
const std::wstring LINHA_BUILD = L"==BUILD u3====================================================";

// Logs the same line `vezes` times; zero or a negative count logs nothing.
void Repetir(const std::wstring& linha, int vezes) {
  for (int i = 0; i < vezes; ++i) Logar(linha);
}

std::wstring Agora_Texto() { return FormatDateTime(L"yyyy-mm-dd hh:nn:ss", Agora()); }
}  // namespace

void LogarStart(const std::wstring& versao) {
  try {
    const std::wstring& E = NOME_EXE_U;
    // substr keeps shorter text whole: "v2026" becomes "V2026".
    const std::wstring V = AnsiUpperCase(versao.substr(0, 14));
    // Set before anything is logged, so code that runs after the banner sees the cut version.
    VERSAO_U = V;
    Logar(L"CLIENT_ANTERIOR_A_CRIPTOGRAFIA_DAS_CHAVES_U0=FALSE");

    // An executable with no stored version reads "?", so its first run is marked as a change.
    if (Ler_Versao_Pela_Chave(E) != V) {
      Repetir(LINHA_R, 10);
      Logar(LINHA_B);
      Logar(LINHA_M);
      Logar(LINHA_B);
      Repetir(LINHA_R, 10);
    }
    // Stored after the comparison and whether or not it differed, so the next run with the same
    // version logs no marker.
    Gravar_Versao_Na_Chave(E, V);

    Repetir(LINHA_R, 3);
    Logar(LINHA_BUILD);
    Repetir(L"=", 5);

    // Agora_Texto is called once per store, so the two start times can differ when a second turns
    // between them.
    GravarChaveEMPRESA(L"START_" + E, Agora_Texto(), false);
    GravarChaveMIREL(L"START_" + E, Agora_Texto(), false);

    Logar(L"START " + E + L" = " + V + L" ==== BUILD ============");
    Repetir(L"=", 5);
    Logar(L"EMPRESA_U[" + EMPRESA_U + L"] ============");
    if (EH_TELLURYVO_U) Logar(L"EH_TELLURYVO_U ============");
    Logar(L"DIRTEMP_ALLUSERS_U[" + DIRTEMP_ALLUSERS_U + L"] ============");
    Logar(L"Log em DIR_LOGS_U[" + DIR_LOGS_U + L"] ============");
    Logar(L"DIR_EXE_U[" + DIR_EXE_U + L"] ============");
    Logar(L"HOSTNAME_U[" + HOSTNAME_U + L"] ============");
    Logar(L"WINDOWS_64bits_U=" + Texto_Booleano(WINDOWS_64bits_U) + L" ============");
    Logar(L"TOSVersion_U0[" + TOSVersion_U0 + L"] ===================");
    Logar(L"WINDOWS10=" + Texto_Booleano(WINDOWS10) + L" WINDOWS8=" + Texto_Booleano(WINDOWS8) +
          L" WINDOWS2012=" + Texto_Booleano(WINDOWS2012) + L" WINDOWS7=" + Texto_Booleano(WINDOWS7) +
          L" WINDOWS2019=" + Texto_Booleano(WINDOWS2019) + L" ===============");
    Repetir(L"=", 3);

    Logar(L"Existem_Servicos_Citrix=FALSE em LogarStart");
    // Stored with logging on, so each of these stores adds its own line to the log.
    if (EH_FAMILIA_TELLUR_U) GravarChaveTELLUR(L"Existem_Servicos_Citrix", L"FALSE", true);
    Logar(L"WINDOWS7=" + Texto_Booleano(WINDOWS7) + L" em LogarStart");
    Logar(L"VDI_CITRIX_U=FALSE em LogarStart");
    Logar(L"DISCO_PERMANENTE_VDI_U[] em LogarStar");
    if (EH_FAMILIA_TELLUR_U) GravarChaveTELLUR(L"DISCO_PERMANENTE_VDI_U", L"", true);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em LogarStar", e);
  }
}
