#include "leitor_incremental.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace resposta_json {
namespace {

// As the whole-answer parse limits its tree.
constexpr size_t PROFUNDIDADE_MAXIMA = 256;
// Pieces for the destination: long runs go as they are, escapes and short
// runs are gathered first.
constexpr size_t PEDACO_DIRETO = 4096;
constexpr size_t PEDACO_JUNTO = 64 * 1024;

// Characters that a string takes as they are: everything but the quote, the
// backslash, control characters and what is not ASCII.
constexpr std::array<bool, 256> Tabela_Simples() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return t;
}
constexpr auto SIMPLES = Tabela_Simples();

// Eight simple characters at once: no byte with its high bit, below 0x20,
// a quote or a backslash.
bool Oito_Simples(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  constexpr uint64_t UNS = 0x0101010101010101ULL, ALTOS = 0x8080808080808080ULL;
  auto abaixo = [](uint64_t x, uint64_t n) { return (x - UNS * n) & ~x & ALTOS; };
  return ((v & ALTOS) | abaixo(v, 0x20) | abaixo(v ^ (UNS * '"'), 1) | abaixo(v ^ (UNS * '\\'), 1)) == 0;
}

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool De_Numero(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }
bool Digito(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence a byte opens; 1 when it opens none.
size_t Esperado(unsigned char c) {
  return c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 8259's number, as written.
bool Numero_Valido(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  if (i < n && s[i] == '-') ++i;
  if (i >= n) return false;
  if (s[i] == '0') ++i;
  else if (s[i] >= '1' && s[i] <= '9') while (i < n && Digito(s[i])) ++i;
  else return false;
  if (i < n && s[i] == '.') {
    ++i;
    if (i >= n || !Digito(s[i])) return false;
    while (i < n && Digito(s[i])) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= n || !Digito(s[i])) return false;
    while (i < n && Digito(s[i])) ++i;
  }
  return i == n;
}

// An integer that fits 64 bits (signed when negative, unsigned otherwise)
// reads as its value printed again ("-0" gives "0"); false when it does not
// fit, and then it is read as a floating-point number written as it came.
bool Inteiro_Em_64_Bits(const std::string& s, std::string& texto) {
  const bool negativo = s[0] == '-';
  const uint64_t limite = negativo ? (uint64_t{1} << 63) : UINT64_MAX;
  uint64_t v = 0;
  for (size_t i = negativo ? 1 : 0; i < s.size(); ++i) {
    const uint64_t d = static_cast<uint64_t>(s[i] - '0');
    if (v > (limite - d) / 10) return false;
    v = v * 10 + d;
  }
  texto = std::to_string(v);
  if (negativo && v != 0) texto.insert(texto.begin(), '-');
  return true;
}

}  // namespace

Leitor_Incremental::Leitor_Incremental(std::string objeto, std::string campo, Destino_Texto* destino)
    : objeto_(std::move(objeto)), campo_(std::move(campo)), destino_(destino) {}

void Leitor_Incremental::Alimentar(const char* p, size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  size_t i = 0;
  while (i < n && estado_ != Estado::Erro) {
    if (estado_ == Estado::Texto && pendentes_ == 0) {  // the bulk of a package answer
      size_t j = i;
      while (j + 8 <= n && Oito_Simples(u + j)) j += 8;
      while (j < n && SIMPLES[u[j]]) ++j;
      if (j > i) {
        Acrescentar(p + i, j - i);
        i = j;
        continue;
      }
    }
    Byte(u[i++]);
  }
  if (estado_ == Estado::Erro) saida_.clear();
  else Esvaziar();
}

// Every byte outside ASCII becomes "?" as Documento reduces the answer: a
// whole UTF-8 sequence one (two for four bytes), a broken one byte by byte.
void Leitor_Incremental::Byte(unsigned char b) {
  if (pendentes_ > 0) {
    if ((b & 0xC0) == 0x80) {
      pendente_[pendentes_++] = b;
      const size_t e = Esperado(pendente_[0]);
      if (pendentes_ == e) {
        pendentes_ = 0;
        Caractere('?');
        if (e == 4) Caractere('?');
      }
      return;
    }
    const size_t k = pendentes_;
    pendentes_ = 0;
    for (size_t i = 0; i < k; ++i) Caractere('?');
  }
  if (b < 0x80) return Caractere(static_cast<char>(b));
  if (Esperado(b) == 1) return Caractere('?');
  pendente_[0] = b;
  pendentes_ = 1;
}

