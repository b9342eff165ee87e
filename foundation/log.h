// The program's log and the error log that every program of the same
// company code shares. Each line opens, appends and closes its file; a line
// that cannot be written is lost without a word.
#pragma once
#include <exception>
#include <string>

// The byte whose lock gives copies writing one log their turn, far past any
// end of the file. Copies of every version take turns on it: keep it.
constexpr unsigned long long BYTE_DA_VEZ_DO_LOG = 0x7FFFFFFF00000000ULL;

void Logar(const std::wstring& texto);
void Logar_Erros(const std::wstring& texto);
void Logar_Excecao(const std::wstring& texto, const std::exception& e);
void LogarStop();
// A text between two rules of `largura` equals signs: three lines.
void Logar_Entre_Reguas(int largura, const std::wstring& texto);

// The exception line, as Logar_Excecao writes it.
std::wstring Linha_Excecao(const std::wstring& texto, const std::exception& e);
