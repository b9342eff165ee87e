/*
 * Implements the modal message window. Its lime colour is made see-through, and an orange shape
 * with a purple border fills it, holding a text label, a clock line and either an OK image or
 * Sim/Não images. Mostrar_Mensagem lays these out for the text and the parent, shows the window
 * modally and returns Resultado. The click and key handlers set Resultado through Fechar_Com
 * before closing. Mouse events on the shape, the text and the clock line drive Arraste to drag the
 * window.
 */
#include "forms/mensagem_f.h"

#include <algorithm>

#include "forms/recursos.h"
#include "foundation/chave_tellur.h"
#include "foundation/log.h"
#include "foundation/texto.h"

// Set by each constructed window, and cleared only by the destructor of the window it still points
// to.
TfrmMensagem* frmMensagem = nullptr;

namespace {
// The form's colour, which is then made transparent, so any pixel left in it shows what lies
// behind.
constexpr COLORREF LIMA = RGB(0, 255, 0);
// Raw COLORREF values use the byte order 0x00BBGGRR, not RGB order.
constexpr COLORREF LARANJA = 0x002D96F7;
constexpr COLORREF ROXO = 0x008E2A73;
constexpr COLORREF BRANCO = RGB(255, 255, 255);
}  // namespace

TfrmMensagem::TfrmMensagem()
    : ui::Form(L"frmMensagem", 398, 285),
      imFundo(*this, RECURSO_MSG_FUNDO),
      spFundo(*this, 0, 0, 398, 285),
      lblMensagem(*this, 10, 10, 378, 197, {FONTE_DAS_JANELAS, -21, false, BRANCO}),
      lblHorario(*this, 50, 240, 298, 15, {FONTE_DAS_JANELAS, -11, false, BRANCO}),
      imNao(*this, RECURSO_MSG_NAO),
      imSim(*this, RECURSO_MSG_SIM),
      imOk(*this, RECURSO_MSG_OK) {
  frmMensagem = this;
  spFundo.on_mouse_down = [this](ui::MouseButton b, int x, int y) { spFundoMouseDown(b, x, y); };
  spFundo.on_mouse_move = [this](int x, int y) { spFundoMouseMove(x, y); };
  spFundo.on_mouse_up = [this](ui::MouseButton b, int x, int y) { spFundoMouseUp(b, x, y); };
  // The text label covers most of the window, so it shares the shape's handlers and a press on the
  // text drags too.
  lblMensagem.on_mouse_down = spFundo.on_mouse_down;
  lblMensagem.on_mouse_move = spFundo.on_mouse_move;
  lblMensagem.on_mouse_up = spFundo.on_mouse_up;
  // A press on the clock line ends a drag instead of starting one.
  lblHorario.on_mouse_down = spFundo.on_mouse_up;
  lblHorario.on_mouse_move = spFundo.on_mouse_move;
  lblHorario.on_mouse_up = spFundo.on_mouse_up;
  imNao.on_click = [this] { imNaoClick(); };
  imNao.on_mouse_enter = [this] { imOkMouseEnter(); };
  imNao.on_mouse_leave = [this] { imOkMouseLeave(); };
  imSim.on_click = [this] { imSimClick(); };
  // Entering Sim sets the default cursor, so the hand shows only over OK and Não.
  imSim.on_mouse_enter = [this] { imOkMouseLeave(); };
  imSim.on_mouse_leave = [this] { imOkMouseLeave(); };
  imOk.on_click = [this] { imOkClick(); };
  imOk.on_mouse_enter = [this] { imOkMouseEnter(); };
  imOk.on_mouse_leave = [this] { imOkMouseLeave(); };
  // Runs after every handler is wired, from inside the constructor.
  FormCreate();
}

TfrmMensagem::~TfrmMensagem() {
  if (frmMensagem == this) frmMensagem = nullptr;
}

void TfrmMensagem::FormCreate() {
  try {
    Logar(L"TfrmMensagem.FormCreate");
    imFundo.set_visible(false);
    // Clears any drag state before the window is first used.
    Arraste.release();
    set_color(LIMA);
    set_transparent_color(color(), true);
    spFundo.set_brush_color(LARANJA);
    spFundo.set_pen_color(ROXO);
    spFundo.set_pen_width(5);
    // Sent to the back so that the labels and images draw over it.
    spFundo.send_to_back();
    spFundo.fill_form();
    Logar(L"FINAL TfrmMensagem::FormCreate");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmMensagem::FormCreate", e);
  }
}

