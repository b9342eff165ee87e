// The window layer's own rules, on plain forms: the busy guard that keeps a
// running handler's window, the catch at the dispatch, creation failures.
#include <gtest/gtest.h>
#include <windows.h>

#include "forms/janelas.h"
#include "forms/testes/teste_janelas.h"
#include "forms/ui/application.h"
#include "forms/ui/form.h"
#include "foundation/falha.h"
#include "foundation/teste_log.h"

namespace {

class FormDeTeste : public ui::Form {
public:
  FormDeTeste() : ui::Form(L"FormDeTeste", 200, 120), fundo(*this, 0, 0, 200, 120) {
    fundo.set_brush_color(RGB(10, 20, 30));
    fundo.fill_form();
    set_left(50);
    set_top(50);
  }
  ui::Shape fundo;
  int fechamentos = 0;
  int teclas = 0;
  int mostradas = 0;

protected:
  void on_show() override { ++mostradas; }
  void on_close() override { ++fechamentos; }
  void on_key_down(int) override {
    ++teclas;
    throw Falha(L"tecla com defeito");
  }
};

class Camada : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Iniciar_Janelas(); }
  void SetUp() override { ui::reset_termination(); }
  void TearDown() override {
    Bombear(20);
    ui::reset_termination();
  }
  // A click on the form's surface, as the user gives it.
  static void Clicar_No(FormDeTeste& f) { Clicar(f.left() + 100, f.top() + 60); }
  LogIsolado log_;
};

// A close request from outside while a handler pumps messages (as a web
// request does) waits until the handler returns.
TEST_F(Camada, FecharDeForaDuranteOHandlerEsperaOFimDele) {
  FormDeTeste f;
  f.show();
  Bombear(100);
  bool viva_durante = false;
  int fechamentos_durante = -1;
  f.fundo.on_click = [&] {
    PostMessageW(f.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(SendMessageW(f.handle(), WM_QUERYENDSESSION, 0, 0)) << "the session waits too";
    Bombear(200);
    viva_durante = IsWindow(f.handle()) && IsWindowVisible(f.handle());
    fechamentos_durante = f.fechamentos;
  };
  Clicar_No(f);
  EXPECT_TRUE(viva_durante);
  EXPECT_EQ(fechamentos_durante, 0);
  EXPECT_EQ(f.fechamentos, 1);
  EXPECT_EQ(f.handle(), nullptr) << "the main form is destroyed once the handler has returned";
  EXPECT_TRUE(ui::terminated());
}

// The handler's own close runs the close hook at once (its stop line comes
// first) and destroys the window after the handler.
TEST_F(Camada, CloseDentroDoHandlerRodaOGanchoJaEDestroiDepois) {
  FormDeTeste f;
  f.show();
  Bombear(100);
  int fechamentos_apos_close = -1;
  bool viva_apos_close = false;
  f.fundo.on_click = [&] {
    f.close();
    fechamentos_apos_close = f.fechamentos;
    Bombear(100);
    viva_apos_close = IsWindow(f.handle()) != FALSE;
  };
  Clicar_No(f);
  EXPECT_EQ(fechamentos_apos_close, 1);
  EXPECT_TRUE(viva_apos_close);
  EXPECT_EQ(f.fechamentos, 1) << "once";
  EXPECT_EQ(f.handle(), nullptr);
}

TEST_F(Camada, SemHandlerRodandoFecharDeForaFechaNaHora) {
  for (UINT pedido : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_ENDSESSION)}) {
    FormDeTeste f;
    f.show();
    Bombear(50);
    EXPECT_TRUE(SendMessageW(f.handle(), WM_QUERYENDSESSION, 0, 0));
    SendMessageW(f.handle(), pedido, TRUE, 0);
    EXPECT_EQ(f.fechamentos, 1) << pedido;
    EXPECT_EQ(f.handle(), nullptr) << pedido;
    ui::reset_termination();
  }
}

TEST_F(Camada, FimDaSessaoDuranteOHandlerEsperaOFimDele) {
  FormDeTeste f;
  f.show();
  Bombear(100);
  int fechamentos_durante = -1;
  f.fundo.on_click = [&] {
    SendMessageW(f.handle(), WM_ENDSESSION, TRUE, 0);
    fechamentos_durante = f.fechamentos;
  };
  Clicar_No(f);
  EXPECT_EQ(fechamentos_durante, 0);
  EXPECT_EQ(f.fechamentos, 1);
  EXPECT_EQ(f.handle(), nullptr);
}

