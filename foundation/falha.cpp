/*
 * Builds the failure types and the system's message texts. Falha keeps the wide message and hands
 * runtime_error its UTF-8 form. FalhaWin32 puts a context before the trimmed system text for its
 * code. Mensagem_Da_Excecao returns a Falha's wide message, or converts what() from UTF-8 for any
 * other exception.
 */
#include "falha.h"

#include "conversao.h"

Falha::Falha(const std::wstring& mensagem)
    : std::runtime_error(Para_std_string_UTF8(mensagem)), mensagem_(mensagem) {}

FalhaWin32::FalhaWin32(const std::wstring& contexto, DWORD codigo)
    : Falha(contexto.empty() ? Texto_Erro_Sistema(codigo)
                             : contexto + L": " + Texto_Erro_Sistema(codigo)),
      codigo_(codigo) {}

std::wstring Texto_Da_Mensagem(DWORD codigo, HMODULE modulo) {
  wchar_t* buffer = nullptr;
  const DWORD origem = modulo != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  // With ALLOCATE_BUFFER the system allocates the text itself, so it must be released with
  // LocalFree below, even when n is zero.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | origem | FORMAT_MESSAGE_IGNORE_INSERTS, modulo, codigo,
                           0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring texto;
  if (n != 0 && buffer != nullptr) texto.assign(buffer, n);
  if (buffer != nullptr) LocalFree(buffer);
  return texto;
}

std::wstring Texto_Erro_Sistema(DWORD codigo) {
  std::wstring texto = Texto_Da_Mensagem(codigo);
  while (!texto.empty() && (texto.back() == L' ' || texto.back() == L'\r' ||
                            texto.back() == L'\n' || texto.back() == L'.' || texto.back() == L'\t'))
    texto.pop_back();
  return texto;
}

std::wstring Mensagem_Da_Excecao(const std::exception& e) {
  if (auto* f = dynamic_cast<const Falha*>(&e)) return f->mensagem();
  return Texto_De_UTF8(e.what());
}
