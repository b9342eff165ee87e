// The ground floor of the foundation: code-page conversions and case mapping
// by the system's rules. It includes nothing of ours, so the failure type,
// the log and the text helpers can all stand on it.
#pragma once
#include <cstddef>
#include <string>

// UTF-16 -> UTF-8 bytes, up to the first NUL.
std::string Para_std_string_UTF8(const std::wstring& texto);
std::wstring Texto_De_UTF8(const std::string& bytes);
// The ANSI code page round trip of the 8-bit library interface.
std::string Para_Ansi(const std::wstring& texto);
std::wstring Texto_De_Ansi(const std::string& bytes);
// `n` bytes in the code page `pagina` (a Windows code page number) -> UTF-16.
std::wstring Texto_Da_Pagina(unsigned pagina, const char* bytes, size_t n);

// Upper and lower case by the system's rules (accented letters included).
std::wstring AnsiUpperCase(const std::wstring& texto);
std::wstring AnsiLowerCase(const std::wstring& texto);
