#include "forms/prin_f.h"

#include <optional>

#include "configuracao.h"
#include "forms/mensagem_f.h"
#include "forms/recursos.h"
#include "foundation/arquivos.h"
#include "foundation/banner.h"
#include "foundation/chave_tellur.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/globais.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/processos.h"
#include "foundation/texto.h"
#include "foundation/versao_exe.h"

TfrmPrin* frmPrin = nullptr;

namespace {
constexpr COLORREF LIMA = RGB(0, 255, 0);
constexpr COLORREF ROXO = 0x008E2A73;
constexpr COLORREF LARANJA = 0x002265F2;
constexpr COLORREF BRANCO = RGB(255, 255, 255);
constexpr COLORREF CINZA = RGB(160, 160, 164);
constexpr COLORREF PRETO = RGB(0, 0, 0);

// The drag of the window, shared by its surface, background and title.
ui::FormDrag Arraste;

std::optional<std::vector<std::wstring>> g_parametros;

std::vector<std::wstring> Parametros() {
  if (g_parametros) return *g_parametros;
  std::vector<std::wstring> todos = prin_detalhe::Parametros_Da_Linha(GetCommandLineW());
  if (!todos.empty()) todos.erase(todos.begin());  // the program's own path
  return todos;
}

}  // namespace

namespace prin_detalhe {
std::vector<std::wstring> Parametros_Da_Linha(const std::wstring& linha) {
  std::vector<std::wstring> r;
  size_t i = 0, n = linha.size();
  while (true) {
    while (i < n && linha[i] <= L' ') ++i;
    if (i >= n) break;
    std::wstring p;
    bool aspas = false;
    while (i < n && (aspas || linha[i] > L' ')) {
      if (linha[i] == L'"')
        aspas = !aspas;
      else
        p += linha[i];
      ++i;
    }
    r.push_back(p);
  }
  return r;
}
void Definir_Parametros(const std::vector<std::wstring>& parametros) { g_parametros = parametros; }
void Usar_Parametros_Do_Processo() { g_parametros.reset(); }
std::vector<std::wstring> Parametros_Em_Uso() { return Parametros(); }
bool Lancamento_Permitido(const std::vector<std::wstring>& parametros, const std::wstring& codigo) {
  return parametros.size() == 3 && parametros[1] == codigo;
}
}  // namespace prin_detalhe

