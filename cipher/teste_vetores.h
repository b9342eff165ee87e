// Reader of the NIST CAVP response files: sections ("[ENCRYPT]", "[L = 32]")
// and records of "NAME = value" lines separated by blank lines.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace teste {

struct Registro {
  std::string secao;
  std::map<std::string, std::string> campos;
  const std::string& operator[](const std::string& nome) const;
  bool Tem(const std::string& nome) const { return campos.count(nome) != 0; }
};

// Every record of the file under PastaVetores(); an unreadable file throws.
std::vector<Registro> LerVetores(const std::string& relativo);

}  // namespace teste
