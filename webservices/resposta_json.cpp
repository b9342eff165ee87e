#include "resposta_json.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace resposta_json {
namespace {

// Strings this long stay where they are in the answer and are read only when
// asked for: the parser would hold them three times over.
constexpr size_t LIMITE_TEXTO_LONGO = 64 * 1024;
constexpr size_t PROFUNDIDADE_MAXIMA = 256;

// Every character outside 7-bit ASCII becomes "?", one per UTF-16 unit.
void Reduzir_Para_Ascii(std::string& s) {
  size_t o = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { s[o++] = static_cast<char>(c); ++i; continue; }
    // A whole UTF-8 sequence is one character (two for four bytes); a broken
    // one, byte by byte, as the system's conversion gives U+FFFD for each.
    size_t n = 1, unidades = 1;
    const size_t esperado = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    size_t k = 1;
    while (k < esperado && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
    if (k == esperado) {
      n = esperado;
      unidades = esperado == 4 ? 2 : 1;
    }
    for (size_t u = 0; u < unidades; ++u) s[o++] = '?';
    i += n;
  }
  s.resize(o);
}

size_t Resolver_Escapes(const char* p, size_t n, char* destino);

bool Escapes_Validos(const char* p, size_t n) {
  try {
    Resolver_Escapes(p, n, nullptr);
    return true;
  } catch (const Erro_Json&) {
    return false;
  }
}

struct Corte {
  size_t inicio, fim;  // the string's inside
};

// A copy of the answer with every long string value written as "", and
// where those values lie, in the order of the answer's string values.
std::string Cortar_Textos_Longos(const std::string& s, std::vector<std::pair<size_t, Corte>>& cortes) {
  std::string r;
  size_t ordem = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '"') { r += s[i++]; continue; }
    size_t k = i + 1;
    while (k < s.size() && s[k] != '"') k += s[k] == '\\' ? 2 : 1;
    if (k >= s.size()) { r.append(s, i, std::string::npos); break; }  // the parser reports it
    size_t seguinte = k + 1;
    while (seguinte < s.size() && (s[seguinte] == ' ' || s[seguinte] == '\t' || s[seguinte] == '\r' ||
                                   s[seguinte] == '\n'))
      ++seguinte;
    const bool chave = seguinte < s.size() && s[seguinte] == ':';
    // A long value is checked here, for the parser never sees it: a broken
    // one stays in place for the parser to refuse the whole answer.
    if (!chave && k - i - 1 >= LIMITE_TEXTO_LONGO && Escapes_Validos(s.data() + i + 1, k - i - 1)) {
      cortes.push_back({ordem, Corte{i + 1, k}});
      r += "\"\"";
    } else {
      r.append(s, i, k + 1 - i);
    }
    if (!chave) ++ordem;
    i = k + 1;
  }
  return r;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Utf8(std::string& r, uint32_t cp) {
  if (cp < 0x80) { r += static_cast<char>(cp); }
  else if (cp < 0x800) { r += static_cast<char>(0xC0 | (cp >> 6)); r += static_cast<char>(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    r += static_cast<char>(0xE0 | (cp >> 12)); r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xF0 | (cp >> 18)); r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); r += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Resolves the escapes of a JSON string's inside by the parser's rules into
// `destino`, which may be the same buffer at or before `p` (the text only
// shrinks), or null to check only; gives the length written. Throws
// Erro_Json for what the parser refuses.
size_t Resolver_Escapes(const char* p, size_t n, char* destino) {
  size_t o = 0;
  auto um = [&](char c) {
    if (destino != nullptr) destino[o] = c;
    ++o;
  };
  auto poe = [&](uint32_t cp) {
    std::string u;
    Utf8(u, cp);
    for (char c : u) um(c);
  };
  auto quatro = [&](size_t& i) -> uint32_t {
    if (i + 4 > n) throw Erro_Json("escape \\u incompleto");
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = Hex(p[i + k]);
      if (h < 0) throw Erro_Json("escape \\u inv\xC3\xA1lido");
      v = v * 16 + static_cast<uint32_t>(h);
    }
    i += 4;
    return v;
  };
  for (size_t i = 0; i < n;) {
    const char c = p[i++];
    if (static_cast<unsigned char>(c) < 0x20) throw Erro_Json("caractere de controle num texto JSON");
    if (c != '\\') { um(c); continue; }
    if (i >= n) throw Erro_Json("escape incompleto");
    const char e = p[i++];
    switch (e) {
      case '"': um('"'); break;
      case '\\': um('\\'); break;
      case '/': um('/'); break;
      case 'b': um('\b'); break;
      case 'f': um('\f'); break;
      case 'n': um('\n'); break;
      case 'r': um('\r'); break;
      case 't': um('\t'); break;
      case 'u': {
        uint32_t cp = quatro(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i + 2 > n || p[i] != '\\' || p[i + 1] != 'u') throw Erro_Json("par UTF-16 incompleto");
          i += 2;
          const uint32_t baixo = quatro(i);
          if (baixo < 0xDC00 || baixo > 0xDFFF) throw Erro_Json("par UTF-16 inv\xC3\xA1lido");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          throw Erro_Json("par UTF-16 inv\xC3\xA1lido");
        }
        poe(cp);
        break;
      }
      default: throw Erro_Json("escape inv\xC3\xA1lido");
    }
  }
  return o;
}

// Builds the tree in the order written, keeping repeated names.
class Montador : public nlohmann::json_sax<nlohmann::json> {
public:
  Montador(No& raiz, const std::vector<std::pair<size_t, Corte>>& cortes) : raiz_(raiz), cortes_(cortes) {}
  bool ok() const { return ok_; }

