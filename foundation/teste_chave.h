// Test support: the product key moved to a key of this test process (HKLM,
// 32-bit view), the real library bound, the logs isolated; all undone after.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/chave_tellur.h"
#include "foundation/teste_cifrador.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"
#include "foundation/win/registry.h"

class ChaveIsolada : public ::testing::Test {
protected:
  void SetUp() override {
    salva_ = chave_tellur_detalhe::CHAVE_PRODUTO;
    chave_ = L"SOFTWARE\\TellurYvoTestes\\Produto" + std::to_wstring(GetCurrentProcessId());
    win::delete_tree(HKEY_LOCAL_MACHINE, chave_);
    chave_tellur_detalhe::CHAVE_PRODUTO = chave_;
    Ligar_Cifrador();
  }
  void TearDown() override {
    win::delete_tree(HKEY_LOCAL_MACHINE, chave_);
    chave_tellur_detalhe::CHAVE_PRODUTO = salva_;
  }
  // The raw stored text under a plain name (upper-cased and encrypted here).
  std::wstring Guardado(const std::wstring& nome) {
    RegKey k;
    if (win::open_key(HKEY_LOCAL_MACHINE, chave_, KEY_READ, k) != ERROR_SUCCESS) return L"<sem chave>";
    win::RegistryValue v;
    if (win::query_value(k.get(), Trim(Criptografar_Chave_Tellur_uD_AES(AnsiUpperCase(nome))), v) != ERROR_SUCCESS)
      return L"<sem valor>";
    return v.text;
  }
  void Guardar_Cru(const std::wstring& nome_cru, const std::wstring& valor_cru) {
    RegKey k;
    ASSERT_EQ(win::create_key(HKEY_LOCAL_MACHINE, chave_, KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    ASSERT_EQ(win::set_string(k.get(), nome_cru, valor_cru), ERROR_SUCCESS);
  }
  DWORD Quantos_Valores() {
    RegKey k;
    if (win::open_key(HKEY_LOCAL_MACHINE, chave_, KEY_READ, k) != ERROR_SUCCESS) return 0;
    DWORD n = 0;
    RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr,
                     nullptr);
    return n;
  }
  std::wstring chave_, salva_;
  LogIsolado iso_;
};
