// The installation flow behind the install image and its steps, on a window
// seen through Janela_Do_Fluxo. The main window's flow methods forward here.
#pragma once
#include <string>

#include "forms/instalacao_janela.h"

class Fluxo_Instalacao {
public:
  explicit Fluxo_Instalacao(Janela_Do_Fluxo& janela) : janela_(janela) {}

  // One whole installation attempt, as the click on the install image runs
  // it. A call while one runs in the process returns at once.
  void imInstalarClick();
  // An agent runs: the agent's service or the communication agent's.
  bool Estah_Instalado();
  void Desinstalar_KoLogin();
  bool Usuario_Valido(const std::wstring& usuario, const std::wstring& senha, std::wstring& operacao,
                      bool& recusado);

  // The installation proper: the product key, the install folder, the two
  // package steps and the service's start.
  bool Instalar_TellurYvo(const std::wstring& operacao);
  bool Instalar_TellurYvo_EXE(const std::wstring& operacao);
  bool Instalar_srvTellurYvo(const std::wstring& operacao);

private:
  // The steps of a click; each that ends the click early answers so.
  void Tentar_Instalar();
  std::wstring Preparar(const std::wstring& usuario);
  bool Com_Acesso(const std::wstring& servidor);
  bool Agente_Ja_Rodando(const std::wstring& usuario);
  bool Validar(const std::wstring& usuario_digitado, std::wstring& operacao);
  void Concluir(const std::wstring& usuario, bool instalado);
  void Apagar_Pacotes_Do_Setup();
  void Restaurar_Janela();
  // The steps of the installation proper.
  void Gravar_Operacao(const std::wstring& operacao);
  void Instalar_Na_Pasta(const std::wstring& operacao, bool& resultado);

  Janela_Do_Fluxo& janela_;
};
