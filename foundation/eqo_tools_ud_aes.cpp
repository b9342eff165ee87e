#include "eqo_tools_ud_aes.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/base64.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/texto.h"

namespace Eqo_tools_ud_aes {
#define AES_LIGADO(nome, parametros) T##nome nome;
CIFRADOR_EXPORTS(AES_LIGADO)
#undef AES_LIGADO

// A 64-bit process cannot load the 32-bit build.
const wchar_t* const NOME_DLL = sizeof(void*) == 8 ? L"Cifrador64.DLL" : L"Cifrador32.DLL";

namespace {
// Unit data, process-wide.
std::string Control;  // "*" once the self-test ran; empty means null
std::string PassStr;
int PassLen = 0;
std::string KeyStr, VecStr, HexStr;

// Key material is wiped, not merely released, when the program ends.
void Apagar(std::string& s) {
  if (!s.empty()) SecureZeroMemory(s.data(), s.size());
  s.clear();
}
struct Finalizacao {
  ~Finalizacao() {
    Apagar(Control);
    Apagar(PassStr);
    Apagar(KeyStr);
    Apagar(VecStr);
    Apagar(HexStr);
  }
} finalizacao;

// The exports are looked up in this order, every one even after one was not
// found.
#define AES_ORDEM_DE_LIGACAO(X)                                                                           \
  X(aesAttach) X(aesByteToHex) X(aesDecryptBlocks) X(aesDecryptFile) X(aesEncryptBlocks) X(aesEncryptFile) \
  X(aesErrorText) X(aesGetInteger) X(aesHexToByte) X(aesInitAES) X(aesMakeRandom) X(aesMakeUserKey)       \
  X(aesPadBuffer) X(aesSleep) X(aesVerifyControl) X(aesXorBits) X(aesEncryptWrite) X(aesReadDecrypt)      \
  X(aesSha256) X(aesSha256Data) X(aesSha256File)

// That order names every export of the library exactly once.
#define AES_NOME(nome) #nome,
#define AES_NOME_EXPORTADO(nome, parametros) #nome,
constexpr const char* ORDEM[] = {AES_ORDEM_DE_LIGACAO(AES_NOME)};
constexpr const char* EXPORTADOS[] = {CIFRADOR_EXPORTS(AES_NOME_EXPORTADO)};
#undef AES_NOME
#undef AES_NOME_EXPORTADO
constexpr bool Iguais(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool Cada_Exportado_Uma_Vez() {
  for (const char* e : EXPORTADOS) {
    int vezes = 0;
    for (const char* o : ORDEM) vezes += Iguais(e, o) ? 1 : 0;
    if (vezes != 1) return false;
  }
  return std::size(ORDEM) == std::size(EXPORTADOS);
}
static_assert(Cada_Exportado_Uma_Vez());

void* Procurar_No_Sistema(void* dll, const char* nome) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(dll), nome));
}

template <class F>
bool Ligar(HMODULE dll, const char* nome, F& ponteiro) {
  ponteiro = reinterpret_cast<F>(Procurar_Exportacao(dll, nome));
  return ponteiro != nullptr;
}

// A call through an entry point that was never bound fails like any other
// exception inside the routine.
template <class F>
F Ligado(F ponteiro, const wchar_t* nome) {
  if (ponteiro == nullptr)
    throw Falha(std::wstring(L"Entry point ") + nome + L" of the encryption library is not bound");
  return ponteiro;
}
#define AES(nome) Ligado(nome, L"" #nome)

void* Bloco(std::string& control) { return control.empty() ? nullptr : control.data(); }

// The string key: its characters as ANSI bytes are the AES-256 key itself.
std::vector<unsigned char> Chave_String() {
  const std::string k = configuracao::CHAVE_STRING_AES_A;
  return std::vector<unsigned char>(k.begin(), k.end());
}

}  // namespace

void* (*Procurar_Exportacao)(void* dll, const char* nome) = &Procurar_No_Sistema;

bool Carregar_Da_Pasta(const std::wstring& pasta) {
  if (pasta.empty()) return false;
  const std::wstring caminho = pasta + NOME_DLL;
  // A full path, and the library's own dependencies from its folder and
  // System32 only: never the current folder or PATH.
  HMODULE dll = LoadLibraryExW(caminho.c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)  // system without those flags
    dll = LoadLibraryExW(caminho.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll == nullptr) return false;
  // Deliberately never unloaded (so not held in a ModuleHandle): the
  // pointers stay valid for the whole run.
  bool todos = true;
#define AES_LIGAR(nome) todos &= Ligar(dll, #nome, nome);
  AES_ORDEM_DE_LIGACAO(AES_LIGAR)
#undef AES_LIGAR
  return todos;
}

}  // namespace Eqo_tools_ud_aes

bool Carregar_Cifrador32_DLL_uD_AES(std::wstring& mensagem) {
  mensagem.clear();
  try {
    // The program's own folder, never the search order: the current folder
    // and PATH could hold a planted library of that name.
    return Eqo_tools_ud_aes::Carregar_Da_Pasta(DIR_EXE_U);
  } catch (...) {
    return false;
  }
}

