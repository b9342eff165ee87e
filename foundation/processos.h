// Processes by executable file name, from a fresh system snapshot at every
// query. Names are compared whole, after upper-casing both sides.
#pragma once
#include <string>

// ";" then every process's executable file name followed by ";", in the
// snapshot's order and case; "?" when the list cannot be taken.
std::wstring ActiveTasks_2();
bool Tem_Em_ActiveTasks(const std::wstring& exe);
int Quantidade_em_ActiveTasks(const std::wstring& exe);
// Another instance of this program (NOME_EXE_U) runs besides this one and
// started before it: an earlier creation time, or the same time and a lower
// process id. So of copies started together the first one stays and every
// later one ends. A process of that name whose creation time cannot be read
// (gone meanwhile, or not ours to query) does not count: at worst two copies
// both stay, never both end.
bool Ja_Executando();
// Terminates every process of that name; the outcome for the last one,
// false when none was found.
bool PararProcesso(const std::wstring& exe);
// True when no process of that file name runs any more at its end; falls
// back on taskkill, which it does not wait for.
bool PararProcesso_Garantido(const std::wstring& exe);
