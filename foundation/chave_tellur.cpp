/*
 * Reads and writes named values under CHAVE_PRODUTO in HKEY_LOCAL_MACHINE, storing both the name
 * and the value encrypted and then turned into Base64 text. Names are upper-cased first, so any
 * case reaches the same entry. LerChaveTELLUR2 is the base reader, and the Bool, Float, time and
 * version readers build on it. Version entries are named "VERSAO_" plus the upper-cased executable
 * name, with ".EXE" added when neither ".EXE" nor ".DLL" appears. Each public function catches
 * std::exception and logs it rather than passing it on.
 */
#include "chave_tellur.h"

#include <windows.h>

#include "foundation/globais.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/falha.h"
#include "foundation/log.h"
#include "foundation/numero.h"
#include "foundation/registro.h"
#include "foundation/texto.h"

namespace chave_tellur_detalhe {
std::wstring CHAVE_PRODUTO = L"SOFTWARE\\TELLUR";
}
using chave_tellur_detalhe::CHAVE_PRODUTO;

namespace {

// The stored form of a name or value. When the library cannot encrypt, the
// wrapper's error text would stand in for every name alike and values of the
// family's shared key would be overwritten with it: refuse instead.
std::wstring Cifrado(const std::wstring& texto) {
  std::wstring cifra;
  if (!Eqo_tools_ud_aes::Cifrar(texto, cifra)) throw Falha(L"The text could not be encrypted: " + cifra);
  return String_to_Base64_uD_AES(cifra);
}

// "setup" gives "SETUP.EXE" and "lib.dll" gives "LIB.DLL"; a name that contains ".EXE" anywhere is
// kept as it is.
std::wstring Nome_Exe_Da_Versao(const std::wstring& nome_exe) {
  std::wstring n = AnsiUpperCase(nome_exe);
  if (!Contem(n, L".EXE") && !Contem(n, L".DLL")) n += L".EXE";
  return n;
}
}  // namespace

void GravarChaveTELLUR(const std::wstring& nome, const std::wstring& valor, bool logar) {
  std::wstring n;
  try {
    n = AnsiUpperCase(nome);
    // Reads look the entry up by Cifrado of the same name, so they only find it when encrypting a
    // name gives the same text each time.
    Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE_PRODUTO, Cifrado(n), Cifrado(valor), false);
    // Encrypted anew for the line; the plain value never appears in it.
    if (logar)
      Logar(L"Gravada chave[" + n + L"]=[" + Cifrado(n) + L"][" + Cifrado(valor) + L"] em GravarChaveTELLUR");
  } catch (const std::exception& e) {
    // A name that could not be upper-cased is shown as it came.
    Logar_Excecao(L"Erro em GravarChaveTELLUR(" + (n.empty() ? nome : n) + L"," + valor + L") WINDOWS7=" +
                      Texto_Booleano(WINDOWS7) + L" WINDOWS8=" + Texto_Booleano(WINDOWS8),
                  e);
  }
}

std::wstring LerChaveTELLUR2(const std::wstring& nome, const std::wstring& padrao) {
  std::wstring r = padrao;
  try {
    const std::wstring n = AnsiUpperCase(nome);
    // The default makes the same round trip as a stored value.
    r = Ler_Chave_Registro(HKEY_LOCAL_MACHINE, CHAVE_PRODUTO, Cifrado(n), Cifrado(padrao));
    // The reverse of Cifrado: the Base64 text is turned back into the cipher, which is then
    // decrypted.
    r = Base64_to_String_uD_AES(r);
    std::wstring claro;
    const bool ok = Eqo_tools_ud_aes::Decifrar(r, claro);
    r = claro;
    if (!ok) throw Falha(L"The value of " + n + L" cannot be decrypted: " + claro);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em LerChaveTELLUR2", e);
  }
  return r;
}

bool LerChaveTELLUR2_Bool(const std::wstring& nome, bool padrao) {
  try {
    // Only "TRUE", in any case, gives true; any other text gives false, while a missing entry
    // gives the default's text back.
    return AnsiUpperCase(LerChaveTELLUR2(nome, Texto_Booleano(padrao))) == L"TRUE";
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em LerChaveTELLUR2_Bool", e);
    return padrao;
  }
}

double LerChaveTELLUR2_Float(const std::wstring& nome, double padrao) {
  std::wstring n;
  bool aparado = false;
  try {
    n = Trim(nome);
    aparado = true;
    // The stored text is filtered keeping ".,-"; if nothing is left, the default's text is parsed
    // instead.
    std::wstring t = SomenteNumeros(LerChaveTELLUR2(n, FloatToStr(padrao)), L".,-");
    if (t.empty()) t = FloatToStr(padrao);
    // Either decimal separator, whatever the locale.
    try {
      return StrToFloat(t);
    } catch (const Falha&) {
    }
    // Only the first comma changes: "1,5" becomes "1.5" when the locale wants a dot.
    if (const size_t i = t.find(L','); i != std::wstring::npos) t[i] = L'.';
    try {
      return StrToFloat(t);
    } catch (const Falha&) {
    }
    // The opposite swap, for a locale that wants a comma.
    if (const size_t i = t.find(L'.'); i != std::wstring::npos) t[i] = L',';
    return StrToFloat(t);
  } catch (const std::exception& e) {
    // `aparado` says whether `n` already holds the trimmed name for the message.
    Logar_Excecao(L"Erro em LerChaveTELLUR2_Float(" + (aparado ? n : nome) + L")", e);
    return padrao;
  }
}

DataHora Horario_Sincronizado_KoLogin_U() {
  DataHora reserva;
  try {
    // Taken first, so a failure still returns the current time.
    reserva = Agora();
    const double fuso = LerChaveTELLUR2_Float(L"FUSO", 0);
    DataHora d = Agora();
    // FUSO is divided by 86400: a FUSO of 3600 takes 1/24 off `valor`.
    d.valor += fuso * (-1.0 / 86400.0);
    return d;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Horario_Sincronizado_KoLogin_U", e);
    return reserva;
  }
}

std::wstring Ler_Versao_Pela_Chave(const std::wstring& nome_exe) {
  std::wstring r = L"?";
  try {
    r = LerChaveTELLUR2(L"VERSAO_" + Nome_Exe_Da_Versao(nome_exe), L"?");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Ler_Versao_Pela_Chave", e);
  }
  return r;
}

void Gravar_Versao_Na_Chave(const std::wstring& nome_exe, const std::wstring& versao) {
  try {
    // Stored without a log line; the version is upper-cased again here whatever the caller passed.
    GravarChaveTELLUR(L"VERSAO_" + Nome_Exe_Da_Versao(nome_exe), AnsiUpperCase(versao), false);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Gravar_Versao_Na_Chave", e);
  }
}

void GravarChaveEMPRESA(const std::wstring& nome, const std::wstring& valor, bool logar) {
  try {
    GravarChaveTELLUR(nome, valor, logar);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em GravarChaveEMPRESA(" + nome + L"," + valor + L")", e);
  }
}

std::wstring TELLURYVO_Usuario_U() {
  try {
    // Logs the line and always returns empty text.
    Logar_Entre_Reguas(37, L"DESENVOLVER TELLURYVO_Usuario_U      u3");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_Usuario_U", e);
  }
  return L"";
}
