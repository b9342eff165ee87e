// The program's own failure type: what a catch block logs through
// Logar_Excecao. It carries a message; a Win32 failure also its code.
#pragma once
#include <windows.h>
#include <stdexcept>
#include <string>

class Falha : public std::runtime_error {
public:
  explicit Falha(const std::wstring& mensagem);
  const std::wstring& mensagem() const noexcept { return mensagem_; }

private:
  std::wstring mensagem_;
};

// A failed system call: the message is the system's text for its code.
class FalhaWin32 : public Falha {
public:
  FalhaWin32(const std::wstring& contexto, DWORD codigo);
  DWORD codigo() const noexcept { return codigo_; }

private:
  DWORD codigo_;
};

// The system's message for an error code, without trailing blanks, line
// breaks and full stops.
std::wstring Texto_Erro_Sistema(DWORD codigo);
// The message for a code as its table holds it: the system's, or that of
// `modulo` (a library with its own codes); empty when there is none.
std::wstring Texto_Da_Mensagem(DWORD codigo, HMODULE modulo = nullptr);

// The message of any caught exception, as the log shows it.
std::wstring Mensagem_Da_Excecao(const std::exception& e);
