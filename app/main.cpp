// The installer's entry. The process-wide values are already filled: the two
// start-up passes run as the static start-up of the globals' unit.
#include <windows.h>

#include <commctrl.h>

#include "foundation/falha.h"
#include "forms/prin_f.h"
#include "forms/ui/window.h"

namespace {
void Mostrar_Erro(const std::wstring& mensagem) {
  MessageBoxW(nullptr, mensagem.c_str(), L"InstaladorTellurYvo", MB_OK | MB_ICONERROR);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    TfrmPrin principal;
    principal.show();
    ui::run_message_loop();
  } catch (const std::exception& e) {
    Mostrar_Erro(Mensagem_Da_Excecao(e));
  } catch (...) {
    Mostrar_Erro(L"");
  }
  return 0;
}
