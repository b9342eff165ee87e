// The date-time value used across the program: days since 1899-12-30 as a
// double, the fraction being the time of day; 0 stands for no date.
#pragma once
#include <string>

struct DataHora {
  double valor = 0.0;
  friend bool operator==(DataHora, DataHora) = default;
};

struct PartesDataHora {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
};

bool Ano_Bissexto(int ano);
int Dias_No_Mes(int ano, int mes);
// Both throw Falha for a date or time that does not exist.
DataHora EncodeDate(int ano, int mes, int dia);
DataHora EncodeTime(int hora, int minuto, int segundo, int milissegundo);
PartesDataHora DecodeDataHora(DataHora d);
DataHora Agora();  // local time

// Formats with the tokens yyyy, mm, dd, hh, nn, ss, zzz; ':' is the system's
// time separator; everything else is literal.
std::wstring FormatDateTime(const std::wstring& formato, DataHora d);
