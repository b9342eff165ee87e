#include "log.h"

#include <windows.h>

#include "conversao.h"
#include "datahora.h"
#include "falha.h"
#include "globais.h"
#include "handle.h"

namespace {
void Acrescentar_Linha(const std::wstring& arquivo, const std::wstring& linha) {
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
  // Where an append is not one step (Wine finds the end, then writes there),
  // two copies writing at once overwrite each other's lines. Every writer
  // holds, for its one write, the lock of a byte far past any end of the
  // file: the copies take turns, and no write, ours or another program's,
  // meets the locked byte.
  OVERLAPPED vez{};
  vez.OffsetHigh = 0x7FFFFFFF;
  const bool travado = LockFileEx(f.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &vez) != FALSE;
  DWORD escritos = 0;
  WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
  if (travado) UnlockFileEx(f.get(), 0, 1, 0, &vez);
}

std::wstring Carimbo() { return FormatDateTime(L"yyyy-mm-dd hh:nn:ss:zzz", Agora()); }
std::wstring Pid() { return std::to_wstring(GetCurrentProcessId()); }
}  // namespace

void Logar(const std::wstring& texto) {
  Acrescentar_Linha(FN_LOG_U, Carimbo() + L" " + Pid() + L" " + texto);
  for (const wchar_t* marca : {L"ERRO", L"ATENCAO", L"ATEN\u00C7\u00C3O"}) {
    if (texto.find(marca) != std::wstring::npos) {
      Logar_Erros(texto);
      break;
    }
  }
}

void Logar_Erros(const std::wstring& texto) {
  Acrescentar_Linha(FN_LOG_ERROS_U, Carimbo() + L" " + NOME_EXE_U + L" " + Pid() + L" " + texto);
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
