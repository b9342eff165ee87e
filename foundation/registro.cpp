/*
 * Writes and reads REG_SZ values, opening the key anew on each call with the access masks below,
 * after trimming whitespace from both ends of key, name and value. Failures are logged rather than
 * thrown: a write reports false, and a read falls back to the given default. GravarChaveMIREL
 * upper-cases the name and writes it under Chave_MIREL in HKLM.
 */
#include "registro.h"

#include "foundation/globais.h"
#include "foundation/falha.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "foundation/win/registry.h"

namespace {
// Exactly these masks: they decide what fails where rights are lacking.
constexpr REGSAM ACESSO_GRAVAR = KEY_WRITE;  // 0x20006
constexpr REGSAM ACESSO_LER = KEY_READ;      // 0x20019
static_assert(ACESSO_GRAVAR == 0x20006 && ACESSO_LER == 0x20019);
}  // namespace

bool Gravar_Chave_Registro(HKEY raiz, const std::wstring& chave, const std::wstring& nome,
                           const std::wstring& valor, bool logar) {
  // gravado turns true only once the value is stored, so an exception after that, such as one from
  // logging, still returns true.
  bool gravado = false;
  try {
    const std::wstring c = Trim(chave), n = Trim(nome), v = Trim(valor);
    RegKey key;
    if (win::create_key(raiz, c, ACESSO_GRAVAR, key) != ERROR_SUCCESS) {
      Logar(L"NOT OpenKey em Gravar_Chave_Registro");
      return false;
    }
    const LONG rc = win::set_string(key.get(), n, v);
    // The status goes into FalhaWin32 and ends in the catch below, which logs it and returns
    // false.
    if (rc != ERROR_SUCCESS) throw FalhaWin32(L"Failed to set data for '" + n + L"'", rc);
    gravado = true;
    if (logar) Logar(L"Gravada [" + n + L"][" + v + L"] em Gravar_Chave_Registro");
    return true;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Gravar_Chave_Registro", e);
    return gravado;
  }
}

std::wstring Ler_Chave_Registro(HKEY raiz, const std::wstring& chave, const std::wstring& nome,
                                const std::wstring& padrao) {
  std::wstring resultado = padrao;
  try {
    const std::wstring c = Trim(chave), n = Trim(nome);
    RegKey key;
    // Reading also goes through create_key, so a missing key gets created, empty, and the default
    // comes back.
    if (win::create_key(raiz, c, ACESSO_LER, key) != ERROR_SUCCESS) {
      Logar(L"NOT OpenKey em Ler_Chave_Registro");
      return resultado;
    }
    win::RegistryValue valor;
    const LONG rc = win::query_value(key.get(), n, valor);
    // A missing value is not an error: the default comes back, with nothing logged.
    if (rc == ERROR_FILE_NOT_FOUND) return resultado;
    if (rc != ERROR_SUCCESS) throw FalhaWin32(L"Failed to get data for '" + n + L"'", rc);
    // No data reads as the empty text whatever its type; data of a type
    // other than text is an error.
    if (valor.size == 0) return resultado;
    if (valor.type != REG_SZ && valor.type != REG_EXPAND_SZ)
      throw Falha(L"Invalid data type for '" + n + L"'");
    const std::wstring texto = Trim(valor.text);
    // Text that trims to nothing, such as "   \t ", keeps the default.
    if (!texto.empty()) resultado = texto;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Ler_Chave_Registro", e);
    resultado = padrao;
  }
  return resultado;
}

std::wstring Chave_MIREL() { return L"SOFTWARE\\Microsoft\\KRN\\MIREL" + SUFIXO_SUPERVISAO_U; }

void GravarChaveMIREL(const std::wstring& nome, const std::wstring& valor, bool logar) {
  std::wstring n;
  try {
    n = AnsiUpperCase(nome);
    Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, Chave_MIREL(), n, valor, logar);
  } catch (const std::exception& e) {
    // A name that could not be upper-cased is shown as it came.
    Logar_Excecao(L"Erro em GravarChaveMIREL(" + (n.empty() ? nome : n) + L"," + valor + L")", e);
  }
}
