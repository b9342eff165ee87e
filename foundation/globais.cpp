/*
 * Fills the program-wide globals once, at static start-up. The first pass sets the constants, the
 * executable's own name and folder in upper case, and the flags taken from that name and from the
 * Windows description. The second pass builds the folders and log names from those values and from
 * environment variables, so it must run after the first. The Program Files paths are worked out on
 * first use and cached until Esquecer_Program_Files. Inicializar_Constantes_Globais_Para runs the
 * first pass for any path the caller gives.
 */
#include "globais.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "caminho.h"
#include "configuracao.h"
#include "conversao.h"
#include "versao_windows.h"

std::wstring CODIGO_EQO_U, CODIGO_TELLUR_U, QUEBRA_LINHA_U, NOME_SRVTELLURYVO_EXE_U,
    NOME_NEXCOM2_EXE_U, IP_MICRO_U;
std::wstring WSKO_KOLOGIN_V1_U, WSKO_ATIVIDADE_V2_U, WSKO_EXECUTAVEIS_V1_U, WSKO_RELAT_KO_V1_U,
    WSKO_TRANSFERE_DADOS_V1_U, WSKO_NEXCOM2_V1_U, WYVO_ATIVIDADE_V2_U, WYVO_LOGIN_V2_U,
    WYVO_GERENCIAMENTO_V2_U, WYVO_TRANSFERE_DADOS_V2_U;
std::wstring NOME_EXE_U, DIR_EXE_U, TOSVersion_U0;
bool EH_TELLURYVO_U, EH_INSTALADORTELLURYVO_U, WINDOWS_64bits_U, WINDOWS7, WINDOWS2012, WINDOWS8,
    WINDOWS10, WINDOWS2019;
bool EH_FAMILIA_TELLUR_U, EH_MAQUINA_DESENVOLVIMENTO_U;
std::wstring EMPRESA_U, DIR_PROGRAMA_U, HOSTNAME_U, DIRTEMP_ALLUSERS_U, DIR_LOGS_U,
    DIR_ALLUSERS_EQO_U, DIR_DADOS_EMPRESA_U, FN_LOG_U, FN_LOG_ERROS_U, SUFIXO_SUPERVISAO_U,
    CAMINHO_SRVTELLURYVO_EXE_U;
std::wstring VERSAO_U;
bool EH_KO_U;
Linha_Exec Tabela_Exec[TAMANHO_TABELA_EXEC];

namespace {
std::wstring cache_program_files_tellur, cache_program_files_eqo;
bool tem_cache_tellur = false, tem_cache_eqo = false;

// The log reads these values, and the text helpers log: this unit stands
// below both, on the conversions alone, with its own copy of two one-liners.
bool Contem(const std::wstring& texto, const wchar_t* parte) { return texto.find(parte) != std::wstring::npos; }
std::wstring IncluirBarra(const std::wstring& pasta) {
  return !pasta.empty() && pasta.back() == L'\\' ? pasta : pasta + L'\\';
}

bool Um_De(const std::wstring& nome, std::initializer_list<const wchar_t*> nomes) {
  return std::any_of(nomes.begin(), nomes.end(), [&](const wchar_t* n) { return nome == n; });
}

// A 32-bit program on 64-bit Windows sees the x86 folder as ProgramFiles; the
// 64-bit build asks for that same folder by its own name.
constexpr const char* VARIAVEL_PROGRAM_FILES = sizeof(void*) == 8 ? "ProgramFiles(x86)" : "ProgramFiles";

std::wstring Program_Files_Com(const wchar_t* pasta) {
  return IncluirBarra(AnsiUpperCase(globais_detalhe::Variavel_Ambiente(VARIAVEL_PROGRAM_FILES))) + pasta;
}

// GetModuleFileNameW returns the buffer size when it truncates, so n below the size means the
// whole path. Otherwise the buffer doubles and the call is repeated.
std::wstring Caminho_Proprio() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring Log_De(const std::wstring& nome_exe) { return Trocar_Extensao(nome_exe, L".LOG"); }
}  // namespace

