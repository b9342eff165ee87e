// The bridge to the Cifrador library: loads it, binds its exports by name and
// offers the string cipher of the product key and the password, Base64 in
// both directions, Base64 into a file and the MD5 of a file.
//
// None of these routines logs; the callers do. The cipher routines return an
// error text ("ERRO 1", "ERRO=8 [...]"...) in place of their result; only
// MD5_checksum lets its failure (a Falha) reach the caller.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "cipher/cifrador.h"

// Loads the library from the program's own folder (Cifrador32.DLL in the
// 32-bit build, Cifrador64.DLL in the 64-bit one) and binds all 21 exports.
// True only when every export was found. `mensagem` is emptied and left so.
bool Carregar_Cifrador32_DLL_uD_AES(std::wstring& mensagem);
// The library's self-test: a key from the self-test pass phrase and its hex.
bool InitAES_uD_AES();

// Text -> AES-256-ECB (PKCS#7, string key) cipher bytes carried as a text
// through the ANSI code page, and back.
std::wstring Criptografar_String_Tellur_uD_AES(const std::wstring& texto);
std::wstring DesCriptografar_String_Tellur_uD_AES(const std::wstring& texto);
// The same, composed with the Base64 form: what the product key stores.
std::wstring Criptografar_Chave_Tellur_uD_AES(const std::wstring& texto);
std::wstring DesCriptografar_Chave_Tellur_uD_AES(const std::wstring& texto);

// Base64 of the text's ANSI bytes, CR LF after every 57 input bytes.
std::wstring String_to_Base64_uD_AES(const std::wstring& texto);
// MIME Base64 (characters outside the alphabet skipped) -> bytes as an ANSI
// text; empty on failure.
std::wstring Base64_to_String_uD_AES(const std::wstring& texto);
// Decodes into the file, created or replaced; false on any failure (and then
// no partly written file is left behind).
bool Base64_to_File(const std::wstring& texto, const std::wstring& arquivo);
// The same for 8-bit Base64 text too large to hold as a wide text; the text
// is released once decoded.
bool Base64_to_File(std::string&& texto, const std::wstring& arquivo);
// 32 upper-case hexadecimal digits; throws Falha for a missing or locked file.
std::wstring MD5_checksum(const std::wstring& arquivo);

// The same MD5 over bytes that come piece by piece (a download on its way);
// throws Falha when the system's provider fails.
class Md5_Incremental {
public:
  Md5_Incremental();
  ~Md5_Incremental();
  Md5_Incremental(const Md5_Incremental&) = delete;
  Md5_Incremental& operator=(const Md5_Incremental&) = delete;
  void Acrescentar(const void* p, size_t n);
  // 32 upper-case hexadecimal digits; the hash ends here.
  std::wstring Hex();

private:
  struct Estado;
  std::unique_ptr<Estado> e_;
};

// The bound entry points, one per export, named like it and of its type
// named with a leading T (TaesAttach, ...); null until bound.
namespace Eqo_tools_ud_aes {
#define AES_TIPO(nome, parametros) using T##nome = nome##_fn;
CIFRADOR_EXPORTS(AES_TIPO)
#undef AES_TIPO
#define AES_LIGADO(nome, parametros) extern T##nome nome;
CIFRADOR_EXPORTS(AES_LIGADO)
#undef AES_LIGADO

// The system's look-up of an export by name (GetProcAddress); tests replace
// it to see which names are asked for, and in what order.
extern void* (*Procurar_Exportacao)(void* dll, const char* nome);

// The library's file name for this build.
extern const wchar_t* const NOME_DLL;

// Loads `pasta` + NOME_DLL (pasta ends in a backslash) and binds the exports;
// the public loader passes the program's own folder.
bool Carregar_Da_Pasta(const std::wstring& pasta);

// The string cipher with its outcome apart from the text: false when
// `resultado` holds an error text ("ERRO ..."), not a cipher or plain text.
bool Cifrar(const std::wstring& texto, std::wstring& resultado);
bool Decifrar(const std::wstring& cifra, std::wstring& resultado);
}  // namespace Eqo_tools_ud_aes
