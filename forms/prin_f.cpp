#include "prin_f.h"

#include "foundation/globais.h"
#include "foundation/banner.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/log.h"
#include "foundation/versao_exe.h"

TfrmPrin* frmPrin = nullptr;

TfrmPrin::TfrmPrin() {
  frmPrin = this;
  create(L"TfrmPrin", L"Instalador", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW,
         CW_USEDEFAULT, CW_USEDEFAULT, 400, 300);
  FormCreate();
}

void TfrmPrin::FormCreate() {
  // The data folder exists before the first log line; the library before the
  // first encrypted registry access.
  CreateDirectoryW(DIR_DADOS_EMPRESA_U.c_str(), nullptr);
  std::wstring mensagem;
  Carregar_Cifrador32_DLL_uD_AES(mensagem);
  LogarStart(Marca_Versao_Instalador());
}

void TfrmPrin::FormClose() { LogarStop(); }

LRESULT TfrmPrin::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      FormClose();
      DestroyWindow(handle());
      return 0;
    case WM_DESTROY:
      ui::terminate_application();
      return 0;
  }
  return default_handling(msg, wp, lp);
}
