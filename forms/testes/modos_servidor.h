// The local installation server's switches for every later request, set
// through its plain HTTP side and cleared again at the end of the scope.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "webservices/transporte.h"

class Modos_Do_Servidor {
public:
  explicit Modos_Do_Servidor(const std::wstring& modos) { Definir(modos); }
  ~Modos_Do_Servidor() { Definir(L""); }
  Modos_Do_Servidor(const Modos_Do_Servidor&) = delete;
  Modos_Do_Servidor& operator=(const Modos_Do_Servidor&) = delete;
  // Lets the requests that "segurar" holds go on, and every later one.
  void soltar() { EXPECT_EQ(HttpPost(L"http://conectividade.example/_controle?soltar", 3000, 3000), 200); }

private:
  static void Definir(const std::wstring& modos) {
    EXPECT_EQ(HttpPost(L"http://conectividade.example/_controle?modos=" + modos, 3000, 3000), 200);
  }
};
