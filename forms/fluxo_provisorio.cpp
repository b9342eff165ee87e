// Stand-ins for the installation flow until it lands.
#include "foundation/log.h"
#include "forms/prin_f.h"

// Only writes its name to the log; the window stays as it was.
void TfrmPrin::imInstalarClick() { Logar(L"imInstalarClick"); }
// Answers false, so no agent counts as running.
bool TfrmPrin::Estah_Instalado() { return false; }
void TfrmPrin::Desinstalar_KoLogin() {}
// Leaves operacao empty and recusado false and answers false; a caller that picks its message from
// the flag, as Fluxo_Instalacao::Validar does, shows the no-operation message.
bool TfrmPrin::Usuario_Valido(const std::wstring&, const std::wstring&, std::wstring& operacao,
                              bool& recusado) {
  operacao.clear();
  recusado = false;
  return false;
}
bool TfrmPrin::Instalar_TellurYvo(const std::wstring&) { return false; }
bool TfrmPrin::Instalar_TellurYvo_EXE(const std::wstring&) { return false; }
bool TfrmPrin::Instalar_srvTellurYvo(const std::wstring&) { return false; }
