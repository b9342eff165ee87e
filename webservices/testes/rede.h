// Test support for the tests that talk to the local installation server
// inside an isolated test host: addresses, the server's request log and the
// process-wide values an installer run would have.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/globais.h"
#include "configuracao.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace rede {
inline const std::wstring SERVIDOR = configuracao::SERVIDOR_TELLURYVO_U;

// https://<server>:<port><path>, with failure switches of the server as a
// path prefix ("/modo/500/bin/...").
inline std::wstring Url(const std::wstring& caminho, const std::wstring& modos = L"", int porta = 443) {
  std::wstring u = L"https://" + SERVIDOR + L":" + std::to_wstring(porta);
  if (!modos.empty()) u += L"/modo/" + modos;
  return u + caminho;
}

// Ports of the server's listeners with a bad certificate.
constexpr int PORTA_OUTRO_NOME = 8441, PORTA_EXPIRADO = 8442, PORTA_FUTURO = 8443, PORTA_AUTOASSINADO = 8444,
              PORTA_DESCONHECIDA = 8445;
// ... with a chain the system accepts and a leaf the program refuses, and
// with an EC leaf that it accepts.
constexpr int PORTA_ASSINATURA_SHA1 = 8446, PORTA_RSA_1024 = 8447, PORTA_SEM_SAN = 8448, PORTA_EC_P256 = 8449,
              PORTA_FOLHA_CA = 8450, PORTA_FOLHA_CA_ANTIGA = 8451;

inline std::wstring Arquivo_Pedidos() {
  const char* d = std::getenv("TY_HOSPEDEIRO_DIR");
  std::string p = std::string("Z:") + (d ? d : "/nao-ha-hospedeiro") + "/pedidos.jsonl";
  for (char& c : p)
    if (c == '/') c = '\\';
  return Texto_De_UTF8(p);
}

inline std::vector<nlohmann::json> Ler_Pedidos() {
  std::vector<nlohmann::json> r;
  std::ifstream f(Arquivo_Pedidos().c_str());
  for (std::string linha; std::getline(f, linha);)
    if (!linha.empty()) r.push_back(nlohmann::json::parse(linha));
  return r;
}

// The requests the server logs from now on. The server writes its line when
// it has answered, so the reader waits a little for them.
class Pedidos {
public:
  Pedidos() : inicio_(Ler_Pedidos().size()) {}
  std::vector<nlohmann::json> novos(size_t esperados = 1) const {
    std::vector<nlohmann::json> todos;
    for (int i = 0; i < 100; ++i) {
      todos = Ler_Pedidos();
      if (todos.size() >= inicio_ + esperados) break;
      Sleep(50);
    }
    return {todos.begin() + static_cast<long>(std::min(inicio_, todos.size())), todos.end()};
  }

private:
  size_t inicio_;
};

// The installer's own name, version and family for one test.
class Globais {
public:
  Globais() : salvo_{NOME_EXE_U, VERSAO_U}, tellur_(EH_TELLURYVO_U), ko_(EH_KO_U) {
    NOME_EXE_U = L"INSTALADORTELLURYVO.EXE";
    VERSAO_U = L"20261216083000";
    EH_TELLURYVO_U = true;
    EH_KO_U = false;
  }
  ~Globais() {
    NOME_EXE_U = salvo_[0];
    VERSAO_U = salvo_[1];
    EH_TELLURYVO_U = tellur_;
    EH_KO_U = ko_;
  }
  Globais(const Globais&) = delete;
  Globais& operator=(const Globais&) = delete;

private:
  std::vector<std::wstring> salvo_;
  bool tellur_, ko_;
};

// ... and the logs of this test alone.
class Teste : public ::testing::Test {
protected:
  bool no_log(const std::string& texto) const { return iso_.log().find(texto) != std::string::npos; }
  Globais globais_;
  LogIsolado iso_;
};

inline std::string U8(const std::wstring& t) { return Para_std_string_UTF8(t); }
}  // namespace rede