namespace Eqo_tools_ud_aes {
namespace {
// Every call attaches the library afresh (its default block reset, PKCS7
// chosen) and seals the default block for the string key in ECB mode.
// Returns the error text of the step that failed, or null.
const wchar_t* Preparar(int32_t direcao, const wchar_t* erro_inicio) {
  if (AES(aesAttach)(AES_ATTACH_PKCS7) < 0) return L"ERRO 1";
  const std::vector<unsigned char> chave = Chave_String();
  char padrao[] = AES_DEFAULT_CONTROL;
  if (AES(aesInitAES)(chave.data(), nullptr, AES_ECB_MODE, direcao, padrao) < 0) return erro_inicio;
  return nullptr;
}
}  // namespace

bool Cifrar(const std::wstring& texto, std::wstring& resultado) {
  try {
    if (const wchar_t* erro = Preparar(AES_ENCRYPT, L"ERRO 3")) {
      resultado = erro;
      return false;
    }
    std::string dados = Para_Ansi(texto);
    const size_t n = dados.size();
    const size_t enchimento = 16 - n % 16;  // PKCS#7: 1 to 16 bytes of that value
    dados.append(enchimento, static_cast<char>(enchimento));
    std::vector<unsigned char> saida(n + 16, 0);
    resultado = L"ERRO=6";
    const int32_t r = AES(aesEncryptBlocks)(Bloco(Control), reinterpret_cast<const unsigned char*>(dados.data()),
                                            static_cast<int32_t>(dados.size()), saida.data());
    if (r < 0) return false;
    const size_t usados = std::min(static_cast<size_t>(r), saida.size());
    resultado = Texto_De_Ansi(std::string(reinterpret_cast<const char*>(saida.data()), usados));
    return true;
  } catch (const std::exception& e) {
    resultado = L"ERRO=8 [" + Mensagem_Da_Excecao(e) + L"]";
    return false;
  }
}

bool Decifrar(const std::wstring& cifra, std::wstring& resultado) {
  try {
    if (const wchar_t* erro = Preparar(AES_DECRYPT, L"ERRO 2")) {
      resultado = erro;
      return false;
    }
    const std::string dados = Para_Ansi(cifra);
    const size_t n = dados.size();
    std::vector<unsigned char> saida(n + 16, 0);
    resultado = L"ERRO 3";
    const int32_t r = AES(aesDecryptBlocks)(Bloco(Control), reinterpret_cast<const unsigned char*>(dados.data()),
                                            static_cast<int32_t>(n), saida.data());
    if (r < 0) return false;
    // The last byte tells the padding; it is not otherwise checked.
    const size_t usados = std::min(static_cast<size_t>(r), saida.size());
    const size_t p = usados == 0 ? 0 : saida[usados - 1];
    resultado = p > usados ? L""
                           : Texto_De_Ansi(std::string(reinterpret_cast<const char*>(saida.data()), usados - p));
    return true;
  } catch (const std::exception& e) {
    resultado = L"ERRO=4 [" + Mensagem_Da_Excecao(e) + L"]";
    return false;
  }
}
}  // namespace Eqo_tools_ud_aes

std::wstring Criptografar_String_Tellur_uD_AES(const std::wstring& texto) {
  std::wstring r;
  Eqo_tools_ud_aes::Cifrar(texto, r);
  return r;
}

std::wstring DesCriptografar_String_Tellur_uD_AES(const std::wstring& texto) {
  std::wstring r;
  Eqo_tools_ud_aes::Decifrar(texto, r);
  return r;
}

std::wstring Criptografar_Chave_Tellur_uD_AES(const std::wstring& texto) {
  // An error text is encoded like a cipher text.
  return String_to_Base64_uD_AES(Criptografar_String_Tellur_uD_AES(texto));
}

std::wstring DesCriptografar_Chave_Tellur_uD_AES(const std::wstring& texto) {
  return DesCriptografar_String_Tellur_uD_AES(Base64_to_String_uD_AES(texto));
}

std::wstring String_to_Base64_uD_AES(const std::wstring& texto) {
  std::wstring r;
  try {
    const std::string bytes = Para_Ansi(texto);
    // In pieces of a multiple of both 3 and 57 bytes, which never show in
    // the output: a failure keeps what was encoded before it.
    constexpr size_t PEDACO = 5700;
    for (size_t i = 0; i < bytes.size(); i += PEDACO)
      r += Texto_De_Ansi(base64::Codificar_Em_Linhas(std::string_view(bytes).substr(i, PEDACO)));
  } catch (...) {
  }
  return r;
}

std::wstring Base64_to_String_uD_AES(const std::wstring& texto) {
  try {
    return Texto_De_Ansi(base64::Decodificar_MIME(Para_Ansi(texto)));
  } catch (...) {
    return L"";
  }
}