TfrmPrin::TfrmPrin()
    : ui::Form(L"Instalador", 504, 489),
      spFundo(*this, 0, 0, 504, 489),
      imFundo(*this, RECURSO_PRIN_FUNDO, 30, 30),
      lblInstalador(*this, 60, -2, 384, 37, {FONTE_DAS_JANELAS, -27, true, BRANCO}),
      lblVersao(*this, 60, 473, 384, 18, {FONTE_DAS_JANELAS, -12, false, BRANCO}),
      lblPasso(*this, 0, 440, 496, 13, {FONTE_DAS_JANELAS, -11, false, ROXO}),
      imInstalar(*this, RECURSO_PRIN_INSTALAR, 44, 260),
      imX(*this, RECURSO_PRIN_X, 468, 15),
      edUsuario_TellurYvo(*this, 58, 162, 345, 26),
      edSenha_TellurYvo(*this, 58, 209, 345, 26),
      stUsuario(*this, 63, 162, 94, 24, L"Usuário"),
      stSenha(*this, 63, 211, 94, 24, L"Senha"),
      pbInstalacao(*this, 45, 338, 369, 12) {
  frmPrin = this;
  lblInstalador.set_caption(L"Instalador");
  spFundo.fill_form();
  for (ui::DrawnControl* c : {static_cast<ui::DrawnControl*>(&spFundo), static_cast<ui::DrawnControl*>(&imFundo),
                              static_cast<ui::DrawnControl*>(&lblInstalador)}) {
    c->on_mouse_down = [this](ui::MouseButton b, int x, int y) { spFundoMouseDown(b, x, y); };
    c->on_mouse_move = [this](int x, int y) { spFundoMouseMove(x, y); };
    c->on_mouse_up = [this](ui::MouseButton b, int x, int y) { spFundoMouseUp(b, x, y); };
  }
  imX.on_click = [this] { imXClick(); };
  imX.on_mouse_enter = [this] { imXMouseEnter(); };
  imX.on_mouse_leave = [this] { imXMouseLeave(); };
  imInstalar.on_click = [this] { imInstalarClick(); };
  imInstalar.on_mouse_enter = [this] { imInstalarMouseEnter(); };
  imInstalar.on_mouse_leave = [this] { imInstalarMouseLeave(); };
  ui::FontSpec campo{FONTE_DAS_JANELAS, -16, false, PRETO};
  ui::FontSpec rotulo{FONTE_DAS_JANELAS, -11, false, CINZA};
  for (ui::Edit* e : {&edUsuario_TellurYvo, &edSenha_TellurYvo}) {
    e->set_font(campo);
    e->set_hint(L"Digite seu usuário");
    e->on_change = [this] { edUsuario_TellurYvoChange(); };
    e->on_key_down = [this, e](int key) { edUsuario_TellurYvoKeyDown(*e, key); };
  }
  edSenha_TellurYvo.set_password_char(L'*');
  stUsuario.set_font(rotulo);
  stSenha.set_font(rotulo);
  stUsuario.on_click = [this] { stUsuarioClick(); };
  stSenha.on_click = [this] { stSenhaClick(); };
  pbInstalacao.set_visible(false);
  // Stacking, top first: the placeholders over their fields, the user field
  // before the password field.
  for (ui::ChildControl* c : std::initializer_list<ui::ChildControl*>{
           &pbInstalacao, &edSenha_TellurYvo, &edUsuario_TellurYvo, &stSenha, &stUsuario})
    c->bring_to_front();
  FormCreate();
  // Designed to stand at the screen's centre, in the size creation gave it.
  center_on_screen();
}

TfrmPrin::~TfrmPrin() {
  if (frmPrin == this) frmPrin = nullptr;
}

void TfrmPrin::FormCreate() {
  try {
    if (!Preparar_Partida()) return;
    Dispor_Fundo_E_Campos();
    Dispor_Progresso_E_Rotulos();
    Logar(L"InitAES_uD_AES=" + Texto_Booleano(InitAES_uD_AES()) + L" em FormCreate");
    Logar(L"FINAL TfrmPrin.FormCreate");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::FormCreate", e);
  }
}

// The installer's start-up: data folder, library, mode, single instance,
// banner and the command line. False for a copy that ends because another
// one runs: it stops here, before it writes anything to the registry (the
// banner's values, the mode, the server), since those belong to the copy
// that runs and would change its next start.
bool TfrmPrin::Preparar_Partida() {
  Forcar_Pastas(DIR_DADOS_EMPRESA_U);

  std::wstring mensagem;
  if (Carregar_Cifrador32_DLL_uD_AES(mensagem))
    Logar(L"Carregar_Cifrador32_DLL OK !!!! [" + mensagem + L"] em FormCreate");
  else
    Logar(L"ERRO ao Carregar_Cifrador32_DLL !!!! em FormCreate");

  EH_KO_U = LerChaveTELLUR2_Bool(L"EH_KO_U", false);
  if (EH_MAQUINA_DESENVOLVIMENTO_U) EH_KO_U = true;

  Logar(L"TfrmPrin::FormCreate");

  if (Ja_Executando()) {
    Logar(L"Ja_Executando em TfrmPrin.FormCreate");
    ui::terminate_application();
    return false;
  }

  LogarStart(Marca_Versao_Instalador());

  std::vector<std::wstring> parametros = Parametros();
  int quantidade = static_cast<int>(parametros.size());
  Logar(L"ParamCount=" + IntParaStr(quantidade) + L" em TfrmPrin::FormCreate");
  for (int i = 1; i <= quantidade; ++i) {
    const std::wstring& p = parametros[static_cast<size_t>(i - 1)];
    // The second parameter is the launch code: never written to the log.
    Logar(L"ParamStr(" + IntParaStr(i) + L")[" + (i == 2 ? std::wstring() : p) +
          L"] em TfrmPrin::FormCreate");
    if (AnsiUpperCase(p) == L"KOLOGIN") {
      EH_KO_U = true;
      GravarChaveTELLUR(L"EH_KO_U", L"TRUE", true);
    }
  }

  GravarChaveTELLUR(L"EH_KO_U", Texto_Booleano(EH_KO_U), true);

  Logar(L"EH_KO_U=" + Texto_Booleano(EH_KO_U) + L" em TfrmPrin::FormCreate");
  Logar(L"EH_TELLURYVO_U=" + Texto_Booleano(EH_TELLURYVO_U) + L" em TfrmPrin::FormCreate");
  Logar(L"FN_LOG_U[" + FN_LOG_U + L"] em TfrmPrin.FormCreate");
  Logar(L"EMPRESA_U[" + EMPRESA_U + L"] em TfrmPrin.FormCreate");
  Logar(L"EH_INSTALADORTELLURYVO_U=" + Texto_Booleano(EH_INSTALADORTELLURYVO_U) +
        L" em TfrmPrin.FormCreate");
  Logar(L"TELLURYVO_Servidor_U()[" + TELLURYVO_Servidor_U() + L"] em TfrmPrin.FormCreate");
  return true;
}

