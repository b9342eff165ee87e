// A window for the installation flow without a display: it records what the
// flow does with it, keeps the bar as the main window would and answers
// every message with OK.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forms/instalacao_janela.h"
#include "foundation/falha.h"

class Janela_Gravada : public Janela_Do_Fluxo {
public:
  void Passo(const std::wstring& texto) override {
    ++posicao;
    passos.push_back(texto);
    chamadas.push_back(L"Passo[" + texto + L"]");
  }
  void Mostrar_Progresso() override {
    posicao = 0;
    progresso_visivel = true;
    chamadas.push_back(L"Mostrar_Progresso");
  }
  void Esconder_Progresso() override {
    progresso_visivel = false;
    chamadas.push_back(L"Esconder_Progresso");
  }
  void Zerar_Progresso() override {
    posicao = 0;
    passo_zerado = true;
    chamadas.push_back(L"Zerar_Progresso");
  }
  void Mensagem(const std::wstring& texto) override {
    mensagens.push_back(texto);
    chamadas.push_back(L"Mensagem");
    if (ao_mostrar) ao_mostrar(texto);
  }
  void Habilitar(bool h) override {
    habilitada = h;
    chamadas.push_back(h ? L"Habilitar" : L"Desabilitar");
  }
  void Cursor(Cursor_Do_Fluxo c) override {
    cursor = c;
    chamadas.push_back(c == Cursor_Do_Fluxo::ampulheta ? L"Ampulheta" : L"Cursor_Padrao");
  }
  void Fechar() override {
    fechada = true;
    chamadas.push_back(L"Fechar");
  }
  std::wstring Usuario() const override {
    if (campos_falham) throw Falha(L"campo ileg\u00EDvel");
    return usuario;
  }
  std::wstring Senha() const override { return senha; }

  // The fields as typed.
  std::wstring usuario, senha;
  // Reading the fields throws.
  bool campos_falham = false;
  // Runs while a message shows, with its text.
  std::function<void(const std::wstring&)> ao_mostrar;

  std::vector<std::wstring> chamadas, passos, mensagens;
  int posicao = 0;
  bool progresso_visivel = false, passo_zerado = false, habilitada = true, fechada = false;
  Cursor_Do_Fluxo cursor = Cursor_Do_Fluxo::padrao;
};
