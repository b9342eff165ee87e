// The main window as the installation flow sees it, and the window's flow
// methods, which forward to the flow.
#include "forms/instalacao_fluxo.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"

namespace {
class Janela_Prin : public Janela_Do_Fluxo {
public:
  explicit Janela_Prin(TfrmPrin& prin) : prin_(prin) {}

  void Passo(const std::wstring& texto) override { prin_.Atualizar_Progresso(texto); }
  void Mostrar_Progresso() override {
    prin_.pbInstalacao.set_position(0);
    prin_.pbInstalacao.set_visible(true);
  }
  void Esconder_Progresso() override { prin_.pbInstalacao.set_visible(false); }
  void Zerar_Progresso() override {
    prin_.lblPasso.set_caption(L"");
    prin_.pbInstalacao.set_position(0);
  }
  void Mensagem(const std::wstring& texto) override {
    if (frmMensagem) frmMensagem->Mostrar_Mensagem(prin_, texto, false);
  }
  void Habilitar(bool habilitada) override { prin_.set_enabled(habilitada); }
  void Cursor(Cursor_Do_Fluxo cursor) override {
    ui::set_screen_cursor(cursor == Cursor_Do_Fluxo::ampulheta ? ui::cursor_hourglass : ui::cursor_default);
  }
  void Fechar() override { prin_.close(); }
  std::wstring Usuario() const override { return prin_.edUsuario_TellurYvo.text(); }
  std::wstring Senha() const override { return prin_.edSenha_TellurYvo.text(); }

private:
  TfrmPrin& prin_;
};
}  // namespace

bool TfrmPrin::Instalar_TellurYvo(const std::wstring& operacao) {
  Janela_Prin janela(*this);
  return Fluxo_Instalacao(janela).Instalar_TellurYvo(operacao);
}

bool TfrmPrin::Instalar_TellurYvo_EXE(const std::wstring& operacao) {
  Janela_Prin janela(*this);
  return Fluxo_Instalacao(janela).Instalar_TellurYvo_EXE(operacao);
}

bool TfrmPrin::Instalar_srvTellurYvo(const std::wstring& operacao) {
  Janela_Prin janela(*this);
  return Fluxo_Instalacao(janela).Instalar_srvTellurYvo(operacao);
}