namespace globais_detalhe {
std::wstring Variavel_Ambiente(const char* nome) {
  static std::vector<char> buffer(65535);
  DWORD n = GetEnvironmentVariableA(nome, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::to_wstring(n >= buffer.size() ? 0 : n);
  return Texto_De_Ansi(std::string(buffer.data(), n));
}

void Esquecer_Program_Files() {
  // The next call to either Program Files function reads the environment again.
  tem_cache_tellur = tem_cache_eqo = false;
  cache_program_files_tellur.clear();
  cache_program_files_eqo.clear();
}

void Inicializar_Constantes_Globais_Para(const std::wstring& caminho_exe) {
  CODIGO_EQO_U = L"EQO";
  CODIGO_TELLUR_U = L"TELLUR";
  QUEBRA_LINHA_U = L"\n";
  NOME_SRVTELLURYVO_EXE_U = L"SRVTELLURYVO.EXE";
  NOME_NEXCOM2_EXE_U = L"NEXCOM2.EXE";
  WSKO_KOLOGIN_V1_U = L"wsko_kologin_v1";
  WSKO_ATIVIDADE_V2_U = L"wsko_atividade_v2";
  WSKO_EXECUTAVEIS_V1_U = L"wsko_executaveis_v1";
  WSKO_RELAT_KO_V1_U = L"wsko_relat_ko_v1";
  WSKO_TRANSFERE_DADOS_V1_U = L"wsko_transfere_dados_v1";
  WSKO_NEXCOM2_V1_U = L"wsko_nexcom2_v1";
  WYVO_ATIVIDADE_V2_U = L"wyvo_atividade_v2";
  WYVO_LOGIN_V2_U = L"wyvo_login_v2";
  WYVO_GERENCIAMENTO_V2_U = L"wyvo_gerenciamento_v2";
  WYVO_TRANSFERE_DADOS_V2_U = L"wyvo_transfere_dados_v2";

  // Splits at the last slash of either kind. For example, "C:\app\x.exe" gives the folder
  // "C:\APP\" and the name "X.EXE". With no slash, the whole path is the name and the folder is
  // empty.
  const size_t barra = caminho_exe.find_last_of(L"\\/");
  const std::wstring pasta = barra == std::wstring::npos ? L"" : caminho_exe.substr(0, barra + 1);
  NOME_EXE_U = AnsiUpperCase(barra == std::wstring::npos ? caminho_exe : caminho_exe.substr(barra + 1));
  DIR_EXE_U = AnsiUpperCase(pasta);

  IP_MICRO_U = L"127.0.0.1";

  EH_TELLURYVO_U = Um_De(NOME_EXE_U, {L"TELLURYVO.EXE", L"SRVTELLURYVO.EXE", L"NEXCOM2.EXE",
                                      L"SRVVDITELLURYVO.EXE", L"ATUALIZADORTELLURYVO.EXE",
                                      L"TELLURYVOMSG.EXE", L"GERENCIADORTELLURYVO.EXE",
                                      L"TELLURYVOBLK.EXE", L"INSTALADORTELLURYVO.EXE",
                                      L"DESINSTALADORTELLURYVO.EXE", L"KOTOTEM.EXE"});
  EH_INSTALADORTELLURYVO_U = NOME_EXE_U == L"INSTALADORTELLURYVO.EXE";

  const VersaoWindows v = Ler_Versao_Windows();
  WINDOWS_64bits_U = v.x64;
  TOSVersion_U0 = AnsiUpperCase(Descricao_Windows(v));
  // Each flag is a substring test on the upper-cased description; "2012" and "2019" match anywhere
  // in it.
  WINDOWS7 = Contem(TOSVersion_U0, L"WINDOWS 7");
  WINDOWS2012 = Contem(TOSVersion_U0, L"2012");
  WINDOWS8 = Contem(TOSVersion_U0, L"WINDOWS 8");
  WINDOWS10 = Contem(TOSVersion_U0, L"WINDOWS 10");
  WINDOWS2019 = Contem(TOSVersion_U0, L"2019");

  // Puts every entry of the execution table back to its value-initialized state.
  for (Linha_Exec& linha : Tabela_Exec) linha = Linha_Exec{};
}
}  // namespace globais_detalhe

void Inicializar_Constantes_Globais() {
  globais_detalhe::Inicializar_Constantes_Globais_Para(Caminho_Proprio());
}

void Inicializar_Pastas_Globais() {
  // The family is chosen by name: one of the three listed names, or any name containing "TELLUR".
  // It decides the company code, the program folder and the log folder.
  EH_FAMILIA_TELLUR_U =
      Um_De(NOME_EXE_U, {L"KOTOTEM.EXE", L"KOLOGIN.EXE", L"NEXCOM2.EXE"}) || Contem(NOME_EXE_U, L"TELLUR");
  EMPRESA_U = EH_FAMILIA_TELLUR_U ? CODIGO_TELLUR_U : CODIGO_EQO_U;
  DIR_PROGRAMA_U = EH_FAMILIA_TELLUR_U ? DIR_PROGRAM_FILES_TELLUR_U() : DIR_PROGRAM_FILES_EQO_U();

  HOSTNAME_U = Nome_do_Computador();
  const std::wstring desenvolvimento = configuracao::NOME_MAQUINA_DESENVOLVIMENTO;
  // An empty configured name never matches, so an unset configuration marks no machine as a
  // development one.
  EH_MAQUINA_DESENVOLVIMENTO_U = !desenvolvimento.empty() && HOSTNAME_U == desenvolvimento;

  using globais_detalhe::Variavel_Ambiente;
  DIRTEMP_ALLUSERS_U = IncluirBarra(AnsiUpperCase(Variavel_Ambiente("ALLUSERSPROFILE")));
  // Unlike DIRTEMP_ALLUSERS_U, this keeps the variable's case. For example, "C:\ProgramData" gives
  // "C:\ProgramData\" + EMPRESA_U + "\".
  DIR_LOGS_U = IncluirBarra(IncluirBarra(Variavel_Ambiente("ALLUSERSPROFILE")) + EMPRESA_U);
  DIR_ALLUSERS_EQO_U = IncluirBarra(IncluirBarra(Variavel_Ambiente("ALLUSERSPROFILE")) + CODIGO_EQO_U);
  DIR_DADOS_EMPRESA_U = DIR_LOGS_U;

  // Log_De swaps the executable's extension for ".LOG", so every program of a family shares one
  // error log but keeps its own log.
  FN_LOG_U = DIR_LOGS_U + Log_De(NOME_EXE_U);
  FN_LOG_ERROS_U = DIR_LOGS_U + EMPRESA_U + L"_ERROS.LOG";

  SUFIXO_SUPERVISAO_U = Um_De(NOME_EXE_U, {L"MIREL.EXE", L"ESPORA.EXE", L"MIRELPLAYER.EXE",
                                           L"MFTP.EXE", L"SINOS.EXE", L"TELAPLAYER.EXE"})
                            ? L"_SUPERVISAO"
                            : L"";
  CAMINHO_SRVTELLURYVO_EXE_U = DIR_PROGRAMA_U + NOME_SRVTELLURYVO_EXE_U;
}

std::wstring DIR_PROGRAM_FILES_TELLUR_U() {
  // The environment is read once; later calls return the cached text even if ProgramFiles changes.
  if (!tem_cache_tellur) {
    cache_program_files_tellur = Program_Files_Com(L"Tellur\\");
    tem_cache_tellur = true;
  }
  return cache_program_files_tellur;
}

std::wstring DIR_PROGRAM_FILES_EQO_U() {
  if (!tem_cache_eqo) {
    cache_program_files_eqo = Program_Files_Com(L"Eqo\\");
    tem_cache_eqo = true;
  }
  return cache_program_files_eqo;
}

std::wstring Caminho_TELLURYVO_EXE() { return DIR_PROGRAM_FILES_TELLUR_U() + L"TELLURYVO.EXE"; }

bool EH_TELLURYVOBLKEXE_U() {
  const std::wstring caminho = DIR_PROGRAM_FILES_TELLUR_U() + L"TELLURYVOBLK.EXE";
  // Only the file-name part of the built path is compared, so the folder plays no part in the
  // answer.
  return NOME_EXE_U == AnsiUpperCase(caminho.substr(caminho.find_last_of(L'\\') + 1));
}

std::wstring Nome_do_Computador() {
  try {
    std::vector<wchar_t> buffer(32767);
    DWORD n = static_cast<DWORD>(buffer.size());
    // Gives an empty text when the system call fails, and "?" when allocating the buffer throws.
    if (!GetComputerNameW(buffer.data(), &n)) return L"";
    return std::wstring(buffer.data(), n);
  } catch (...) {
    return L"?";
  }
}

namespace {
// Both passes run before WinMain, in this order, as the unit's start-up.
struct Inicio {
  // Within this unit, inicio is defined after the globals it fills, so they are already
  // constructed when it runs.
  Inicio() {
    Inicializar_Constantes_Globais();
    Inicializar_Pastas_Globais();
  }
} inicio;
}  // namespace
