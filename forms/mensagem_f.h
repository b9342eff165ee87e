// The message window: the installer's only message box, shown modally over
// a parent form by Mostrar_Mensagem.
#pragma once
#include <string>

#include "forms/ui/application.h"
#include "forms/ui/form.h"

class TfrmMensagem : public ui::Form {
public:
  TfrmMensagem();
  ~TfrmMensagem() override;

  ui::Image imFundo;
  ui::Shape spFundo;
  ui::Label lblMensagem;
  ui::Label lblHorario;
  ui::Image imNao;
  ui::Image imSim;
  ui::Image imOk;

  // Lays the window out for the text, centres it on pai and shows it
  // modally. Result: ui::result_ok (1) OK, result_yes (6) Sim, result_no (7)
  // Não, result_cancel (2) closed any other way.
  int Mostrar_Mensagem(ui::Form& pai, const std::wstring& texto, bool sim_nao);

  void FormCreate();
  void imOkClick();
  void imSimClick();
  void imNaoClick();
  void imOkMouseEnter();
  void imOkMouseLeave();
  void spFundoMouseDown(ui::MouseButton button, int x, int y);
  void spFundoMouseMove(int x, int y);
  void spFundoMouseUp(ui::MouseButton button, int x, int y);
  void FormKeyDown(int key);

protected:
  void on_key_down(int key) override;

private:
  void Fechar_Com(const wchar_t* clique, int resultado);
  ui::FormDrag Arraste;
  int Resultado = ui::result_cancel;
};

extern TfrmMensagem* frmMensagem;
