// The installation flow and its steps, on a window seen through
// Janela_Do_Fluxo. The main window's flow methods forward here.
#pragma once
#include <string>

#include "forms/instalacao_janela.h"

class Fluxo_Instalacao {
public:
  explicit Fluxo_Instalacao(Janela_Do_Fluxo& janela) : janela_(janela) {}

  // The installation proper: the product key, the install folder, the two
  // package steps and the service's start.
  bool Instalar_TellurYvo(const std::wstring& operacao);
  bool Instalar_TellurYvo_EXE(const std::wstring& operacao);
  bool Instalar_srvTellurYvo(const std::wstring& operacao);

private:
  Janela_Do_Fluxo& janela_;
};
