// The product key HKLM\SOFTWARE\TELLUR (32-bit view), shared with the other
// programs of the agent family: value names (upper-cased) and values are
// stored as the Base64 of their AES encryption under the string key. The
// library must be bound (Carregar_Cifrador32_DLL_uD_AES) before first use.
#pragma once
#include <string>

#include "foundation/datahora.h"

void GravarChaveTELLUR(const std::wstring& nome, const std::wstring& valor, bool logar);
std::wstring LerChaveTELLUR2(const std::wstring& nome, const std::wstring& padrao);
bool LerChaveTELLUR2_Bool(const std::wstring& nome, bool padrao);
double LerChaveTELLUR2_Float(const std::wstring& nome, double padrao);
// The local time less the offset in seconds stored as "FUSO".
DataHora Horario_Sincronizado_KoLogin_U();
// "VERSAO_" + the executable's upper-cased name (".EXE" added unless it holds
// ".EXE" or ".DLL"); "?" when none is stored.
std::wstring Ler_Versao_Pela_Chave(const std::wstring& nome_exe);
void Gravar_Versao_Na_Chave(const std::wstring& nome_exe, const std::wstring& versao);
// The company key, which for this program is the product key.
void GravarChaveEMPRESA(const std::wstring& nome, const std::wstring& valor, bool logar);
// Placeholder: logs three lines, returns the empty text.
std::wstring TELLURYVO_Usuario_U();

namespace chave_tellur_detalhe {
// The key path under HKEY_LOCAL_MACHINE: "SOFTWARE\TELLUR". Tests point it at
// a key of their own process.
extern std::wstring CHAVE_PRODUTO;
}  // namespace chave_tellur_detalhe