int TfrmMensagem::Mostrar_Mensagem(ui::Form& pai, const std::wstring& texto, bool sim_nao) {
  // Stays cancel if anything throws, so a failure returns 2.
  int resultado = ui::result_cancel;
  try {
    // Reset on every showing, so closing by any other means gives cancel rather than the previous
    // answer.
    Resultado = ui::result_cancel;
    Logar(L"TfrmMensagem.Mostrar_Mensagem");
    std::wstring t = Trim(texto);
    Logar(L"mensagem[" + t + L"] TfrmMensagem.Mostrar_Mensagem");

    // A line wider than the screen allows (a long user name, which the user
    // must read out to support) is broken, so the window stays on it.
    const RECT area = pai.work_area();
    // The wrap width is the work area's width less 50, the same 50 added to the window's width
    // below, so a wrapped text keeps the window within the screen's width.
    lblMensagem.set_wrap_width(area.right - area.left - 50);
    // Auto size is on only while the caption is set, so the label takes the text's size. It is
    // then turned off, so the heights set later hold.
    lblMensagem.set_auto_size(true);
    lblMensagem.set_caption(t);
    lblMensagem.set_auto_size(false);

    int largura = 400;
    // For example, a 380-wide text keeps 400, while a 520-wide text gives 570.
    if (lblMensagem.width() > 390) largura = lblMensagem.width() + 50;
    set_width(largura);
    // height() is still the previous showing's value here, because the new height is set further
    // down.
    set_left(pai.left() + pai.width() / 2 - width() / 2);
    set_top(pai.top() + pai.height() / 2 - height() / 2);

    imOk.set_left(client_width() / 2 - imOk.width() / 2);
    // A first placement only. Its top feeds the label's height and is replaced once the window
    // height is known.
    imOk.set_top(height() - imOk.height() - imOk.height() / 2);
    imSim.set_top(imOk.top());
    imSim.set_left(client_width() / 2 + client_width() / 4 - imSim.width() / 2);
    imNao.set_top(imSim.top());
    imNao.set_left(client_width() / 4 - imNao.width() / 2);

    // The label's height comes from the OK image's first placement; a taller
    // text gets its own height, and the window grows around it below.
    const int altura_texto = lblMensagem.height();
    lblMensagem.set_left(client_width() / 2 - lblMensagem.width() / 2);
    lblMensagem.set_top(10);
    // Worked example, with an OK image 49 high and a previous height of 300: the OK top is 300 -
    // 49 - 24 = 227, so the label is 212 high.
    lblMensagem.set_height(std::max(imOk.top() - 15, altura_texto));

    imSim.set_visible(sim_nao);
    imNao.set_visible(sim_nao);
    imOk.set_visible(!sim_nao);

    lblHorario.set_auto_size(false);
    lblHorario.set_left(50);
    lblHorario.set_width(client_width() - 2 * lblHorario.left());
    lblHorario.set_caption(DataHora_Curta(Horario_Sincronizado_KoLogin_U()));
    lblMensagem.set_auto_size(false);

    // Continuing the example: 49 + 212 + 2 * (15 + 10) = 311. The first showing from 285 gives
    // 296, which rises to the 300 minimum.
    int h = imOk.height() + lblMensagem.height() + 2 * (lblHorario.height() + lblMensagem.top());
    set_height(h > 299 ? h : 300);
    Logar(L"frmMensagem->Height=" + IntParaStr(height()) + L" em TfrmMensagem::Mostrar_Mensagem");

    // The clock line sits directly under the OK image. At height 311, OK's top is 311 - 49 - 30 =
    // 232 and the clock's top is 281.
    imOk.set_top(height() - imOk.height() - 2 * lblHorario.height());
    lblHorario.set_top(imOk.top() + imOk.height());

    // Whole in the work area, also over a parent near its edge.
    const int esq = area.left, topo = area.top, dir = area.right, base = area.bottom;
    // std::max keeps the lower bound from passing the upper one, which std::clamp requires, when
    // the window is wider or taller than the work area.
    set_left(std::clamp(left(), esq, std::max(esq, dir - width())));
    set_top(std::clamp(top(), topo, std::max(topo, base - height())));

    // Owned by the window it is centred on, so that it stays above it.
    set_owner(pai);
    // Blocks until close; Resultado then holds the handler's answer.
    show_modal();
    resultado = Resultado;
    Logar(L"result=" + IntParaStr(Resultado) + L" em TfrmMensagem::Mostrar_Mensagem");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmMensagem::Mostrar_Mensagem", e);
  }
  return resultado;
}

void TfrmMensagem::imOkClick() { Fechar_Com(L"imOkClick", ui::result_ok); }
void TfrmMensagem::imSimClick() { Fechar_Com(L"imSimClick", ui::result_yes); }
void TfrmMensagem::imNaoClick() { Fechar_Com(L"imNaoClick", ui::result_no); }

// A click on one of the images: its line, the window's result, the close.
void TfrmMensagem::Fechar_Com(const wchar_t* clique, int resultado) {
  try {
    Logar(L"TfrmMensagem." + std::wstring(clique));
    // Set before close, so the value is in place whenever the modal loop ends.
    Resultado = resultado;
    close();
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmMensagem::" + std::wstring(clique), e);
  }
}

void TfrmMensagem::imOkMouseEnter() { ui::set_screen_cursor(ui::cursor_hand); }
void TfrmMensagem::imOkMouseLeave() { ui::set_screen_cursor(ui::cursor_default); }

// A press records the point, each move drags from it, and a release ends the drag.
void TfrmMensagem::spFundoMouseDown(ui::MouseButton, int x, int y) { Arraste.press(x, y); }

void TfrmMensagem::spFundoMouseMove(int x, int y) {
  try {
    Arraste.move(*this, x, y);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmMensagem::spFundoMouseMove", e);
  }
}

void TfrmMensagem::spFundoMouseUp(ui::MouseButton, int, int) { Arraste.release(); }

void TfrmMensagem::FormKeyDown(int key) {
  // Esc acts only in Sim/Não mode. In OK mode it leaves the window open.
  if (key == VK_ESCAPE) {
    if (imNao.visible()) imNaoClick();
  } else if (key == VK_RETURN) {
    // Mostrar_Mensagem shows OK or Sim, never both, so only one of these two calls fires.
    if (imOk.visible()) imOkClick();
    if (imSim.visible()) imSimClick();
  }
}

void TfrmMensagem::on_key_down(int key) { FormKeyDown(key); }
