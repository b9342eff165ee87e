// The installer's entry. The process-wide values are already filled: the two
// start-up passes run as the static start-up of the globals' unit.
#include <windows.h>

#include "forms/janelas.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"
#include "forms/ui/application.h"
#include "foundation/falha.h"

namespace {
void Mostrar_Erro(const std::wstring& mensagem) {
  MessageBoxW(nullptr, mensagem.c_str(), L"InstaladorTellurYvo", MB_OK | MB_ICONERROR);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    Iniciar_Janelas();
    // The first form made is the application's main form.
    TfrmPrin principal;
    TfrmMensagem mensagem;
    ui::run_message_loop(principal);
  } catch (const std::exception& e) {
    Mostrar_Erro(Mensagem_Da_Excecao(e));
  } catch (...) {
    Mostrar_Erro(L"");
  }
  ui::finalize_application();
  return 0;
}