// The lexer's state machine, one character at a time; the states with more
// to do than a check or two have routines of their own.
void Leitor_Incremental::Caractere(char c) {
  switch (estado_) {
    case Estado::Erro:
    case Estado::Alem_Do_Fim: return;
    case Estado::Valor:
      if (!Branco(c)) Iniciar_Valor(c);
      return;
    case Estado::Lista_Inicio:
      if (Branco(c)) return;
      if (c == ']') return Fechar();
      return Iniciar_Valor(c);
    case Estado::Objeto_Inicio:
    case Estado::Chave: return Antes_Da_Chave(c);
    case Estado::Dois_Pontos:
      if (Branco(c)) return;
      if (c != ':') return Falhar();
      estado_ = Estado::Valor;
      return;
    case Estado::Depois: return Depois_Do_Valor(c);
    case Estado::Fim:
      // The whole-answer parse takes a NUL byte for the end of its input.
      if (c == '\0') estado_ = Estado::Alem_Do_Fim;
      else if (!Branco(c)) Falhar();
      return;
    case Estado::Texto: return Dentro_Do_Texto(c);
    case Estado::Escape: return Depois_Da_Barra(c);
    case Estado::Unicode: return Digito_Unicode(c);
    case Estado::Par_Barra:
      if (c != '\\') return Falhar();
      estado_ = Estado::Par_U;
      return;
    case Estado::Par_U:
      if (c != 'u') return Falhar();
      return Iniciar_Unicode();
    case Estado::Numero:
      if (De_Numero(c)) {
        numero_ += c;
        return;
      }
      Fim_Do_Numero();
      return Caractere(c);
    case Estado::Literal: return Letra_Do_Literal(c);
  }
}

void Leitor_Incremental::Antes_Da_Chave(char c) {
  if (Branco(c)) return;
  if (c == '}' && estado_ == Estado::Objeto_Inicio) return Fechar();
  if (c != '"') return Falhar();
  e_chave_ = true;
  alvo_ = Alvo::Guardar;
  texto_.clear();
  estado_ = Estado::Texto;
}

void Leitor_Incremental::Depois_Do_Valor(char c) {
  if (Branco(c)) return;
  const bool objeto = pilha_.back().no->tipo == No::Tipo::Objeto;
  if (c == ',') estado_ = objeto ? Estado::Chave : Estado::Valor;
  else if (c == (objeto ? '}' : ']')) Fechar();
  else Falhar();
}

void Leitor_Incremental::Dentro_Do_Texto(char c) {
  if (c == '"') return Fim_Do_Texto();
  if (c == '\\') {
    estado_ = Estado::Escape;
    return;
  }
  if (static_cast<unsigned char>(c) < 0x20) return Falhar();
  Acrescentar(&c, 1);
}

void Leitor_Incremental::Depois_Da_Barra(char c) {
  char r;
  switch (c) {
    case '"': r = '"'; break;
    case '\\': r = '\\'; break;
    case '/': r = '/'; break;
    case 'b': r = '\b'; break;
    case 'f': r = '\f'; break;
    case 'n': r = '\n'; break;
    case 'r': r = '\r'; break;
    case 't': r = '\t'; break;
    case 'u': return Iniciar_Unicode();
    default: return Falhar();
  }
  estado_ = Estado::Texto;
  Acrescentar(&r, 1);
}

void Leitor_Incremental::Iniciar_Unicode() {
  hex_ = 0;
  digitos_ = 0;
  estado_ = Estado::Unicode;
}

void Leitor_Incremental::Digito_Unicode(char c) {
  const int h = Hex(c);
  if (h < 0) return Falhar();
  hex_ = hex_ * 16 + static_cast<uint32_t>(h);
  if (++digitos_ == 4) Ponto_De_Codigo(hex_);
}

void Leitor_Incremental::Letra_Do_Literal(char c) {
  if (c != literal_[literal_pos_]) return Falhar();
  if (literal_[++literal_pos_] != '\0') return;
  const bool nulo = literal_[0] == 'n';
  No* n = Novo(nulo ? No::Tipo::Nulo : No::Tipo::Logico);
  if (n == nullptr) return;
  if (!nulo) n->texto = literal_;
  Concluido();
}

void Leitor_Incremental::Iniciar_Valor(char c) {
  if (c == '{') return Abrir(No::Tipo::Objeto);
  if (c == '[') return Abrir(No::Tipo::Lista);
  if (c == '"') {
    atual_ = Novo(No::Tipo::Texto);
    if (atual_ == nullptr) return;
    e_chave_ = false;
    texto_.clear();
    estado_ = Estado::Texto;
    if (alvo_ == Alvo::Desviar) {
      atual_->desviado = true;
      destino_->Abrir();
    }
    return;
  }
  if (c == '-' || Digito(c)) {
    numero_.assign(1, c);
    estado_ = Estado::Numero;
    return;
  }
  literal_ = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
  if (literal_ == nullptr) return Falhar();
  literal_pos_ = 1;
  estado_ = Estado::Literal;
}