// The theme and the layout; each value reads those set before it.
void TfrmPrin::Dispor_Fundo_E_Campos() {
  set_color(LIMA);
  set_transparent_color(color(), true);
  spFundo.set_brush_color(EH_KO_U ? ROXO : LARANJA);
  spFundo.set_pen_color(spFundo.brush_color());
  imFundo.set_bounds(30, 30, imFundo.picture_width(), imFundo.picture_height());
  set_width(2 * imFundo.left() + imFundo.width() + 2);
  set_height(2 * imFundo.top() + imFundo.height());

  ui::Edit& u = edUsuario_TellurYvo;
  ui::Edit& s = edSenha_TellurYvo;
  u.set_color(BRANCO);
  u.set_bounds(58, 162, 345, 26);
  ui::FontSpec fonte_campo = u.font();
  fonte_campo.height = 21;  // cell height
  fonte_campo.color = PRETO;
  u.set_font(fonte_campo);

  ui::FontSpec fonte_rotulo = stUsuario.font();
  fonte_rotulo.height = u.font().height;
  stUsuario.set_font(fonte_rotulo);
  stUsuario.set_bounds(u.left() + 5, u.top(), stUsuario.width(), u.height() - 2);

  s.set_color(u.color());
  s.set_bounds(u.left(), 209, u.width(), u.height());
  s.set_font(u.font());

  fonte_rotulo = stSenha.font();
  fonte_rotulo.height = s.font().height;
  stSenha.set_font(fonte_rotulo);
  stSenha.set_bounds(stUsuario.left(), s.top() + 2, stSenha.width(), s.height() - 2);
}

void TfrmPrin::Dispor_Progresso_E_Rotulos() {
  imInstalar.set_left(44);
  imInstalar.set_top(260);

  pbInstalacao.set_bounds(imFundo.left() + 15, imFundo.top() + imFundo.height(), imFundo.width() - 30, 12);

  imX.set_top(15);
  imX.set_left(spFundo.width() - imX.width() - 15);

  pbInstalacao.set_maximum(21);
  pbInstalacao.set_position(0);
  pbInstalacao.set_visible(false);

  // Anchored left, right and bottom: from the left edge to 8 pixels inside
  // the right one.
  lblPasso.set_bounds(0, pbInstalacao.top() - 25, client_width() - 8, lblPasso.height());
  ui::FontSpec fonte_passo = lblPasso.font();
  fonte_passo.color = ROXO;
  lblPasso.set_font(fonte_passo);
  lblPasso.set_caption(L"");

  edUsuario_TellurYvo.set_text(L"");
  edSenha_TellurYvo.set_text(L"");

  lblInstalador.set_left(60);
  lblInstalador.set_width(client_width() - 2 * lblInstalador.left());
  lblInstalador.set_top(-2);

  lblVersao.set_caption(L"Versão: " + VERSAO_U);
  lblVersao.set_left(60);
  lblVersao.set_width(client_width() - 2 * lblVersao.left());
  lblVersao.set_top(client_height() - lblVersao.height() + 2);
}