  bool null() override { return Valor(No::Tipo::Nulo, {}); }
  bool boolean(bool v) override { return Valor(No::Tipo::Logico, v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Valor(No::Tipo::Numero, std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Valor(No::Tipo::Numero, std::to_string(v)); }
  bool number_float(number_float_t, const string_t& s) override { return Valor(No::Tipo::Numero, s); }
  bool string(string_t& v) override {
    No* n = Novo(No::Tipo::Texto);
    if (n == nullptr) return false;
    if (proximo_corte_ < cortes_.size() && cortes_[proximo_corte_].first == ordem_texto_) {
      n->cortado = true;
      n->inicio = cortes_[proximo_corte_].second.inicio;
      n->fim = cortes_[proximo_corte_].second.fim;
      ++proximo_corte_;
    } else {
      n->texto = std::move(v);
    }
    ++ordem_texto_;
    return true;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Abrir(No::Tipo::Objeto); }
  bool key(string_t& v) override {
    chave_ = std::move(v);
    return true;
  }
  bool end_object() override { return Fechar(); }
  bool start_array(std::size_t) override { return Abrir(No::Tipo::Lista); }
  bool end_array() override { return Fechar(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return ok_ = false;
  }

private:
  No* Novo(No::Tipo tipo) {
    No* n;
    if (pilha_.empty()) {
      if (tem_raiz_) return nullptr;
      tem_raiz_ = true;
      n = &raiz_;
    } else {
      No* pai = pilha_.back();
      pai->nomes.push_back(pai->tipo == No::Tipo::Objeto ? std::move(chave_) : std::string());
      pai->filhos.emplace_back();
      n = &pai->filhos.back();
    }
    n->tipo = tipo;
    return n;
  }
  bool Valor(No::Tipo tipo, std::string texto) {
    No* n = Novo(tipo);
    if (n == nullptr) return false;
    n->texto = std::move(texto);
    return true;
  }
  bool Abrir(No::Tipo tipo) {
    if (pilha_.size() >= PROFUNDIDADE_MAXIMA) return ok_ = false;
    No* n = Novo(tipo);
    if (n == nullptr) return false;
    pilha_.push_back(n);
    return true;
  }
  bool Fechar() {
    pilha_.pop_back();
    return true;
  }

  No& raiz_;
  const std::vector<std::pair<size_t, Corte>>& cortes_;
  std::vector<No*> pilha_;
  std::string chave_;
  size_t ordem_texto_ = 0, proximo_corte_ = 0;
  bool tem_raiz_ = false, ok_ = true;
};

}  // namespace

std::string Nome_Normal(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  size_t i = 0, j = s.size();
  while (i < j && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (j > i && static_cast<unsigned char>(s[j - 1]) <= ' ') --j;
  return s.substr(i, j - i);
}


namespace {
// The member named `nome` by the readers' rule: the first name that matches
// without regard to case and blanks decides that there is one; the member
// taken is the first written exactly so. Null when none matches at all.
const No* Membro_De(const No& objeto, const std::string& nome) {
  bool existe = false;
  for (const std::string& n : objeto.nomes)
    if (Nome_Normal(n) == nome) { existe = true; break; }
  if (!existe) return nullptr;
  for (size_t i = 0; i < objeto.nomes.size(); ++i)
    if (objeto.nomes[i] == nome) return &objeto.filhos[i];
  throw Erro_Json("membro \"" + nome + "\" n\xC3\xA3o encontrado como escrito");
}


}  // namespace

Documento::Documento(std::string&& bytes) : bytes_(std::move(bytes)) {
  Reduzir_Para_Ascii(bytes_);
  std::vector<std::pair<size_t, Corte>> cortes;
  const std::string reduzido = Cortar_Textos_Longos(bytes_, cortes);
  if (cortes.empty()) bytes_ = std::string();  // nothing refers to it
  Montador m(raiz_, cortes);
  valido_ = nlohmann::json::sax_parse(reduzido, &m) && m.ok();
  if (!valido_) raiz_ = No{};
}

Documento::Documento(No&& raiz, bool valido) : raiz_(valido ? std::move(raiz) : No{}), valido_(valido) {}

const No* Documento::Valor(const std::string& objeto, const std::string& campo) const {
  if (!valido_) throw Erro_Json("a resposta n\xC3\xA3o \xC3\xA9 um JSON v\xC3\xA1lido");
  if (raiz_.tipo != No::Tipo::Objeto) throw Erro_Json("a resposta n\xC3\xA3o \xC3\xA9 um objeto JSON");
  const No* o = Membro_De(raiz_, objeto);
  if (o == nullptr) return nullptr;
  if (o->tipo != No::Tipo::Objeto) throw Erro_Json("\"" + objeto + "\" n\xC3\xA3o \xC3\xA9 um objeto");
  return Membro_De(*o, campo);
}

std::string Documento::Texto(const No& v) const {
  if (v.cortado) {
    std::string r(v.fim - v.inicio, '\0');
    r.resize(Resolver_Escapes(bytes_.data() + v.inicio, v.fim - v.inicio, r.data()));
    return r;
  }
  if (v.tipo == No::Tipo::Objeto || v.tipo == No::Tipo::Lista || v.tipo == No::Tipo::Nulo) return {};
  return v.texto;
}

std::string Documento::Tomar(const No& v) {
  std::string r;
  if (v.cortado) {  // resolved inside the answer's own buffer, which it becomes
    bytes_.resize(Resolver_Escapes(bytes_.data() + v.inicio, v.fim - v.inicio, bytes_.data()));
    r = std::move(bytes_);
  } else {
    r = Texto(v);
  }
  bytes_ = std::string();
  raiz_ = No{};
  valido_ = false;
  return r;
}

}  // namespace resposta_json
