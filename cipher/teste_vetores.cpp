/*
 * Parses CAVP response files into records. A blank line closes the current record, and a bracketed
 * line closes it and starts a new section. Lines starting with '#' are skipped, and each 'NAME =
 * value' line sets a field. Records without fields are dropped.
 */
#include "teste_vetores.h"

#include <fstream>
#include <stdexcept>

#include "teste_ligacao.h"

namespace teste {

const std::string& Registro::operator[](const std::string& nome) const {
  auto i = campos.find(nome);
  if (i == campos.end()) throw std::runtime_error("record without " + nome);
  return i->second;
}

std::vector<Registro> LerVetores(const std::string& relativo) {
  const std::string caminho = PastaVetores() + "/" + relativo;
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  std::vector<Registro> registros;
  std::string secao, linha;
  Registro atual;
  auto fechar = [&] {
    if (!atual.campos.empty()) registros.push_back(atual);
    atual = Registro{secao, {}};
  };
  while (std::getline(f, linha)) {
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
    if (linha.empty()) {
      fechar();
    } else if (linha[0] == '#') {
    } else if (linha[0] == '[') {
      fechar();
      secao = linha.substr(1, linha.size() - 2);
      // fechar built atual under the previous section, so the new section name is set here.
      atual.secao = secao;
    } else if (auto igual = linha.find(" ="); igual != std::string::npos) {
      std::string valor = linha.substr(igual + 2);
      // Drops the space after '='; an empty value stays empty.
      atual.campos[linha.substr(0, igual)] = valor.empty() ? valor : valor.substr(1);
    }
  }
  fechar();
  return registros;
}

}  // namespace teste
