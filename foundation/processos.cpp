/*
 * Finds, counts and stops processes by executable name through Toolhelp snapshots. ActiveTasks_2
 * builds a list of every process name separated by ";", and Tem_Em_ActiveTasks and
 * Quantidade_em_ActiveTasks search it without regard to case. Ja_Executando compares creation
 * times of the processes with this program's name to decide whether an earlier copy runs.
 * PararProcesso ends each process of a name, and PararProcesso_Garantido repeats that and then
 * falls back on taskkill. The public routines catch std::exception and log it instead of passing
 * it on.
 */
#include "processos.h"
#include "processos_detalhe.h"

#include <windows.h>
#include <tlhelp32.h>

#include "foundation/globais.h"
#include "foundation/caminho.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/texto.h"

namespace {
// GetLastError is read when this is called, so it must come right after the failing call.
std::wstring Erro_Sistema_Agora() { return Texto_Erro_Sistema(GetLastError()); }

PROCESSENTRY32W Entrada_Vazia() {
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;  // the wide record
  return e;
}
// 556 bytes in the 32-bit build; the 64-bit record has wider fields.
static_assert(sizeof(void*) == 8 || sizeof(PROCESSENTRY32W) == 556);

std::wstring Nome_Da_Entrada(const PROCESSENTRY32W& e) {
  // szExeFile is a fixed array of MAX_PATH characters; wcsnlen keeps the read inside it even
  // without a terminator.
  return std::wstring(e.szExeFile, wcsnlen(e.szExeFile, MAX_PATH));
}

// Joins the two halves into one 64-bit count, so creation times compare with <.
ULONGLONG Em_Numero(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The creation time of a process, or the error that kept it unread.
std::optional<ULONGLONG> Criacao(HANDLE processo, DWORD& erro) {
  FILETIME criacao{}, fim{}, nucleo{}, usuario{};
  if (!GetProcessTimes(processo, &criacao, &fim, &nucleo, &usuario)) {
    erro = GetLastError();
    return std::nullopt;
  }
  erro = ERROR_SUCCESS;
  return Em_Numero(criacao);
}

std::optional<ULONGLONG> Criacao_Do_Pid(DWORD pid) {
  // Limited information: granted for processes that deny fuller access.
  KernelHandle processo(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!processo) return std::nullopt;  // ended since the snapshot, or not ours to query
  DWORD erro = ERROR_SUCCESS;
  return Criacao(processo.get(), erro);
}
}  // namespace

namespace processos_detalhe {
int Contar_Na_Lista(const std::wstring& lista, const std::wstring& exe) {
  const std::wstring procurado = L";" + AnsiUpperCase(exe) + L";";
  std::wstring trabalho = L";" + AnsiUpperCase(lista) + L";";
  int n = 0;
  // Example: list "A.EXE;B.EXE;A.EXE" and exe "a.exe" give ";;A.EXE;B.EXE;A.EXE;;"; the first
  // match at 1 erases 7 characters, leaving ";B.EXE;A.EXE;;", and the second erases 12, so the
  // count is 2.
  for (size_t p = trabalho.find(procurado); p != std::wstring::npos; p = trabalho.find(procurado)) {
    // Up to and including the name: its closing ";" opens the rest.
    trabalho.erase(0, p + 1 + procurado.size() - 2);
    ++n;
  }
  return n;
}

std::vector<Processo> Processos_Do_Nome(const std::wstring& exe) {
  const std::wstring nome = AnsiUpperCase(exe);
  // Unlike ActiveTasks_2, failures here throw; Ja_Executando catches them.
  KernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) throw FalhaWin32(L"CreateToolhelp32Snapshot", GetLastError());
  PROCESSENTRY32W e = Entrada_Vazia();
  if (!Process32FirstW(snap.get(), &e)) throw FalhaWin32(L"Process32FirstW", GetLastError());
  std::vector<Processo> achados;
  do {
    if (AnsiUpperCase(Nome_Da_Entrada(e)) == nome)
      achados.push_back(Processo{e.th32ProcessID, Nome_Da_Entrada(e), Criacao_Do_Pid(e.th32ProcessID)});
  } while (Process32NextW(snap.get(), &e));
  return achados;
}

Processo Este_Processo() {
  DWORD erro = ERROR_SUCCESS;
  // Throws when its own time cannot be read, so Contar_Anteriores never gets a proprio without a
  // time from here.
  Processo p{GetCurrentProcessId(), NOME_EXE_U, Criacao(GetCurrentProcess(), erro)};
  if (!p.criacao) throw FalhaWin32(L"GetProcessTimes", erro);
  return p;
}

// Example: own process 200 created at 1000; 100 at 1000 (tie, lower id), 300 at 900 and 400 at
// 1100 give a count of 2.
int Contar_Anteriores(const std::vector<Processo>& processos, const Processo& proprio) {
  int n = 0;
  for (const Processo& p : processos) {
    // Without a time a process cannot be placed: left out, not counted, since
    // two copies that cannot read each other would otherwise both end.
    if (p.pid == proprio.pid || !p.criacao || !proprio.criacao) continue;
    // Times can tie (the clock's tick): the lower id then counts as first.
    if (*p.criacao < *proprio.criacao || (*p.criacao == *proprio.criacao && p.pid < proprio.pid)) ++n;
  }
  return n;
}
}  // namespace processos_detalhe

