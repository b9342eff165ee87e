// The version marker that every executable of the product family carries:
// the build's date and time as 14 digits, the weekday, day and month in
// Portuguese, the word VERAPPEQO and the family word.
#pragma once
#include <string>

// The installer's own marker: one contiguous 8-bit text in the executable's
// data, so that a reader finds it in the file. Its first 14 characters are
// the version.
extern const char MARCA_VERSAO_INSTALADOR[];
std::wstring Marca_Versao_Instalador();

// The digits in front of the marker word inside an executable file (at
// least 5, normally the 14 of the version), or "?". With copiar the file is
// read from a copy in DIR_ALLUSERS_EQO_U, deleted afterwards.
std::wstring VersaoDoExeEqo(const std::wstring& exe, const std::wstring& codigo, bool copiar);
// The same, up to the given number of tries with a pause after each miss.
std::wstring VersaoDoExeEqo_X(const std::wstring& exe, const std::wstring& codigo, bool copiar, int tentativas);
// A placeholder: logs that it is still to be written and returns "?".
std::wstring VersaoDoExeEqo_PeloTxt(const std::wstring& exe);
