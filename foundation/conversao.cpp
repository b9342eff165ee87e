/*
 * Thin wrappers over the Win32 code-page and case calls. Each conversion asks first for the output
 * length with no buffer, then fills a buffer of that size.
 */
#include "conversao.h"

#include <windows.h>

namespace {
std::string Converter_Para(UINT pagina, const std::wstring& texto) {
  // Empty input returns at once, since a zero length is not a valid input for the call.
  if (texto.empty()) return {};
  int n = WideCharToMultiByte(pagina, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(pagina, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n,
                      nullptr, nullptr);
  return r;
}

// Maps a copy in place; any flag other than LCMAP_UPPERCASE lowers the case.
std::wstring Mapear(const std::wstring& texto, DWORD bandeira) {
  std::wstring r = texto;
  if (!r.empty()) {
    if (bandeira == LCMAP_UPPERCASE)
      CharUpperBuffW(r.data(), static_cast<DWORD>(r.size()));
    else
      CharLowerBuffW(r.data(), static_cast<DWORD>(r.size()));
  }
  return r;
}
}  // namespace

std::string Para_std_string_UTF8(const std::wstring& texto) {
  // Cuts at the first NUL; when there is none, find gives npos and substr keeps all of the text.
  return Converter_Para(CP_UTF8, texto.substr(0, texto.find(L'\0')));
}
std::wstring Texto_De_UTF8(const std::string& bytes) { return Texto_Da_Pagina(CP_UTF8, bytes.data(), bytes.size()); }
std::string Para_Ansi(const std::wstring& texto) { return Converter_Para(CP_ACP, texto); }
std::wstring Texto_De_Ansi(const std::string& bytes) { return Texto_Da_Pagina(CP_ACP, bytes.data(), bytes.size()); }

std::wstring Texto_Da_Pagina(unsigned pagina, const char* bytes, size_t n) {
  if (n == 0) return {};
  const int m = MultiByteToWideChar(pagina, 0, bytes, static_cast<int>(n), nullptr, 0);
  std::wstring r(static_cast<size_t>(m), L'\0');
  MultiByteToWideChar(pagina, 0, bytes, static_cast<int>(n), r.data(), m);
  return r;
}

std::wstring AnsiUpperCase(const std::wstring& texto) { return Mapear(texto, LCMAP_UPPERCASE); }
std::wstring AnsiLowerCase(const std::wstring& texto) { return Mapear(texto, LCMAP_LOWERCASE); }
