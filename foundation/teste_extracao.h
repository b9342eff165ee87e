// Test support for the extraction's tests: a fresh folder per test with
// its isolated log, and what it holds afterwards.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/teste_log.h"
#include "foundation/teste_pastas.h"
#include "foundation/teste_zip.h"
#include "foundation/texto.h"

namespace teste_extracao {
// Every file and folder under a folder, relative, "/"-separated, UTF-8;
// folders end in "/".
inline void Listar(const std::wstring& pasta, const std::string& rel, std::set<std::string>& r) {
  // Lists depth-first and needs pasta to end in a backslash, since "*" is appended to it. A folder
  // that cannot be opened adds nothing. An entry with the directory attribute is descended into
  // whatever else it is.
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta + L"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring n = d.cFileName;
    if (n == L"." || n == L"..") continue;
    const std::string nome = rel + Para_std_string_UTF8(n);
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      r.insert(nome + "/");
      // Passing nome + "/" as the new prefix makes nested names come out as "a/b/c.txt".
      Listar(pasta + n + L"\\", nome + "/", r);
    } else {
      r.insert(nome);
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

inline std::string Zip_Armazenado(const std::vector<std::pair<std::string, std::string>>& entradas) {
  return teste_zip::Zip(entradas);
}

// Each test gets its own root under %TEMP%. The destination is the subfolder "destino\" of that
// root, which SetUp does not create. Tudo lists from the root, so extracted files appear as
// "destino/…", and anything written beside the destination shows too.
class DesZipar : public ::testing::Test {
protected:
  void SetUp() override {
    // log_ is a member, so it is constructed before SetUp and the log is already isolated here.
    raiz_ = LogIsolado::Pasta_Temporaria_Unica(L"zip");
    destino_ = raiz_ + L"destino\\";
  }
  void TearDown() override { Apagar_Arvore(raiz_); }

  std::set<std::string> Tudo() const {
    std::set<std::string> r;
    Listar(raiz_, "", r);
    return r;
  }
  std::string Ler(const std::string& rel) const {
    // A missing file reads as an empty string.
    return LogIsolado::Ler(destino_ + Texto_De_UTF8(rel));
  }
  void Escrever(const std::string& rel, const std::string& conteudo) const {
    // Creates only the destination folder itself, and does nothing when it already exists. A rel
    // with subfolders needs those folders made first.
    CreateDirectoryW(destino_.c_str(), nullptr);
    std::ofstream((destino_ + Texto_De_UTF8(rel)).c_str(), std::ios::binary) << conteudo;
  }

  LogIsolado log_;
  std::wstring raiz_, destino_;
};
}  // namespace teste_extracao
