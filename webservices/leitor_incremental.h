// The reading of an answer as it arrives, in pieces of any size, portable:
// the same tree and the same verdict as Documento on the whole answer, but
// one string value, the one the readers would find at objeto.campo, is not
// kept: it goes to a destination piece by piece while the rest is read. So a
// package answer is never held in memory, whatever its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "webservices/resposta_json.h"

namespace resposta_json {

// Where the value that is not kept goes: its inside with the escapes
// resolved and reduced to ASCII as Documento reduces the answer.
class Destino_Texto {
public:
  virtual ~Destino_Texto() = default;
  virtual void Abrir() = 0;                         // its opening quote came
  virtual void Dados(const char* p, size_t n) = 0;  // the next piece
  virtual void Fechar() = 0;                        // its closing quote came
};

class Leitor_Incremental {
public:
  // `objeto`, `campo`: lower case and trimmed, as Documento::Valor takes
  // them. The value that goes to `destino` is the one Valor would give when
  // it is a string; with a null `destino` everything is kept.
  Leitor_Incremental(std::string objeto, std::string campo, Destino_Texto* destino);
  Leitor_Incremental(const Leitor_Incremental&) = delete;
  Leitor_Incremental& operator=(const Leitor_Incremental&) = delete;

  void Alimentar(const char* p, size_t n);
  // The answer ended: what Documento would have read of it. Its node for the
  // value that went to the destination is a string marked `desviado`.
  Documento Terminar();

  // The answer is already known to be no valid JSON; nothing more goes to
  // the destination.
  bool falhou() const { return estado_ == Estado::Erro; }

private:
  enum class Estado : uint8_t {
    Valor, Lista_Inicio, Objeto_Inicio, Chave, Dois_Pontos, Depois, Fim, Alem_Do_Fim,
    Texto, Escape, Unicode, Par_Barra, Par_U, Numero, Literal, Erro,
  };
  enum class Alvo : uint8_t { Guardar, Desviar, Descartar };
  struct Aberto {
    No* no;
    bool rota;  // the object whose member goes to the destination
  };

  void Byte(unsigned char b);
  void Caractere(char c);
  void Antes_Da_Chave(char c);
  void Depois_Do_Valor(char c);
  void Dentro_Do_Texto(char c);
  void Depois_Da_Barra(char c);
  void Iniciar_Unicode();
  void Digito_Unicode(char c);
  void Letra_Do_Literal(char c);
  void Iniciar_Valor(char c);
  No* Novo(No::Tipo tipo);
  void Abrir(No::Tipo tipo);
  void Fechar();
  void Concluido();
  void Acrescentar(const char* p, size_t n);
  void Ponto_De_Codigo(uint32_t cp);
  void Fim_Do_Texto();
  void Fim_Do_Numero();
  void Esvaziar();
  void Falhar() { estado_ = Estado::Erro; }

  const std::string objeto_, campo_;
  Destino_Texto* const destino_;

  Estado estado_ = Estado::Valor;
  No raiz_;
  bool tem_raiz_ = false;
  std::vector<Aberto> pilha_;
  std::string chave_;
  bool viu_objeto_ = false, viu_campo_ = false, rota_nova_ = false;

  // The string being read.
  bool e_chave_ = false;
  Alvo alvo_ = Alvo::Guardar;
  No* atual_ = nullptr;
  std::string texto_;
  std::string saida_;  // small pieces for the destination, sent together
  uint32_t hex_ = 0, alto_ = 0;
  int digitos_ = 0;

  std::string numero_;
  const char* literal_ = nullptr;
  size_t literal_pos_ = 0;

  // A UTF-8 sequence not yet complete at the end of a piece.
  unsigned char pendente_[4] = {};
  size_t pendentes_ = 0;
};

}  // namespace resposta_json
