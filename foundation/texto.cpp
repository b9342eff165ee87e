/*
 * Trims text, parses integers and packed date-times, filters characters against a set, and sleeps
 * in quarter-second steps. StrToInt is the one strict parser: it throws Falha on any stray
 * character or overflow. Texto_Para_DataHora builds on StrToInt and turns any failure into a
 * default DataHora. The filters return their input unchanged when something throws.
 */
#include "texto.h"

#include <windows.h>

#include "falha.h"
#include "log.h"

namespace {
// The 26 capitals, the 19 Portuguese accented capitals, the ten digits.
const std::wstring CONJUNTO_LETRAS_NUMEROS =
    L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    L"\u00C7\u00C3\u00C1\u00C2\u00C0\u00C9\u00C8\u00CA\u00CD\u00CC\u00CE\u00D5\u00D4\u00D3"
    L"\u00D2\u00DB\u00DA\u00D9\u00DC"
    L"0123456789";
}  // namespace

std::wstring Trim(const std::wstring& texto) {
  // Every code up to the space counts as blank, so L"\t a \r\n" gives L"a". All-blank or empty
  // text gives an empty string.
  size_t i = 0, j = texto.size();
  while (i < j && texto[i] <= L' ') ++i;
  while (j > i && texto[j - 1] <= L' ') --j;
  return texto.substr(i, j - i);
}

bool Contem(const std::wstring& texto, const std::wstring& parte) {
  return texto.find(parte) != std::wstring::npos;
}

// Only spaces are skipped, and only in front. A sign comes before a "$" or "0x" prefix, so "-$1F"
// gives -31. A trailing blank, or a bare "0x", throws.
long long StrToInt(const std::wstring& texto) {
  size_t i = 0;
  while (i < texto.size() && texto[i] == L' ') ++i;
  bool negativo = false;
  if (i < texto.size() && (texto[i] == L'-' || texto[i] == L'+')) negativo = texto[i++] == L'-';
  int base = 10;
  if (i < texto.size() && texto[i] == L'$') { base = 16; ++i; }
  else if (i + 1 < texto.size() && texto[i] == L'0' && (texto[i + 1] == L'x' || texto[i + 1] == L'X')) {
    base = 16; i += 2;
  }
  if (i >= texto.size()) throw Falha(L"'" + texto + L"' is not a valid integer value");
  long long v = 0;
  for (; i < texto.size(); ++i) {
    wchar_t c = texto[i];
    int d;
    if (c >= L'0' && c <= L'9') d = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f') d = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F') d = c - L'A' + 10;
    else throw Falha(L"'" + texto + L"' is not a valid integer value");
    // This checks before multiplying. With base 10, v=922337203685477580 and d=7, the limit is
    // 922337203685477580, so the value 9223372036854775807 passes; with d=8 the limit is
    // 922337203685477579 and it throws. Because of that, -9223372036854775808 cannot be parsed.
    if (v > (0x7FFFFFFFFFFFFFFFLL - d) / base) throw Falha(L"'" + texto + L"' is not a valid integer value");
    v = v * base + d;
  }
  return negativo ? -v : v;
}

std::wstring DataHora_Curta(DataHora d) { return FormatDateTime(L"dd-mm hh:nn", d); }

std::wstring IntParaStr(int64_t valor) { return std::to_wstring(valor); }

std::wstring Texto_Booleano(bool valor) { return valor ? L"TRUE" : L"FALSE"; }

std::wstring IncluirBarra(const std::wstring& pasta) {
  if (!pasta.empty() && pasta.back() == L'\\') return pasta;
  return pasta + L'\\';
}

// Each character is upper-cased alone and looked up, but the original is kept. With no extras,
// "ção-1" gives "ção1".
std::wstring SomenteLetraseNumeros(const std::wstring& texto, const std::wstring& extras) {
  std::wstring r;
  try {
    r = texto;
    const std::wstring conjunto = CONJUNTO_LETRAS_NUMEROS + extras;
    size_t i = 0;
    while (i < r.size()) {
      if (conjunto.find(AnsiUpperCase(r.substr(i, 1))) != std::wstring::npos)
        ++i;
      else
        r.erase(i, 1);
    }
    return r;
  } catch (const std::exception& e) {
    // Logs the partly filtered text and returns the unfiltered input.
    Logar_Excecao(L"Erro em SomenteLetraseNumeros(" + r + L")", e);
    return texto;
  }
}

std::wstring SomenteNumeros(const std::wstring& texto, const std::wstring& extras) {
  try {
    const std::wstring conjunto = L"0123456789" + extras;
    std::wstring r;
    for (wchar_t c : texto)
      if (conjunto.find(c) != std::wstring::npos) r += c;
    return r;
  } catch (...) {
    return texto;
  }
}

DataHora Texto_Para_DataHora(const std::wstring& texto) {
  try {
    // Expects YYYYMMDDhhmmsszzz, after an optional '?'. The 33 zeros keep every field in range for
    // short text: "2024" reads month and day as 00 and clamps both to 1.
    std::wstring t = texto + std::wstring(33, L'0');
    if (t[0] == L'?') t.erase(0, 1);
    auto campo = [&](size_t inicio, size_t n) { return static_cast<int>(StrToInt(t.substr(inicio - 1, n))); };
    int ano = campo(1, 4), mes = campo(5, 2), dia = campo(7, 2);
    int hora = campo(9, 2), minuto = campo(11, 2), segundo = campo(13, 2), ms = campo(15, 3);
    // Only the year, month, day and a negative hour are clamped. Minutes, seconds, milliseconds
    // and a large hour go to EncodeTime as read.
    if (ano < 1990) ano = 1990;
    if (mes <= 0) mes = 1;
    if (mes > 12) mes = 12;
    if (dia <= 0) dia = 1;
    if (hora < 0) hora = 0;
    DataHora d = EncodeDate(ano, mes, dia);
    d.valor += EncodeTime(hora, minuto, segundo, ms).valor;
    return d;
  } catch (...) {
    return {};
  }
}

// Zero or negative seconds return at once.
void Esperar_Segundos(int segundos) {
  try {
    for (int i = 0; i < segundos; ++i) {
      for (int k = 0; k < 4; ++k) {
        Sleep(250);
        Sleep(0);
      }
    }
  } catch (...) {
  }
}