// The new value's node, in the order written, repeated names kept. It also
// decides where a string value goes (alvo_): the first member written
// exactly `campo` of the first member written exactly `objeto` of the root
// is the one the readers find; later members so named are never read.
No* Leitor_Incremental::Novo(No::Tipo tipo) {
  alvo_ = Alvo::Guardar;
  if (pilha_.empty()) {
    if (tem_raiz_) {
      Falhar();
      return nullptr;
    }
    tem_raiz_ = true;
    rota_nova_ = false;
    raiz_.tipo = tipo;
    return &raiz_;
  }
  No* pai = pilha_.back().no;
  const bool em_objeto = pai->tipo == No::Tipo::Objeto;
  rota_nova_ = false;
  if (em_objeto && pilha_.size() == 1 && !viu_objeto_ && chave_ == objeto_) {
    viu_objeto_ = true;
    rota_nova_ = tipo == No::Tipo::Objeto;
  }
  if (em_objeto && pilha_.size() == 2 && pilha_.back().rota && chave_ == campo_ && destino_ != nullptr &&
      tipo == No::Tipo::Texto) {
    alvo_ = viu_campo_ ? Alvo::Descartar : Alvo::Desviar;
  }
  if (em_objeto && pilha_.size() == 2 && pilha_.back().rota && chave_ == campo_) viu_campo_ = true;
  pai->nomes.push_back(em_objeto ? std::move(chave_) : std::string());
  chave_.clear();
  pai->filhos.emplace_back();
  No* n = &pai->filhos.back();
  n->tipo = tipo;
  return n;
}

void Leitor_Incremental::Abrir(No::Tipo tipo) {
  if (pilha_.size() >= PROFUNDIDADE_MAXIMA) return Falhar();
  No* n = Novo(tipo);
  if (n == nullptr) return;
  pilha_.push_back({n, rota_nova_});
  estado_ = tipo == No::Tipo::Objeto ? Estado::Objeto_Inicio : Estado::Lista_Inicio;
}

void Leitor_Incremental::Fechar() {
  pilha_.pop_back();
  Concluido();
}

void Leitor_Incremental::Concluido() { estado_ = pilha_.empty() ? Estado::Fim : Estado::Depois; }

void Leitor_Incremental::Acrescentar(const char* p, size_t n) {
  if (e_chave_ || alvo_ == Alvo::Guardar) {
    texto_.append(p, n);
  } else if (alvo_ == Alvo::Desviar) {
    if (n >= PEDACO_DIRETO) {
      Esvaziar();
      destino_->Dados(p, n);
    } else {
      saida_.append(p, n);
      if (saida_.size() >= PEDACO_JUNTO) Esvaziar();
    }
  }
}

void Leitor_Incremental::Ponto_De_Codigo(uint32_t cp) {
  if (alto_ != 0) {
    if (cp < 0xDC00 || cp > 0xDFFF) return Falhar();
    cp = 0x10000 + ((alto_ - 0xD800) << 10) + (cp - 0xDC00);
    alto_ = 0;
  } else if (cp >= 0xD800 && cp <= 0xDBFF) {
    alto_ = cp;
    estado_ = Estado::Par_Barra;
    return;
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return Falhar();
  }
  char u[4];
  size_t n;
  if (cp < 0x80) {
    u[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    u[0] = static_cast<char>(0xC0 | (cp >> 6));
    u[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    u[0] = static_cast<char>(0xE0 | (cp >> 12));
    u[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    u[0] = static_cast<char>(0xF0 | (cp >> 18));
    u[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    u[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  estado_ = Estado::Texto;
  Acrescentar(u, n);
}

void Leitor_Incremental::Fim_Do_Texto() {
  if (e_chave_) {
    chave_ = std::move(texto_);
    texto_.clear();
    estado_ = Estado::Dois_Pontos;
    return;
  }
  if (alvo_ == Alvo::Guardar) {
    atual_->texto = std::move(texto_);
    texto_.clear();
  } else if (alvo_ == Alvo::Desviar) {
    Esvaziar();
    destino_->Fechar();
  }
  alvo_ = Alvo::Guardar;
  Concluido();
}

void Leitor_Incremental::Fim_Do_Numero() {
  if (!Numero_Valido(numero_)) return Falhar();
  std::string texto;
  if (numero_.find_first_of(".eE") == std::string::npos && Inteiro_Em_64_Bits(numero_, texto)) {
  } else {
    // Too large for 64 bits or not an integer: kept as written, unless it
    // overflows a double, which the whole-answer parse refuses too.
    if (!std::isfinite(std::strtod(numero_.c_str(), nullptr))) return Falhar();
    texto = numero_;
  }
  No* n = Novo(No::Tipo::Numero);
  if (n == nullptr) return;
  n->texto = std::move(texto);
  Concluido();
}

void Leitor_Incremental::Esvaziar() {
  if (saida_.empty()) return;
  destino_->Dados(saida_.data(), saida_.size());
  saida_.clear();
}

Documento Leitor_Incremental::Terminar() {
  if (pendentes_ > 0) {
    const size_t k = pendentes_;
    pendentes_ = 0;
    for (size_t i = 0; i < k; ++i) Caractere('?');
  }
  if (estado_ == Estado::Numero) Fim_Do_Numero();
  if (estado_ == Estado::Erro) saida_.clear();
  else Esvaziar();
  return Documento(std::move(raiz_), estado_ == Estado::Fim || estado_ == Estado::Alem_Do_Fim);
}

}  // namespace resposta_json
