// Small text, number and time routines that the whole installer shares.
#pragma once
#include <cstdint>
#include <string>

#include "datahora.h"

// UTF-16 -> UTF-8 bytes, up to the first NUL.
std::string Para_std_string_UTF8(const std::wstring& texto);
std::wstring Texto_De_UTF8(const std::string& bytes);
// The ANSI code page round trip of the 8-bit library interface.
std::string Para_Ansi(const std::wstring& texto);
std::wstring Texto_De_Ansi(const std::string& bytes);

// Upper and lower case by the system's rules (accented letters included).
std::wstring AnsiUpperCase(const std::wstring& texto);
std::wstring AnsiLowerCase(const std::wstring& texto);
// Removes blanks and control characters at both ends.
std::wstring Trim(const std::wstring& texto);
bool Contem(const std::wstring& texto, const std::wstring& parte);

// Decimal (optionally signed, or $/0x hexadecimal) whole text; throws Falha.
long long StrToInt(const std::wstring& texto);

std::wstring DataHora_Curta(DataHora d);
std::wstring IntParaStr(int64_t valor);
std::wstring IncluirBarra(const std::wstring& pasta);
std::wstring SomenteLetraseNumeros(const std::wstring& texto, const std::wstring& extras);
std::wstring SomenteNumeros(const std::wstring& texto, const std::wstring& extras);
DataHora Texto_Para_DataHora(const std::wstring& texto);
void Esperar_Segundos(int segundos);
