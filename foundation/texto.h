// Small text, number and time routines that the whole installer shares
// (the conversions and case mapping of conversao.h with them).
#pragma once
#include <cstdint>
#include <string>

#include "conversao.h"
#include "datahora.h"

// Removes blanks and control characters at both ends.
std::wstring Trim(const std::wstring& texto);
bool Contem(const std::wstring& texto, const std::wstring& parte);

// Decimal (optionally signed, or $/0x hexadecimal) whole text; throws Falha.
long long StrToInt(const std::wstring& texto);

std::wstring DataHora_Curta(DataHora d);
std::wstring IntParaStr(int64_t valor);
// "TRUE" or "FALSE", as the log and the product key write a flag.
std::wstring Texto_Booleano(bool valor);
std::wstring IncluirBarra(const std::wstring& pasta);
std::wstring SomenteLetraseNumeros(const std::wstring& texto, const std::wstring& extras);
std::wstring SomenteNumeros(const std::wstring& texto, const std::wstring& extras);
DataHora Texto_Para_DataHora(const std::wstring& texto);
void Esperar_Segundos(int segundos);