// Gives ";A.EXE;B.EXE;", with names in their own case and each followed by ";"; "?" when the
// snapshot cannot be read.
std::wstring ActiveTasks_2() {
  std::wstring resultado = L"?";
  try {
    KernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) {
      Logar(L"INVALID_HANDLE_VALUE [" + Erro_Sistema_Agora() + L"] em ActiveTasks_2");
      return resultado;
    }
    PROCESSENTRY32W e = Entrada_Vazia();
    if (!Process32FirstW(snap.get(), &e)) {
      Logar(L"NOT Process32First [" + Erro_Sistema_Agora() + L"] em ActiveTasks_2");
      return resultado;
    }
    std::wstring nomes;
    do {
      nomes += Nome_Da_Entrada(e) + L";";
    } while (Process32NextW(snap.get(), &e));
    if (!nomes.empty()) resultado = L";" + nomes;
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em ActiveTasks_2", ex);
    resultado = L"?";
  }
  return resultado;
}

bool Tem_Em_ActiveTasks(const std::wstring& exe) {
  try {
    const std::wstring lista = ActiveTasks_2();
    // An unreadable list counts as not running.
    if (lista == L"?") return false;
    // Wrapping both sides in ";" matches whole names only: "NOTE.EXE" is not found inside
    // "MYNOTE.EXE".
    return Contem(L";" + AnsiUpperCase(lista) + L";", L";" + AnsiUpperCase(exe) + L";");
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em Tem_Em_ActiveTasks", ex);
    return false;
  }
}

int Quantidade_em_ActiveTasks(const std::wstring& exe) {
  try {
    const std::wstring lista = ActiveTasks_2();
    if (lista == L"?") return 0;
    return processos_detalhe::Contar_Na_Lista(lista, exe);
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em Quantidade_em_ActiveTasks", ex);
    return 0;
  }
}

bool Ja_Executando() {
  bool resultado = false;
  try {
    Logar(L"NOME_EXE_U[" + NOME_EXE_U + L"] em Ja_Executando");
    // Only an earlier copy counts: of two started together exactly one ends.
    using namespace processos_detalhe;
    // Both may raise: read in a fixed order, not the compiler's.
    const std::vector<Processo> processos = Processos_Do_Nome(NOME_EXE_U);
    const Processo proprio = Este_Processo();
    if (Contar_Anteriores(processos, proprio) >= 1) {
      resultado = true;
      Logar(L"TRUE em Ja_Executando");
    }
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em Ja_Executando", ex);
  }
  return resultado;
}

bool PararProcesso(const std::wstring& exe) {
  bool resultado = false;
  std::wstring nome;
  try {
    nome = AnsiUpperCase(exe);
    // The snapshot holds more than processes, but only process entries are walked.
    KernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0));
    if (!snap) {
      Logar(L"SnaP INVALID_HANDLE_VALUE em PararProcesso **************");
      return false;
    }
    PROCESSENTRY32W e = Entrada_Vazia();
    if (!Process32FirstW(snap.get(), &e)) {
      Logar(L"NOT Process32First [" + Erro_Sistema_Agora() + L"] em PararProcesso");
      return false;
    }
    do {
      const std::wstring daqui = AnsiUpperCase(Nome_Da_Entrada(e));
      if (daqui != nome) continue;
      KernelHandle processo(OpenProcess(PROCESS_TERMINATE, FALSE, e.th32ProcessID));
      // Overwritten for each match, so the answer reports the last process of that name in the
      // snapshot.
      resultado = processo && TerminateProcess(processo.get(), 0);
      Logar(L"[" + daqui + (resultado ? L"] Terminado em PararProcesso" : L"] n\u00E3o Terminado em PararProcesso"));
    } while (Process32NextW(snap.get(), &e));
  } catch (const std::exception& ex) {
    // nome stays empty when the upper-casing itself failed, so the name as given is logged.
    Logar_Excecao(L"Erro em PararProcesso(" + (nome.empty() ? exe : nome) + L")", ex);
  }
  return resultado;
}

bool PararProcesso_Garantido(const std::wstring& exe) {
  bool sumiu = false;
  try {
    const std::wstring nome = AnsiUpperCase(Nome_Do_Caminho(exe));
    Logar(L"exe[" + nome + L"] PararProcesso_Garantido");
    bool roda = true;
    // Up to 1000 rounds of stopping and checking, with no pause between them, ending as soon as
    // the name is missing from the list.
    for (int passo = 0; passo < 1000 && roda; ++passo) {
      PararProcesso(nome);
      roda = Tem_Em_ActiveTasks(nome);
    }
    // Tem_Em_ActiveTasks answers false when the list cannot be read, so that case also returns
    // true.
    if (!Tem_Em_ActiveTasks(nome)) {
      sumiu = true;
      return true;
    }
    try {
      const std::string comando = Para_std_string_UTF8(L"taskkill /F /IM " + nome);
      const UINT rc = WinExec(comando.c_str(), SW_HIDE);
      // WinExec returns more than 31 on success; 0 means out of memory, and other small values are
      // passed on as the error code.
      if (rc <= 31) throw FalhaWin32(L"WinExec", rc == 0 ? ERROR_NOT_ENOUGH_MEMORY : rc);
    } catch (const std::exception& ex) {
      Logar_Excecao(L"Erro de Winexec em PararProcesso_Garantido", ex);
    }
    // taskkill is not waited for: this answer is usually still "running".
    sumiu = !Tem_Em_ActiveTasks(nome);
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em PararProcesso_Garantido", ex);
  }
  return sumiu;
}
