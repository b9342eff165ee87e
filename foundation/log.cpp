#include "log.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "conversao.h"
#include "datahora.h"
#include "falha.h"
#include "globais.h"
#include "handle.h"

namespace {
// Copies of the program writing one file take turns, or the system (Wine,
// where an append finds the end, then writes there) lets one line overwrite
// another. They wait for one another on a mutex named after the file: each
// holds it for one write only, and it hands the turn on in order, with no
// polling. Inside it each also holds, for its write, the lock of a byte far
// past any end of the file, as copies of earlier versions take turns. Any
// program that can read the file can hold that byte, or every byte, for as
// long as it likes (a backup, a viewer that locks): the line does not wait
// for it, but is written without the byte after a few tries within a few
// milliseconds, and the next lines of that file after a single try, until a
// try gets it again. A write into a range that another program locks is
// refused (on Windows): that line is lost, as with a file held open.
constexpr DWORD ESPERA_DAS_COPIAS_MS = 500;  // reached only by a copy stopped inside its write
constexpr LONGLONG ESPERA_DO_BYTE_MS = 2;

std::wstring Nome_Da_Vez(const std::wstring& arquivo) {
  std::wstring nome = L"Local\\TellurLog:" + AnsiUpperCase(arquivo);
  std::replace(nome.begin() + 6, nome.end(), L'\\', L'/');  // only the namespace takes a backslash
  return nome;
}

// Per file: whether its last line found the byte held through its tries.
std::atomic<bool> byte_preso_log{false}, byte_preso_erros{false};

bool Travar_Byte_Da_Vez(HANDLE f, OVERLAPPED& vez, std::atomic<bool>& preso) {
  const bool uma_tentativa = preso;
  vez.Offset = static_cast<DWORD>(BYTE_DA_VEZ_DO_LOG);
  vez.OffsetHigh = static_cast<DWORD>(BYTE_DA_VEZ_DO_LOG >> 32);
  LARGE_INTEGER frequencia, inicio, agora;
  QueryPerformanceFrequency(&frequencia);
  QueryPerformanceCounter(&inicio);
  for (;;) {
    if (LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &vez)) {
      preso = false;
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return false;  // a file system without locks
    QueryPerformanceCounter(&agora);
    if (uma_tentativa || (agora.QuadPart - inicio.QuadPart) * 1000 >= ESPERA_DO_BYTE_MS * frequencia.QuadPart) {
      preso = true;
      return false;
    }
    Sleep(0);
  }
}

void Acrescentar_Linha(const std::wstring& arquivo, std::atomic<bool>& byte_preso, const std::wstring& linha) {
  // Text mode on disk: every line feed, the closing one too, becomes CR LF;
  // one that already follows a CR is left as it is.
  std::wstring texto;
  texto.reserve(linha.size() + 2);
  for (wchar_t c : linha) {
    if (c == L'\n' && (texto.empty() || texto.back() != L'\r')) texto += L'\r';
    texto += c;
  }
  texto += L"\r\n";
  const std::string bytes = Para_std_string_UTF8(texto);
  // Read access too: a handle for appending alone cannot take the lock.
  KernelHandle f(CreateFileW(arquivo.c_str(), FILE_READ_DATA | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;
  // No mutex (a name too long, say): the byte alone.
  KernelHandle copias(CreateMutexW(nullptr, FALSE, Nome_Da_Vez(arquivo).c_str()));
  const DWORD espera = copias ? WaitForSingleObject(copias.get(), ESPERA_DAS_COPIAS_MS) : WAIT_FAILED;
  const bool na_vez = espera == WAIT_OBJECT_0 || espera == WAIT_ABANDONED;  // abandoned: a copy ended mid-write
  OVERLAPPED vez{};
  const bool travado = Travar_Byte_Da_Vez(f.get(), vez, byte_preso);
  DWORD escritos = 0;
  WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
  if (travado) UnlockFileEx(f.get(), 0, 1, 0, &vez);
  if (na_vez) ReleaseMutex(copias.get());
}

std::wstring Carimbo() { return FormatDateTime(L"yyyy-mm-dd hh:nn:ss:zzz", Agora()); }
std::wstring Pid() { return std::to_wstring(GetCurrentProcessId()); }
}  // namespace

void Logar(const std::wstring& texto) {
  Acrescentar_Linha(FN_LOG_U, byte_preso_log, Carimbo() + L" " + Pid() + L" " + texto);
  for (const wchar_t* marca : {L"ERRO", L"ATENCAO", L"ATEN\u00C7\u00C3O"}) {
    if (texto.find(marca) != std::wstring::npos) {
      Logar_Erros(texto);
      break;
    }
  }
}

void Logar_Erros(const std::wstring& texto) {
  Acrescentar_Linha(FN_LOG_ERROS_U, byte_preso_erros, Carimbo() + L" " + NOME_EXE_U + L" " + Pid() + L" " + texto);
}

std::wstring Linha_Excecao(const std::wstring& texto, const std::exception& e) {
  const DWORD ultimo = GetLastError();  // whatever system call failed last
  return L"**ERRO** " + texto + L" E.Message[" + Mensagem_Da_Excecao(e) + L"] [" +
         Texto_Erro_Sistema(ultimo) + L"]";
}

void Logar_Excecao(const std::wstring& texto, const std::exception& e) {
  Logar(Linha_Excecao(texto, e));
}

void Logar_Entre_Reguas(int largura, const std::wstring& texto) {
  const std::wstring regua(static_cast<size_t>(largura), L'=');
  Logar(regua);
  Logar(texto);
  Logar(regua);
}

void LogarStop() {
  try {
    Logar(L"STOP " + NOME_EXE_U + L" ================");
    Logar(std::wstring(60, L'='));
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em LogarStop", e);
  }
}