bool Base64_to_File(const std::wstring& texto, const std::wstring& arquivo) {
  return Base64_to_File(Para_Ansi(texto), arquivo);
}

bool Base64_to_File(std::string&& texto, const std::wstring& arquivo) {
  bool criado = false;
  try {
    const std::string bytes = base64::Decodificar_MIME(texto);
    texto = std::string();  // a large answer is not held twice
    KernelHandle f(CreateFileW(arquivo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    criado = true;
    size_t feito = 0;
    while (feito < bytes.size()) {
      const DWORD parte = static_cast<DWORD>(std::min<size_t>(bytes.size() - feito, 1u << 20));
      DWORD escritos = 0;
      if (!WriteFile(f.get(), bytes.data() + feito, parte, &escritos, nullptr) || escritos == 0)
        throw FalhaWin32(L"WriteFile", GetLastError());
      feito += escritos;
    }
    if (!FlushFileBuffers(f.get())) throw FalhaWin32(L"FlushFileBuffers", GetLastError());
    return true;
  } catch (...) {
    if (criado) DeleteFileW(arquivo.c_str());
    return false;
  }
}

namespace {
struct BcryptAlgTraits {
  using type = BCRYPT_ALG_HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
};
struct BcryptHashTraits {
  using type = BCRYPT_HASH_HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { BCryptDestroyHash(h); }
};
using BcryptAlg = UniqueHandle<BcryptAlgTraits>;
using BcryptHash = UniqueHandle<BcryptHashTraits>;
}  // namespace

struct Md5_Incremental::Estado {
  BcryptAlg alg;
  BcryptHash hash;
};

Md5_Incremental::Md5_Incremental() : e_(std::make_unique<Estado>()) {
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(e_->alg.put(), BCRYPT_MD5_ALGORITHM, nullptr, 0)))
    throw Falha(L"MD5 provider not available");
  if (!BCRYPT_SUCCESS(BCryptCreateHash(e_->alg.get(), e_->hash.put(), nullptr, 0, nullptr, 0, 0)))
    throw Falha(L"MD5 hash not created");
}

Md5_Incremental::~Md5_Incremental() = default;

void Md5_Incremental::Acrescentar(const void* p, size_t n) {
  auto* b = static_cast<unsigned char*>(const_cast<void*>(p));
  while (n > 0) {
    const ULONG parte = static_cast<ULONG>(std::min<size_t>(n, 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptHashData(e_->hash.get(), b, parte, 0))) throw Falha(L"MD5 hashing failed");
    b += parte;
    n -= parte;
  }
}

std::wstring Md5_Incremental::Hex() {
  unsigned char resumo[16];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(e_->hash.get(), resumo, sizeof resumo, 0))) throw Falha(L"MD5 hashing failed");
  static const wchar_t HEX[] = L"0123456789ABCDEF";
  std::wstring r;
  for (unsigned char b : resumo) {
    r += HEX[b >> 4];
    r += HEX[b & 15];
  }
  return r;
}

std::wstring MD5_checksum(const std::wstring& arquivo) {
  // Others may read the file meanwhile, not write it.
  KernelHandle f(CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!f) throw FalhaWin32(L"Cannot open file \"" + arquivo + L"\"", GetLastError());
  Md5_Incremental md5;
  std::vector<unsigned char> bloco(1 << 16);
  for (;;) {
    DWORD lidos = 0;
    if (!ReadFile(f.get(), bloco.data(), static_cast<DWORD>(bloco.size()), &lidos, nullptr))
      throw FalhaWin32(L"Cannot read file \"" + arquivo + L"\"", GetLastError());
    if (lidos == 0) break;
    md5.Acrescentar(bloco.data(), lidos);
  }
  return md5.Hex();
}

namespace Eqo_tools_ud_aes {
namespace {
bool Autoteste() {
  try {
    Control.assign(1, AES_DEFAULT_CONTROL[0]);  // "*"
    if (AES(aesAttach)(AES_ATTACH_PKCS7) < 0) return false;
    KeyStr.assign(32, '\0');
    VecStr.assign(16, '\0');
    PassStr = std::string(configuracao::PASS_AUTOTESTE_AES_A);
    PassLen = static_cast<int>(PassStr.size());
    if (AES(aesMakeUserKey)(PassStr.c_str(), reinterpret_cast<unsigned char*>(KeyStr.data()), AES_NIBBLE_METHOD) < 0)
      return false;
    // 64 digits and the terminator that the library writes after them.
    HexStr.assign(65, '\0');
    const int32_t r =
        AES(aesByteToHex)(reinterpret_cast<const unsigned char*>(KeyStr.data()), 32, HexStr.data());
    HexStr.resize(64);
    return r >= 0;
  } catch (...) {
    return false;
  }
}
}  // namespace
}  // namespace Eqo_tools_ud_aes

bool InitAES_uD_AES() { return Eqo_tools_ud_aes::Autoteste(); }
