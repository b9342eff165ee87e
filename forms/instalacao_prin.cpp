// The main window as the installation flow sees it, and the window's flow
// methods, which forward to the flow.
#include "forms/instalacao_fluxo.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"

namespace {
// Adapts the main form to the flow's window interface; it keeps only a reference, so the form must
// outlive it.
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
  // Every message of the flow shows here.
  void Mensagem(const std::wstring& texto) override {
    // When frmMensagem is null nothing is shown and the call returns at once.
    if (frmMensagem) frmMensagem->Mostrar_Mensagem(prin_, texto, false);
  }
  void Habilitar(bool habilitada) override { prin_.set_enabled(habilitada); }
  void Cursor(Cursor_Do_Fluxo cursor) override {
    // Any value other than ampulheta gives the default cursor.
    ui::set_screen_cursor(cursor == Cursor_Do_Fluxo::ampulheta ? ui::cursor_hourglass : ui::cursor_default);
  }
  void Fechar() override { prin_.close(); }
  std::wstring Usuario() const override { return prin_.edUsuario_TellurYvo.text(); }
  std::wstring Senha() const override { return prin_.edSenha_TellurYvo.text(); }

private:
  TfrmPrin& prin_;
};

// The flow on this window, for one call.
class Fluxo_Da_Janela {
public:
  // janela_ is declared before fluxo_, so it is built first and fluxo_ receives a constructed
  // window; swapping the two members would break this.
  explicit Fluxo_Da_Janela(TfrmPrin& prin) : janela_(prin), fluxo_(janela_) {}
  // The temporary built by each forwarding call lives until the end of its full expression, so the
  // window and flow outlast the forwarded call.
  Fluxo_Instalacao* operator->() { return &fluxo_; }

private:
  Janela_Prin janela_;
  Fluxo_Instalacao fluxo_;
};
}  // namespace

// Each call gets a fresh flow, so nothing in the flow object carries over from one call to the
// next.
void TfrmPrin::imInstalarClick() { Fluxo_Da_Janela(*this)->imInstalarClick(); }
bool TfrmPrin::Estah_Instalado() { return Fluxo_Da_Janela(*this)->Estah_Instalado(); }
void TfrmPrin::Desinstalar_KoLogin() { Fluxo_Da_Janela(*this)->Desinstalar_KoLogin(); }

bool TfrmPrin::Usuario_Valido(const std::wstring& usuario, const std::wstring& senha, std::wstring& operacao,
                              bool& recusado) {
  // operacao and recusado pass by reference straight through, so whatever the flow writes to them
  // reaches the caller.
  return Fluxo_Da_Janela(*this)->Usuario_Valido(usuario, senha, operacao, recusado);
}

bool TfrmPrin::Instalar_TellurYvo(const std::wstring& operacao) {
  return Fluxo_Da_Janela(*this)->Instalar_TellurYvo(operacao);
}
bool TfrmPrin::Instalar_TellurYvo_EXE(const std::wstring& operacao) {
  return Fluxo_Da_Janela(*this)->Instalar_TellurYvo_EXE(operacao);
}
bool TfrmPrin::Instalar_srvTellurYvo(const std::wstring& operacao) {
  return Fluxo_Da_Janela(*this)->Instalar_srvTellurYvo(operacao);
}
