/*
 * Derives the workstation's identity from the product key, falling back to the computer name and
 * the adapters' MAC addresses. Each getter reads the key on every call. TELLURYVO_Servidor_U, and
 * TELLURYVO_ID_MICRO_U when no id is stored, also write it. Exceptions are logged and swallowed,
 * and each function returns its fallback text. GetAdaptersInfo is reached through a replaceable
 * pointer, so tests can supply their own adapter lists.
 */
#include "identidade.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <new>
#include <vector>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/chave_tellur.h"
#include "foundation/log.h"
#include "foundation/texto.h"

namespace {
constexpr size_t TAMANHO_ID = 30;
const wchar_t* const MAC_PADRAO = L"01-01-01-01-01-01";

// Pads with '0' or cuts to exactly 30 characters. A 12-character id gains 18 zeros; a 40-character
// one loses its last 10.
std::wstring Completar_Id(std::wstring id) {
  if (id.size() < TAMANHO_ID) id.append(TAMANHO_ID - id.size(), L'0');
  return id.substr(0, TAMANHO_ID);
}

// The first call's buffer holds exactly one adapter record (640 bytes in the
// shipping 32-bit build), so one adapter, like none, gives the default.
constexpr ULONG TAMANHO_PRIMEIRA_CHAMADA = sizeof(IP_ADAPTER_INFO);
#if defined(_WIN32) && !defined(_WIN64)
static_assert(TAMANHO_PRIMEIRA_CHAMADA == 640);
#endif
}  // namespace

namespace identidade_detalhe {
// The adapter query goes through this pointer. It defaults to the system call, and tests replace
// it.
GetAdaptersInfo_fn GetAdaptersInfo = &::GetAdaptersInfo;
}

std::wstring TELLURYVO_Servidor_U() {
  // "?" remains only if choosing the server throws. A failure while storing it still returns the
  // chosen server.
  std::wstring r = L"?";
  try {
    r = EH_KO_U ? configuracao::SERVIDOR_KOLOGIN_U : configuracao::SERVIDOR_TELLURYVO_U;
    GravarChaveTELLUR(L"TELLURYVO_Servidor_U", r, false);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_Servidor_U", e);
  }
  return r;
}

std::wstring TELLURYVO_Operacao_U() {
  try {
    return AnsiLowerCase(LerChaveTELLUR2(L"TELLURYVO_Operacao_U", L"?"));
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_Operacao_U", e);
    return L"?";
  }
}

bool TELLURYVO_Logado_U() {
  try {
    return AnsiUpperCase(LerChaveTELLUR2(L"TELLURYVO_Logado_U", L"false")) == L"TRUE";
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_Logado_U", e);
    return false;
  }
}

std::wstring TELLURYVO_ID_MICRO_U() {
  std::wstring id;
  try {
    // Spaces are trimmed before the empty test, so an all-blank id counts as none and is rebuilt.
    id = Trim(LerChaveTELLUR2(L"TELLURYVO_ID_MICRO_U", L""));
    if (id.empty()) {
      // Example: PC01 with two adapters gives "PC01_" plus 24 hex digits, 29 characters in all,
      // padded with one 0 to 30.
      id = HOSTNAME_U + L"_" + SomenteLetraseNumeros(MacAddress_Fisicos(), L"");
      id = Completar_Id(id);
      GravarChaveTELLUR(L"TELLURYVO_ID_MICRO_U", id, true);
    }
    // A stored id of another length is padded or cut here, not stored again.
    id = Completar_Id(id);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TELLURYVO_ID_MICRO_U", e);
  }
  return id;
}

std::wstring MacAddress_Fisicos() {
  std::wstring r = MAC_PADRAO;
  try {
    // Uses two calls: the first has room for one record and serves only to learn the size the list
    // needs.
    std::vector<unsigned char> buffer;
    try {
      buffer.resize(TAMANHO_PRIMEIRA_CHAMADA);
    } catch (const std::bad_alloc&) {
      Logar(L"ERRO! 1 Allocating memory needed to call GetAdaptersinfo em MacAddress_Fisicos");
      return r;
    }
    ULONG tamanho = TAMANHO_PRIMEIRA_CHAMADA;
    // Any answer but ERROR_BUFFER_OVERFLOW, success included, keeps the default, so a list that
    // fits one record is never read.
    if (identidade_detalhe::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &tamanho) != ERROR_BUFFER_OVERFLOW)
      return r;
    try {
      // Swapping with an empty vector frees the first buffer before the larger one is allocated.
      std::vector<unsigned char>().swap(buffer);
      buffer.resize(tamanho);
    } catch (const std::bad_alloc&) {
      Logar(L"ERRO! 2Allocating memory needed to call GetAdaptersinfo em MacAddress_Fisicos");
      return r;
    }
    // If the list grew between the calls, the second call fails and the default stays.
    if (identidade_detalhe::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &tamanho) != ERROR_SUCCESS) return r;
    // From here the default is dropped. Each adapter adds 17 characters with no separator, taken
    // from the first six address bytes whatever AddressLength says.
    r.clear();
    for (auto* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a != nullptr; a = a->Next) {
      // 18 wide characters: 17 for the text and one for the terminator.
      wchar_t mac[18];
      std::swprintf(mac, 18, L"%02X:%02X:%02X:%02X:%02X:%02X", a->Address[0], a->Address[1], a->Address[2],
                    a->Address[3], a->Address[4], a->Address[5]);
      r += mac;
    }
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em MacAddress_Fisicos", e);
  }
  return r;
}
