// Process-wide values, filled by the two start-up passes before WinMain and
// read everywhere afterwards.
#pragma once
#include <string>

// Constants.
extern std::wstring CODIGO_EQO_U, CODIGO_TELLUR_U, QUEBRA_LINHA_U, NOME_SRVTELLURYVO_EXE_U,
    NOME_NEXCOM2_EXE_U, IP_MICRO_U;
// Web-service identifiers.
extern std::wstring WSKO_KOLOGIN_V1_U, WSKO_ATIVIDADE_V2_U, WSKO_EXECUTAVEIS_V1_U,
    WSKO_RELAT_KO_V1_U, WSKO_TRANSFERE_DADOS_V1_U, WSKO_NEXCOM2_V1_U, WYVO_ATIVIDADE_V2_U,
    WYVO_LOGIN_V2_U, WYVO_GERENCIAMENTO_V2_U, WYVO_TRANSFERE_DADOS_V2_U;
// Identity, family and Windows.
extern std::wstring NOME_EXE_U, DIR_EXE_U, TOSVersion_U0;
extern bool EH_TELLURYVO_U, EH_INSTALADORTELLURYVO_U, WINDOWS_64bits_U, WINDOWS7, WINDOWS2012,
    WINDOWS8, WINDOWS10, WINDOWS2019;
// Company, folders and files.
extern bool EH_FAMILIA_TELLUR_U, EH_MAQUINA_DESENVOLVIMENTO_U;
extern std::wstring EMPRESA_U, DIR_PROGRAMA_U, HOSTNAME_U, DIRTEMP_ALLUSERS_U, DIR_LOGS_U,
    DIR_ALLUSERS_EQO_U, DIR_DADOS_EMPRESA_U, FN_LOG_U, FN_LOG_ERROS_U, SUFIXO_SUPERVISAO_U,
    CAMINHO_SRVTELLURYVO_EXE_U;
// Set after start-up.
extern std::wstring VERSAO_U;
extern bool EH_KO_U;

// The endpoint table: 100 rows, numbered 0 to 99.
struct Linha_Exec {
  std::wstring url, id_webservices, user, key;
};
constexpr int TAMANHO_TABELA_EXEC = 100;
extern Linha_Exec Tabela_Exec[TAMANHO_TABELA_EXEC];

void Inicializar_Constantes_Globais();
void Inicializar_Pastas_Globais();

std::wstring DIR_PROGRAM_FILES_TELLUR_U();
std::wstring DIR_PROGRAM_FILES_EQO_U();
std::wstring Caminho_TELLURYVO_EXE();
bool EH_TELLURYVOBLKEXE_U();
std::wstring Nome_do_Computador();

namespace globais_detalhe {
// The first pass for a given executable path (the program's own by default);
// tests start the passes over with another name or environment.
void Inicializar_Constantes_Globais_Para(const std::wstring& caminho_exe);
void Esquecer_Program_Files();
// The 8-bit environment read of the start-up rules: "0" when unset.
std::wstring Variavel_Ambiente(const char* nome);
}  // namespace globais_detalhe