void TfrmPrin::on_show() { FormShow(); }
void TfrmPrin::on_close() { FormClose(); }

void TfrmPrin::FormShow() {
  try {
    Logar(L"TfrmPrin::FormShow");
    std::vector<std::wstring> parametros = Parametros();
    Logar(L"ParamCount=" + IntParaStr(static_cast<int64_t>(parametros.size())) + L" em TfrmPrin::FormShow");
    bool permitido = prin_detalhe::Lancamento_Permitido(parametros, configuracao::CODIGO_LANCAMENTO);
    if (!permitido) {
      set_left(GetSystemMetrics(SM_CXSCREEN) / 2 - width() / 2);
      set_top(GetSystemMetrics(SM_CYSCREEN) / 2 - height() / 2);
      if (frmMensagem != nullptr)
        frmMensagem->Mostrar_Mensagem(*this, EH_KO_U ? L"Execute o SetupKoLogin.exe" : L"Execute o SetupTellurYvo.exe",
                                      false);
      close();
    }
    Logar(L"FINAL TfrmPrin::FormShow");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::FormShow", e);
  }
}

void TfrmPrin::FormClose() {
  try {
    LogarStop();
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::FormClose", e);
  }
}

void TfrmPrin::imXClick() { close(); }
void TfrmPrin::imXMouseEnter() { ui::set_screen_cursor(ui::cursor_hand); }
void TfrmPrin::imXMouseLeave() { ui::set_screen_cursor(ui::cursor_default); }

void TfrmPrin::imInstalarMouseEnter() {
  // An hourglass set by a running installation stays.
  if (ui::screen_cursor() == ui::cursor_default) ui::set_screen_cursor(ui::cursor_hand);
}
void TfrmPrin::imInstalarMouseLeave() { ui::set_screen_cursor(ui::cursor_default); }

void TfrmPrin::spFundoMouseDown(ui::MouseButton, int x, int y) { Arraste.press(x, y); }

void TfrmPrin::spFundoMouseMove(int x, int y) {
  try {
    Arraste.move(*this, x, y);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::spFundoMouseMove", e);
  }
}

void TfrmPrin::spFundoMouseUp(ui::MouseButton, int, int) { Arraste.release(); }

void TfrmPrin::edUsuario_TellurYvoChange() {
  try {
    stUsuario.set_visible(edUsuario_TellurYvo.text().empty());
    stSenha.set_visible(edSenha_TellurYvo.text().empty());
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::edUsuario_TellurYvoChange", e);
  }
}

void TfrmPrin::edUsuario_TellurYvoKeyDown(ui::Edit& campo, int key) {
  if (key != VK_RETURN) return;
  if (&campo == &edUsuario_TellurYvo)
    edSenha_TellurYvo.set_focus();
  else if (&campo == &edSenha_TellurYvo)
    imInstalarClick();
}

void TfrmPrin::stUsuarioClick() {
  try {
    edUsuario_TellurYvo.set_focus();
    stUsuario.set_visible(false);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::stUsuarioClick", e);
  }
}

void TfrmPrin::stSenhaClick() {
  try {
    edSenha_TellurYvo.set_focus();
    stSenha.set_visible(false);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::stSenhaClick", e);
  }
}

void TfrmPrin::Atualizar_Progresso(const std::wstring& passo) {
  try {
    pbInstalacao.set_position(pbInstalacao.position() + 1);
    int percentual = pbInstalacao.maximum() > 0 ? pbInstalacao.position() * 100 / pbInstalacao.maximum() : 0;
    lblPasso.set_caption(IntParaStr(percentual) + L"% " + passo);
    repaint_now();
    Logar(L"pbInstalacao->Position=" + IntParaStr(pbInstalacao.position()) + L" max=" +
          IntParaStr(pbInstalacao.maximum()) + L" [" + lblPasso.caption() + L"] em Atualizar_Progresso");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em TfrmPrin::Atualizar_Progresso", e);
  }
}
