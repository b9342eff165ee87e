// Test support: sends the program's log and the error log to files of a
// fresh folder of their own, so that parallel test processes never share
// them, and reads them back.
#pragma once
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/globais.h"

class LogIsolado {
public:
  LogIsolado() : salvo_log_(FN_LOG_U), salvo_erros_(FN_LOG_ERROS_U) {
    pasta_ = Pasta_Temporaria_Unica(L"log");
    FN_LOG_U = pasta_ + L"PROGRAMA.LOG";
    FN_LOG_ERROS_U = pasta_ + L"TELLUR_ERROS.LOG";
  }
  ~LogIsolado() {
    DeleteFileW(FN_LOG_U.c_str());
    DeleteFileW(FN_LOG_ERROS_U.c_str());
    RemoveDirectoryW(pasta_.c_str());
    FN_LOG_U = salvo_log_;
    FN_LOG_ERROS_U = salvo_erros_;
  }
  LogIsolado(const LogIsolado&) = delete;
  LogIsolado& operator=(const LogIsolado&) = delete;

  std::string log() const { return Ler(FN_LOG_U); }
  std::string erros() const { return Ler(FN_LOG_ERROS_U); }
  void limpar() const {
    DeleteFileW(FN_LOG_U.c_str());
    DeleteFileW(FN_LOG_ERROS_U.c_str());
  }
  const std::wstring& pasta() const { return pasta_; }

  static std::string Ler(const std::wstring& arquivo) {
    std::ifstream f(arquivo.c_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // A new empty folder under %TEMP%, named after the process and a counter.
  static std::wstring Pasta_Temporaria_Unica(const std::wstring& prefixo) {
    static int contador = 0;
    std::wstring tmp(GetTempPathW(0, nullptr), L'\0');
    tmp.resize(GetTempPathW(static_cast<DWORD>(tmp.size()), tmp.data()));
    std::wstring p = tmp + prefixo + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                     std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++contador) + L"\\";
    CreateDirectoryW(p.c_str(), nullptr);
    return p;
  }

private:
  std::wstring pasta_, salvo_log_, salvo_erros_;
};
