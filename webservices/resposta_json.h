// The reading of a web-service answer, portable: the answer reduced to 7-bit
// ASCII, parsed once in the order written (repeated names kept), and its
// members found by the readers' name rules. Long string values are not
// copied by the parser: they stay in the answer and are resolved when read.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace resposta_json {

// What the readers log and turn into their empty result.
class Erro_Json : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One value of the answer.
struct No {
  enum class Tipo { Nulo, Logico, Numero, Texto, Objeto, Lista } tipo = Tipo::Nulo;
  std::string texto;  // scalars, UTF-8 with escapes resolved
  bool cortado = false;  // a long string left in the answer, between these offsets
  bool desviado = false;  // a string handed elsewhere as it was read, not kept
  size_t inicio = 0, fim = 0;
  std::vector<std::string> nomes;  // object members in the order written, repeats kept
  std::vector<No> filhos;
};

class Documento {
public:
  // `bytes`: the answer as it came (UTF-8); reduced to ASCII in place, every
  // other character becoming "?" (one per UTF-16 unit).
  explicit Documento(std::string&& bytes);
  // A tree already read (by the incremental reader).
  Documento(No&& raiz, bool valido);
  bool valido() const { return valido_; }

  // Member `campo` of object member `objeto` (both already lower case and
  // trimmed): null when no name matches; Erro_Json when the answer is no
  // valid JSON object, when a name matches only without regard to case, or
  // when `objeto` is not an object.
  const No* Valor(const std::string& objeto, const std::string& campo) const;
  // A value as text (UTF-8): strings with their escapes resolved, numbers as
  // written, true and false; empty for null, arrays, objects and a string
  // that was not kept.
  std::string Texto(const No& v) const;
  // The same, taken out of the answer, which is released and no longer valid.
  std::string Tomar(const No& v);

private:
  std::string bytes_;  // kept only while long values lie in it
  No raiz_;
  bool valido_ = false;
};

// Names as the readers compare them: ASCII capitals lowered, blanks and
// control characters at both ends removed.
std::string Nome_Normal(std::string nome);

}  // namespace resposta_json
