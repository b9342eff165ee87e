/*
 * Keeps dates as serial days since 1899-12-30 as a double, with the time of day as the fraction.
 * Dates convert by era arithmetic in both directions. The encoders reject impossible dates and
 * times with Falha, the decoder rounds to whole milliseconds, and FormatDateTime assembles its
 * output from the decoded parts.
 */
#include "datahora.h"

#include <windows.h>

#include <cmath>

#include "falha.h"

namespace {
// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long long Dias_Desde_Base(int y, int m, int d) {
  // Counts January and February in the previous year so that a leap day falls at the end. Trace
  // for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 -
  // 719468 + 25569 gives 25569.
  y -= m <= 2;
  // Floors the division for negative years, where plain integer division would round toward zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: 1899-12-30 .. 1970-01-01
}

// Inverts Dias_Desde_Base: 25569 gives back 1970-01-01.
void Data_De_Dias(long long z, int& y, int& m, int& d) {
  z -= 25569;
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Only pads with leading zeros and never truncates, so Dois(5, 2) is "05" while a five-digit year
// stays whole.
std::wstring Dois(int v, int largura) {
  std::wstring s = std::to_wstring(v);
  while (static_cast<int>(s.size()) < largura) s.insert(s.begin(), L'0');
  return s;
}

std::wstring Separador_Hora() {
  wchar_t sep[8] = {};
  // Falls back to ":" when the locale call fails or returns an empty separator.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, sep, 8) > 0 && sep[0] != 0) return sep;
  return L":";
}
}  // namespace

bool Ano_Bissexto(int ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

int Dias_No_Mes(int ano, int mes) {
  static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Expects mes in 1..12. EncodeDate checks the month before calling this, so the table is never
  // indexed out of range.
  return mes == 2 && Ano_Bissexto(ano) ? 29 : dias[mes - 1];
}

DataHora EncodeDate(int ano, int mes, int dia) {
  if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > Dias_No_Mes(ano, mes))
    throw Falha(L"Invalid argument to date encode");
  return {static_cast<double>(Dias_Desde_Base(ano, mes, dia))};
}

DataHora EncodeTime(int hora, int minuto, int segundo, int milissegundo) {
  if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 ||
      milissegundo < 0 || milissegundo > 999)
    throw Falha(L"Invalid argument to time encode");
  // Example: 12:00:00.000 gives 43200000 ms, which is 0.5 of a day.
  const double ms = ((hora * 60.0 + minuto) * 60.0 + segundo) * 1000.0 + milissegundo;
  return {ms / 86400000.0};
}

PartesDataHora DecodeDataHora(DataHora d) {
  PartesDataHora p;
  const double dias = std::floor(d.valor);
  long long ms = std::llround((d.valor - dias) * 86400000.0);
  long long z = static_cast<long long>(dias);
  // Rounding a fraction just below 1 can reach 86400000 ms; that rolls into the next day so the
  // hour stays within 0..23.
  if (ms >= 86400000) { ms -= 86400000; ++z; }
  Data_De_Dias(z, p.ano, p.mes, p.dia);
  p.milissegundo = static_cast<int>(ms % 1000);
  p.segundo = static_cast<int>(ms / 1000 % 60);
  p.minuto = static_cast<int>(ms / 60000 % 60);
  p.hora = static_cast<int>(ms / 3600000);
  return p;
}

DataHora Agora() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  DataHora d = EncodeDate(st.wYear, st.wMonth, st.wDay);
  // Date and time come from a single GetLocalTime reading, so they cannot straddle midnight.
  d.valor += EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds).valor;
  return d;
}

std::wstring FormatDateTime(const std::wstring& formato, DataHora d) {
  const PartesDataHora p = DecodeDataHora(d);
  std::wstring r;
  for (size_t i = 0; i < formato.size();) {
    // Tokens are matched at each position in a fixed order, with longer ones first. "mm" is always
    // the month and minutes are "nn", and a lone 'y', 'h' or 'z' is copied literally.
    auto e = [&](const wchar_t* token) { return formato.compare(i, wcslen(token), token) == 0; };
    if (e(L"yyyy")) { r += Dois(p.ano, 4); i += 4; }
    else if (e(L"zzz")) { r += Dois(p.milissegundo, 3); i += 3; }
    else if (e(L"mm")) { r += Dois(p.mes, 2); i += 2; }
    else if (e(L"dd")) { r += Dois(p.dia, 2); i += 2; }
    else if (e(L"hh")) { r += Dois(p.hora, 2); i += 2; }
    else if (e(L"nn")) { r += Dois(p.minuto, 2); i += 2; }
    else if (e(L"ss")) { r += Dois(p.segundo, 2); i += 2; }
    else if (formato[i] == L':') { r += Separador_Hora(); ++i; }
    else { r += formato[i]; ++i; }
  }
  return r;
}
