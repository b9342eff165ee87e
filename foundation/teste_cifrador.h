// Test support: binds the real encryption library from the test program's
// own folder (the build copies it there), as the installer does at start.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "foundation/eqo_tools_ud_aes.h"

inline void Ligar_Cifrador() {
  std::wstring mensagem = L"antes";
  ASSERT_TRUE(Carregar_Cifrador32_DLL_uD_AES(mensagem)) << "the library must lie beside the test program";
  ASSERT_EQ(mensagem, L"");
}