// The message loop shows the main form and runs until it closes; asked to
// end before it starts, it returns without ever showing the form.
TEST_F(Camada, OLacoMostraAJanelaSoSemPedidoDeFim) {
  for (bool fim_pedido : {false, true}) {
    SCOPED_TRACE(fim_pedido ? "end asked before the loop" : "no end asked");
    ui::reset_termination();
    FormDeTeste f;
    if (fim_pedido) ui::terminate_application();
    // Without the end asked, the close waiting in the queue ends the loop.
    PostMessageW(f.handle(), WM_CLOSE, 0, 0);
    ui::run_message_loop(f);
    EXPECT_EQ(f.mostradas, fim_pedido ? 0 : 1);
    EXPECT_EQ(f.fechamentos, fim_pedido ? 0 : 1);
    EXPECT_TRUE(ui::terminated());
    if (fim_pedido) {
      ASSERT_NE(f.handle(), nullptr) << "the form is left to its owner";
      EXPECT_FALSE(IsWindowVisible(f.handle()));
    } else {
      EXPECT_EQ(f.handle(), nullptr) << "closed, the main form is destroyed";
    }
  }
}

// What a handler throws stops at the dispatch, is logged, and the form
// goes on working.
TEST_F(Camada, ExcecaoDoHandlerELogadaEAJanelaSegue) {
  FormDeTeste f;
  f.show();
  Bombear(100);
  int cliques = 0;
  f.fundo.on_click = [&] {
    ++cliques;
    throw Falha(L"clique com defeito");
  };
  Clicar_No(f);
  Clicar_No(f);
  EXPECT_EQ(cliques, 2);
  PostMessageW(f.handle(), WM_KEYDOWN, 'X', 0);
  Bombear(50);
  EXPECT_EQ(f.teclas, 1);
  std::string log = log_.log();
  EXPECT_NE(log.find("Erro em FormDeTeste.Click"), std::string::npos) << log;
  EXPECT_NE(log.find("clique com defeito"), std::string::npos);
  EXPECT_NE(log.find("Erro em FormDeTeste.KeyDown"), std::string::npos);
  EXPECT_TRUE(IsWindowVisible(f.handle()));
}

TEST_F(Camada, RecursoAusenteEErroNaCriacao) {
  FormDeTeste f;
  EXPECT_THROW(ui::Image(f, L"NAO_EXISTE"), Falha);
}

TEST_F(Camada, CorChaveTransparenteDeVerdade) {
  FormDeTeste f;
  f.set_color(RGB(0, 255, 0));
  f.set_transparent_color(RGB(0, 255, 0), true);
  f.fundo.set_pen_width(0);
  f.show();
  EXPECT_TRUE(Esperar_Ate([&] { return Pixel_Da_Tela(f.left() + 100, f.top() + 60) == RGB(10, 20, 30); }));
  COLORREF chave = 0;
  BYTE alfa = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(f.handle(), &chave, &alfa, &flags));
  EXPECT_EQ(chave, RGB(0, 255, 0));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
  EXPECT_NE(Pixel_Da_Tela(f.left() + 1, f.top() + 1), RGB(0, 255, 0)) << "the lime corner is see-through";
}

TEST_F(Camada, ModalDesabilitaODonoEDevolveOResultado) {
  FormDeTeste dono;
  dono.show();
  FormDeTeste modal;
  Bombear(50);
  bool dono_habilitado_durante = true;
  Depois(100, [&] {
    dono_habilitado_durante = dono.enabled();
    modal.set_modal_result(IDYES);
  });
  EXPECT_EQ(modal.show_modal(), IDYES);
  EXPECT_FALSE(dono_habilitado_durante);
  EXPECT_TRUE(dono.enabled());
  EXPECT_FALSE(modal.visible());
  EXPECT_EQ(modal.fechamentos, 0);
}

}  // namespace

// The label's line breaking, with a width of 10 a character: words first,
// inside a word only when it does not fit alone.
TEST(CamadaRotulo, QuebraPalavrasPrimeiroDepoisDentroDaPalavra) {
  auto largura = [](std::wstring_view s) { return static_cast<int>(s.size()) * 10; };
  struct Caso {
    const char* nome;
    std::wstring texto;
    int largura;
    std::wstring quebrado;
  } casos[] = {
      {"a line that fits stays whole", L"um dois tres", 120, L"um dois tres"},
      {"breaks after the last word that fits", L"um dois tres quatro", 120, L"um dois tres\nquatro"},
      {"a blank just past the width breaks there", L"um dois tres quatro", 70, L"um dois\ntres\nquatro"},
      {"the blanks at a break are dropped", L"um   dois", 40, L"um\ndois"},
      {"a word too long is broken inside", L"\"abcdefghijklmnop\"", 60, L"\"abcde\nfghijk\nlmnop\""},
      {"words before a long word stay whole", L"seu \"abcdefghij\" e", 60, L"seu\n\"abcde\nfghij\"\ne"},
      {"line feeds are kept, each line on its own", L"abc def\n\nghi", 30, L"abc\ndef\n\nghi"},
      {"a pair stays whole", L"ab\xD83D\xDE00" L"cd", 30, L"ab\n\xD83D\xDE00" L"c\nd"},
      {"a combining mark stays with its letter", L"aba\x0301" L"cd", 30, L"ab\na\x0301" L"c\nd"},
      {"at least one character a line", L"abc", 5, L"a\nb\nc"},
      {"trailing blanks past the width go", L"abc   ", 30, L"abc"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ui::break_lines(c.texto, c.largura, largura), c.quebrado);
  }
}
