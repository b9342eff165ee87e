// The parts of the second-instance check and of the count that the tests
// reach: the process list counted as text, and the order of the copies by
// their creation times.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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
