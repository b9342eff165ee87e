// Processes by executable file name, from a fresh system snapshot at every
// query. Names are compared whole, after upper-casing both sides.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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

namespace processos_detalhe {
// How many times a name occurs in a process list text, counted whole.
int Contar_Na_Lista(const std::wstring& lista, const std::wstring& exe);

// A process of the snapshot with its creation time (FILETIME units), none
// when it could not be read.
struct Processo {
  DWORD pid = 0;
  std::wstring nome;
  std::optional<ULONGLONG> criacao;
};
// The snapshot's processes of that name, each with its creation time.
std::vector<Processo> Processos_Do_Nome(const std::wstring& exe);
// This process (its name NOME_EXE_U), its creation time read; throws when
// that time cannot be read.
Processo Este_Processo();
// How many of `processos` started before `proprio`; `proprio` itself and
// those without a creation time never count.
int Contar_Anteriores(const std::vector<Processo>& processos, const Processo& proprio);
}  // namespace processos_detalhe
