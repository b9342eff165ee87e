// The message window, real, under Wine: layout over three showings, keys,
// results, mouse, cursor and drag.
#include <algorithm>
#include <cstring>

#include "forms/instalacao_textos.h"
#include "forms/ui/gdiplus_flat.h"
#include "forms/testes/teste_janelas.h"
#include "foundation/conversao.h"
#include "foundation/recurso.h"
#include "foundation/texto.h"

namespace {

constexpr COLORREF ROXO = RGB(115, 42, 142);
constexpr COLORREF LARANJA = RGB(247, 150, 45);

class Janela_Mensagem : public JanelasReais {
protected:
  void SetUp() override {
    JanelasReais::SetUp();
    Abrir();
  }
  struct Vista {
    int left = 0, top = 0, width = 0, height = 0;
    bool visivel = false;
  };
  Vista Ler() const {
    return {mensagem->left(), mensagem->top(), mensagem->width(), mensagem->height(),
            IsWindowVisible(mensagem->handle()) != FALSE};
  }
  // Shows the message; while it is up, acao runs (it must end the showing).
  int Mostrar(const std::wstring& texto, bool sim_nao, std::function<void()> acao, ui::Form* pai = nullptr) {
    // Input that went astray must not leave the test waiting for ever. The
    // bound counts from the end of the action: what the action itself waits
    // for (the screen, programs on X) takes what a busy machine needs.
    UINT_PTR seguranca = 0;
    UINT_PTR id = Depois(150, [this, &seguranca, acao = std::move(acao)] {
      acao();
      seguranca = Depois(10000, [this] { Encerrar_Se_Aberta(); });
    });
    int r = mensagem->Mostrar_Mensagem(pai != nullptr ? *pai : *prin, texto, sim_nao);
    EXPECT_FALSE(Cancelar(id)) << "closed before the test acted";
    if (seguranca != 0) {
      EXPECT_TRUE(Cancelar(seguranca)) << "the test's input did not end the showing";
    }
    return r;
  }
  bool Visivel() const { return IsWindowVisible(mensagem->handle()) != FALSE; }
  // Ends a showing that the test's input left open (without a queued message
  // that could reach the next showing).
  void Encerrar_Se_Aberta() {
    if (Visivel()) {
      mensagem->set_modal_result(IDCANCEL);
      PostMessageW(mensagem->handle(), WM_NULL, 0, 0);
    }
  }
  POINT Centro(const ui::Image& im) const {
    return {mensagem->left() + im.left() + im.width() / 2, mensagem->top() + im.top() + im.height() / 2};
  }
};

TEST_F(Janela_Mensagem, TresMostrasCentradasNoPai) {
  EXPECT_EQ(mensagem->height(), 285) << "before the first showing";
  EXPECT_FALSE(IsWindowVisible(mensagem->handle()));
  EXPECT_EQ(Texto_Da_Janela(mensagem->handle()), L"frmMensagem");
  int altura_antes = 285;
  for (int esperada : {300, 311, 322}) {
    Vista v;
    int r = Mostrar(L"  \n Texto curto \n\n ", false, [&] {
      v = Ler();
      PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(v.visivel);
    EXPECT_EQ(v.width, 400);
    EXPECT_EQ(v.height, esperada);
    EXPECT_EQ(v.left, prin->left() + 461 / 2 - 400 / 2);
    EXPECT_EQ(v.top, prin->top() + 368 / 2 - altura_antes / 2) << "placed by the previous height";
    EXPECT_EQ(mensagem->imOk.top(), esperada - 49 - 30);
    EXPECT_EQ(mensagem->imOk.left(), 200 - 77);
    EXPECT_EQ(mensagem->lblHorario.top(), esperada - 30);
    EXPECT_EQ(mensagem->lblHorario.left(), 50);
    EXPECT_EQ(mensagem->lblHorario.width(), 300);
    EXPECT_EQ(mensagem->lblMensagem.top(), 10);
    EXPECT_FALSE(IsWindowVisible(mensagem->handle())) << "hidden again";
    altura_antes = esperada;
  }
  EXPECT_EQ(mensagem->lblMensagem.caption(), L"Texto curto") << "trimmed";
  EXPECT_NE(iso_.log().find("mensagem[Texto curto] TfrmMensagem.Mostrar_Mensagem"), std::string::npos);
  EXPECT_NE(iso_.log().find("frmMensagem->Height=322 em TfrmMensagem::Mostrar_Mensagem"), std::string::npos);
  EXPECT_NE(iso_.log().find("result=1 em TfrmMensagem::Mostrar_Mensagem"), std::string::npos);
}

TEST_F(Janela_Mensagem, TextoLargoDaALarguraDoTextoMais50) {
  std::wstring largo = L"Solicite suporte informando o código de erro [14821] e também seu usuário";
  // A parent where the wide window, centred on it, stands on the screen.
  prin->set_left(300);
  Vista v;
  int largura_texto = 0, left_texto = 0;
  Mostrar(L"Linha um\n" + largo, false, [&] {
    v = Ler();
    largura_texto = mensagem->lblMensagem.width();
    left_texto = mensagem->lblMensagem.left();
    PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
  });
  ASSERT_GT(largura_texto, 390);
  EXPECT_EQ(v.width, largura_texto + 50);
  EXPECT_EQ(left_texto, v.width / 2 - largura_texto / 2) << "the text stays centred";
  EXPECT_EQ(v.left, prin->left() + 461 / 2 - v.width / 2);
  // The label measured the text with the real font.
  HDC dc = GetDC(nullptr);
  HFONT f = CreateFontW(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Noto Sans");
  HGDIOBJ velho = SelectObject(dc, f);
  SIZE s;
  GetTextExtentPoint32W(dc, largo.c_str(), static_cast<int>(largo.size()), &s);
  SelectObject(dc, velho);
  DeleteObject(f);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(largura_texto, s.cx);
}

// Over a parent near an edge of the screen the window stays whole in the
// work area.
TEST_F(Janela_Mensagem, InteiraNaAreaDeTrabalhoSobreUmPaiNaBorda) {
  const RECT area = prin->work_area();
  struct {
    const char* nome;
    int x, y;
  } casos[] = {
      {"past the right and bottom edges", area.right - 100, area.bottom - 60},
      {"past the left and top edges", area.left - 300, area.top - 250},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    prin->set_left(c.x);
    prin->set_top(c.y);
    Vista v;
    Mostrar(L"Texto curto", false, [&] {
      v = Ler();
      PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(v.width, 400);
    EXPECT_TRUE(v.visivel);
    EXPECT_EQ(v.left, c.x < area.left ? area.left : area.right - 400);
    EXPECT_EQ(v.top, c.y < area.top ? area.top : area.bottom - v.height);
  }
}

// A user name of n characters, from a "W" to an "M" (wide letters, easy
// to find on the screen), with no blank inside.
std::wstring Nome_De(size_t n) {
  const std::wstring recheio = L"agner.souza.silva.";
  std::wstring nome = L"W";
  while (nome.size() + 1 < n) nome += recheio[(nome.size() - 1) % recheio.size()];
  return nome + L"M";
}

// The longest messages show whole, with a realistic user and computer and
// with user names far wider than the screen: every line inside the label,
// the window inside the work area, the OK image and the clock line below
// the last line, and the user name on the screen from its first character
// to its last (the user reads it out to support).
TEST_F(Janela_Mensagem, MensagensLongasAparecemInteiras) {
  const std::wstring curto = L"maria.souza", longo = Nome_De(60), muito_longo = Nome_De(300);
  struct Caso {
    const char* nome;
    std::wstring usuario;
    std::wstring texto;
  } casos[] = {
      {"14821", curto, instalacao_textos::Nao_Concluida(curto, L"ESTACAO07")},
      {"12398", curto, instalacao_textos::Ja_Instalado(curto, L"ESTACAO07")},
      {"14821, 60-character user", longo, instalacao_textos::Nao_Concluida(longo, L"ESTACAO07")},
      {"12398, 60-character user", longo, instalacao_textos::Ja_Instalado(longo, L"ESTACAO07")},
      {"14821, 300-character user", muito_longo, instalacao_textos::Nao_Concluida(muito_longo, L"ESTACAO07")},
      {"12398, 300-character user", muito_longo, instalacao_textos::Ja_Instalado(muito_longo, L"ESTACAO07")},
  };
  const RECT area = prin->work_area();
  const int tela = GetSystemMetrics(SM_CXSCREEN);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::wstring texto = Trim(c.texto);
    Vista v;
    RECT rotulo{}, ok{}, relogio{};
    SIZE tamanho{};
    std::wstring mostrado;
    std::vector<std::wstring> linhas;
    bool primeira_na_tela = false, ultima_na_tela = false;
    RECT inicio_do_nome{}, fim_do_nome{};
    bool inicio_branco = false, fim_branco = false;
    Mostrar(c.texto, false, [&] {
      v = Ler();
      rotulo = mensagem->lblMensagem.bounds();
      ok = mensagem->imOk.bounds();
      relogio = mensagem->lblHorario.bounds();
      tamanho = mensagem->lblMensagem.text_size();
      mostrado = mensagem->lblMensagem.shown_text();
      for (size_t de = 0;;) {
        size_t lf = mostrado.find(L'\n', de);
        linhas.push_back(mostrado.substr(de, lf == std::wstring::npos ? lf : lf - de));
        if (lf == std::wstring::npos) break;
        de = lf + 1;
      }
      // The text is centred in the label, its lines of one height, each
      // line centred across it.
      const int topo = rotulo.top + (rotulo.bottom - rotulo.top - tamanho.cy) / 2;
      const int altura_linha = tamanho.cy / static_cast<int>(linhas.size());
      ui::ScreenDc dc;
      ui::Font fonte = ui::make_font(mensagem->lblMensagem.font());
      ui::Selection com_fonte(dc.get(), fonte.get());
      auto largura = [&](const std::wstring& s) {
        SIZE t{};
        GetTextExtentPoint32W(dc.get(), s.c_str(), static_cast<int>(s.size()), &t);
        return static_cast<int>(t.cx);
      };
      // The screen rectangle of the character that ends the first match
      // of marca (its first character when no_fim is false).
      auto caractere = [&](const std::wstring& marca, bool no_fim) {
        for (size_t i = 0; i < linhas.size(); ++i) {
          size_t at = linhas[i].find(marca);
          if (at == std::wstring::npos) continue;
          size_t col = no_fim ? at + marca.size() - 1 : at;
          const int x0 = (rotulo.left + rotulo.right - largura(linhas[i])) / 2;
          const int x = v.left + x0 + largura(linhas[i].substr(0, col));
          const int y = v.top + topo + static_cast<int>(i) * altura_linha;
          return RECT{x, y, x + largura(linhas[i].substr(col, 1)), y + altura_linha};
        }
        return RECT{};
      };
      auto branco_em = [&](RECT r) {
        const RECT faixa{std::max<int>(r.left - 1, 0), std::max<int>(r.top, 0), std::min<int>(r.right + 1, tela),
                         r.bottom};
        for (COLORREF p : Pixels_Da_Tela(faixa))
          if (GetRValue(p) > 240 && GetGValue(p) > 240 && GetBValue(p) > 240) return true;
        return false;
      };
      // White text pixels on the screen in a band of the window.
      auto branco_entre = [&](int de, int ate) {
        return branco_em({v.left + rotulo.left, v.top + std::max(de, 0), v.left + rotulo.right,
                          v.top + std::min(ate, v.height)});
      };
      primeira_na_tela = Esperar_Ate([&] { return branco_entre(topo, topo + altura_linha); });
      ultima_na_tela = branco_entre(topo + tamanho.cy - altura_linha, topo + tamanho.cy);
      // The opening quote and the first letter always stay together (a
      // break comes at the blank before them); the long names' last letter
      // is the only capital M of these texts.
      inicio_do_nome = caractere(L"\"" + c.usuario.substr(0, 1), true);
      fim_do_nome = caractere(c.usuario == curto ? L"a\"" : L"M", false);
      inicio_branco = branco_em(inicio_do_nome);
      fim_branco = branco_em(fim_do_nome);
      PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_GE(linhas.size(), 8u);
    EXPECT_GE(rotulo.bottom - rotulo.top, tamanho.cy) << "the label holds every line";
    EXPECT_GE(rotulo.top, 0);
    EXPECT_GE(rotulo.left, 0);
    EXPECT_LE(rotulo.right, v.width);
    EXPECT_LE(rotulo.bottom, ok.top) << "the OK image below the last line";
    EXPECT_EQ(ok.top - rotulo.bottom, 10) << "the margin of every message";
    EXPECT_LE(ok.bottom, relogio.top);
    EXPECT_EQ(relogio.bottom, v.height - 15) << "the clock line where it always stands";
    EXPECT_TRUE(primeira_na_tela) << "the first line shows";
    EXPECT_TRUE(ultima_na_tela) << "the last line shows";
    // The window within the work area.
    EXPECT_LE(v.width, area.right - area.left);
    EXPECT_GE(v.left, area.left);
    EXPECT_LE(v.left + v.width, area.right);
    EXPECT_GE(v.top, area.top);
    EXPECT_LE(v.top + v.height, area.bottom);
    // The user name's first and last characters, in the window and on the
    // screen, drawn.
    for (const RECT& r : {inicio_do_nome, fim_do_nome}) {
      EXPECT_GT(r.right, r.left) << "the name's character is shown";
      EXPECT_GE(r.left, std::max<int>(v.left, 0));
      EXPECT_LE(r.right, std::min(v.left + v.width, tela));
    }
    EXPECT_TRUE(inicio_branco) << "the name's first character shows";
    EXPECT_TRUE(fim_branco) << "the name's last character shows";
    if (c.usuario == curto) {
      EXPECT_EQ(mostrado, texto) << "a text that fits is not broken";
      EXPECT_EQ(v.left, prin->left() + 461 / 2 - v.width / 2) << "centred on the parent";
    } else if (c.usuario == muito_longo) {
      EXPECT_GT(linhas.size(), 1u + std::count(texto.begin(), texto.end(), L'\n')) << "broken";
    }
  }
  // A text that fits follows the usual rule again: 11 more than the last.
  int altura_antes = mensagem->height();
  Vista v;
  Mostrar(L"Texto curto", false, [&] {
    v = Ler();
    PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(v.height, altura_antes + 11);
}

// The message window is owned by the window it is centred on and stands in
// front of it every time it shows, also over a parent that is not the main
// window, brought to the top just before.
TEST_F(Janela_Mensagem, DonaEAJanelaDoCentroESempreNaFrente) {
  ui::Form outro(L"OutroPai", 320, 260);
  outro.set_color(RGB(20, 40, 60));
  outro.set_left(140);
  outro.set_top(100);
  outro.show();
  for (ui::Form* pai : {static_cast<ui::Form*>(prin.get()), &outro, static_cast<ui::Form*>(prin.get())}) {
    SCOPED_TRACE(Para_std_string_UTF8(pai->caption()));
    SetWindowPos(pai->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Bombear(50);
    HWND dono = nullptr, no_centro = nullptr;
    bool na_frente_do_pai = false, superficie = false;
    Mostrar(L"Na frente", false, [&] {
      dono = GetWindow(mensagem->handle(), GW_OWNER);
      POINT p{mensagem->left() + 30, mensagem->top() + 150};
      no_centro = WindowFromPoint(p);
      for (HWND w = mensagem->handle(); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (w == pai->handle()) na_frente_do_pai = true;
      superficie = Esperar_Ate([&] { return Pixel_Da_Tela(p.x, p.y) == LARANJA; });
      PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
    }, pai);
    EXPECT_EQ(dono, pai->handle());
    EXPECT_TRUE(na_frente_do_pai);
    EXPECT_EQ(no_centro, mensagem->handle());
    EXPECT_TRUE(superficie) << "the screen shows the message's surface";
  }
}

// A field's hint still showing when a message comes (the password field's,
// left up from typing when the click starts the installation) is a topmost
// window; the message must come up in front of the main window all the
// same, on the screen and not only in the window list.
TEST_F(Janela_Mensagem, NaFrenteComADicaDeUmCampoNaTela) {
  // The main window over the hidden message, as after the click.
  SetWindowPos(prin->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Bombear(50);
  HWND dica = nullptr;
  auto dica_visivel = [&] {
    for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr))
      if (GetWindow(w, GW_OWNER) == prin->handle() && IsWindowVisible(w)) dica = w;
    return dica != nullptr;
  };
  RECT senha = Retangulo_No_Form(prin->edSenha_TellurYvo.handle());
  POINT campo = Na_Tela(*prin, (senha.left + senha.right) / 2, (senha.top + senha.bottom) / 2);
  Mover_Mouse(campo.x, campo.y);
  ASSERT_TRUE(Esperar_Ate(dica_visivel, 5000)) << "the password field's hint did not show";
  prin->set_enabled(false);
  ASSERT_TRUE(IsWindowVisible(dica)) << "the hint was gone before the message came";
  bool superficie = false;
  Mostrar(L"Na frente da dica", false, [&] {
    POINT p{mensagem->left() + 30, mensagem->top() + 150};
    superficie = Esperar_Ate([&] { return Pixel_Da_Tela(p.x, p.y) == LARANJA; });
    PostMessageW(mensagem->handle(), WM_KEYDOWN, VK_RETURN, 0);
  });
  prin->set_enabled(true);
  EXPECT_TRUE(superficie) << "the screen shows the message's surface, not the main window";
}

TEST_F(Janela_Mensagem, TeclasEResultados) {
  struct Caso {
    const char* nome;
    bool sim_nao;
    std::vector<WORD> teclas;  // pressed, in order, while it is shown
    int resultado;
    const char* linha;
  } casos[] = {
      {"Enter answers OK", false, {VK_RETURN}, 1, "TfrmMensagem.imOkClick"},
      {"Esc leaves the OK mode open", false, {VK_ESCAPE, VK_ESCAPE, VK_RETURN}, 1, "TfrmMensagem.imOkClick"},
      {"Enter answers Sim", true, {VK_RETURN}, 6, "TfrmMensagem.imSimClick"},
      {"Esc answers Não", true, {VK_ESCAPE}, 7, "TfrmMensagem.imNaoClick"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    iso_.limpar();
    std::vector<bool> aberta;
    int r = Mostrar(L"Pergunta?", c.sim_nao, [&] {
      // Every key but the last leaves the window open; the last one ends
      // the showing (the window hides once this action has returned).
      for (size_t i = 0; i + 1 < c.teclas.size(); ++i) {
        Tecla(c.teclas[i]);
        Bombear(300);
        aberta.push_back(Visivel());
      }
      Tecla(c.teclas.back());
    });
    EXPECT_EQ(r, c.resultado);
    EXPECT_NE(iso_.log().find(c.linha), std::string::npos);
    for (size_t i = 0; i < aberta.size(); ++i) EXPECT_TRUE(aberta[i]) << "after key " << i;
    EXPECT_FALSE(Visivel());
    EXPECT_EQ(mensagem->imOk.visible(), !c.sim_nao);
    EXPECT_EQ(mensagem->imSim.visible(), c.sim_nao);
    EXPECT_EQ(mensagem->imNao.visible(), c.sim_nao);
  }
  // Sim and Não stand at three quarters and a quarter of the width.
  EXPECT_EQ(mensagem->imSim.left() + mensagem->imSim.width() / 2, 300);
  EXPECT_EQ(mensagem->imNao.left() + mensagem->imNao.width() / 2, 100);
}

TEST_F(Janela_Mensagem, FechadaDeForaOuPeloFimDaAplicacaoDa2) {
  for (bool sim_nao : {false, true}) {
    int r = Mostrar(L"Fora", sim_nao, [&] { PostMessageW(mensagem->handle(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(r, 2);
    EXPECT_FALSE(IsWindowVisible(mensagem->handle()));
  }
  int r = Mostrar(L"Fim", false, [] { ui::terminate_application(); });
  EXPECT_EQ(r, 2);
  EXPECT_NE(iso_.log().find("result=2 em TfrmMensagem::Mostrar_Mensagem"), std::string::npos);
}

TEST_F(Janela_Mensagem, CliquesNasImagens) {
  struct {
    bool sim_nao;
    ui::Image TfrmMensagem::*imagem;
    int resultado;
  } casos[] = {{false, &TfrmMensagem::imOk, 1}, {true, &TfrmMensagem::imSim, 6}, {true, &TfrmMensagem::imNao, 7}};
  for (auto& c : casos) {
    int r = Mostrar(L"Clique", c.sim_nao, [&] {
      POINT p = Centro((*mensagem).*c.imagem);
      Clicar(p.x, p.y);
    });
    EXPECT_EQ(r, c.resultado);
  }
}

TEST_F(Janela_Mensagem, MaoSobreOkENaoNuncaSobreSim) {
  std::vector<int> cursores;
  auto medir = [&](POINT p) {
    Mover_Mouse(p.x, p.y);
    cursores.push_back(ui::screen_cursor());
  };
  Mostrar(L"Cursor", false, [&] {
    POINT fundo{mensagem->left() + 20, mensagem->top() + 150};
    medir(fundo);
    medir(Centro(mensagem->imOk));
    medir(fundo);
    PostMessageW(mensagem->handle(), WM_CLOSE, 0, 0);
  });
  Mostrar(L"Cursor", true, [&] {
    POINT fundo{mensagem->left() + 20, mensagem->top() + 150};
    medir(Centro(mensagem->imNao));
    medir(fundo);
    medir(Centro(mensagem->imSim));
    // Leaving Não always restores the default, whatever was set before.
    medir(Centro(mensagem->imNao));
    ui::set_screen_cursor(ui::cursor_hourglass);
    medir(fundo);
    PostMessageW(mensagem->handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(cursores, (std::vector<int>{0, -21, 0, -21, 0, 0, -21, 0}));
}

TEST_F(Janela_Mensagem, ArrastaPelaSuperficieENaoPelaLinhaDoRelogio) {
  Vista antes, depois, antes2, depois2;
  Mostrar(L"Arraste", false, [&] {
    antes = Ler();
    Arrastar(antes.left + 12, antes.top + 150, 30, 20);
    depois = Ler();
    antes2 = depois;
    int y = mensagem->lblHorario.top() + 7;
    Arrastar(antes2.left + 200, antes2.top + y, 30, 20);
    depois2 = Ler();
    PostMessageW(mensagem->handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(depois.left, antes.left + 30);
  EXPECT_EQ(depois.top, antes.top + 20);
  EXPECT_EQ(depois2.left, antes2.left) << "a press on the clock line never drags";
  EXPECT_EQ(depois2.top, antes2.top);
}

TEST_F(Janela_Mensagem, CoresDaTela) {
  COLORREF superficie = 0, borda = 0, canto = 0, canto_inf = 0;
  Mostrar(L"Cores", false, [&] {
    int l = mensagem->left(), t = mensagem->top(), w = mensagem->width(), h = mensagem->height();
    Esperar_Ate([&] { return (superficie = Pixel_Da_Tela(l + 30, t + 150)) == LARANJA; });
    borda = Pixel_Da_Tela(l + 2, t + h / 2);
    canto = Pixel_Da_Tela(l + 1, t + 1);
    canto_inf = Pixel_Da_Tela(l + w - 2, t + h - 2);
    PostMessageW(mensagem->handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(superficie, LARANJA);
  EXPECT_EQ(borda, ROXO) << "5-pixel purple border";
  // A see-through corner shows what lies behind: the main window's surface.
  EXPECT_EQ(canto, RGB(242, 101, 34));
  EXPECT_EQ(canto_inf, RGB(242, 101, 34));
}

// A pixel of a picture of the program's resources, which must be opaque
// there (the screen then shows it as it is).
COLORREF Cor_Da_Imagem(const wchar_t* recurso, int x, int y) {
  namespace gp = Gdiplus::DllExports;
  const Dados_Do_Recurso png = Recurso_Binario(recurso);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, png.tamanho);
  std::memcpy(GlobalLock(mem), png.dados, png.tamanho);
  GlobalUnlock(mem);
  IStream* fluxo = nullptr;
  CreateStreamOnHGlobal(mem, TRUE, &fluxo);
  Gdiplus::GpBitmap* imagem = nullptr;
  gp::GdipCreateBitmapFromStream(fluxo, &imagem);
  Gdiplus::ARGB cor = 0;
  gp::GdipBitmapGetPixel(imagem, x, y, &cor);
  gp::GdipDisposeImage(imagem);
  fluxo->Release();
  EXPECT_EQ(cor >> 24, 0xFFu) << "an opaque pixel of the picture";
  return RGB((cor >> 16) & 0xFF, (cor >> 8) & 0xFF, cor & 0xFF);
}

TfrmPrin* g_repintado = nullptr;
void CALLBACK Repintar_Principal(HWND, UINT, UINT_PTR, DWORD) {
  if (g_repintado != nullptr) g_repintado->repaint_now();
}

// Every showing ends drawn and hit where it stands, on the screen as the X
// server has it (not only in Windows' window list): showings of the two
// heights of a run's first messages, 300 and 311, in turn, while the main
// window repaints and real pointer input comes in bursts. Under OK the
// screen shows the OK picture, the window there is the message's for
// Windows and for X, and a real click there closes it with 1.
TEST_F(Janela_Mensagem, CadaMostraDesenhadaEAtingidaOndeEsta) {
  const POINT no_ok[] = {{10, 24}, {77, 24}};  // the picture's white and its purple text
  const COLORREF cor_ok[] = {Cor_Da_Imagem(RECURSO_MSG_OK, 10, 24), Cor_Da_Imagem(RECURSO_MSG_OK, 77, 24)};
  ASSERT_NE(cor_ok[0], cor_ok[1]);
  g_repintado = prin.get();
  UINT_PTR repintar = SetTimer(nullptr, 0, 20, &Repintar_Principal);
  const std::string janela_x = Janela_X(mensagem->handle());
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE("showing " + std::to_string(i));
    mensagem->set_height(i % 2 == 0 ? 289 : 300);  // the next showing: 11 more
    std::string rajada = "xdotool";
    for (int k = 0; k < 150; ++k) {
      rajada += " mousemove ";
      rajada += std::to_string(150 + k * 37 % 400);
      rajada += ' ';
      rajada += std::to_string(150 + k * 53 % 350);
    }
    const std::wstring fim_da_rajada = Iniciar_No_X(rajada);
    int altura = 0;
    bool desenhada = false;
    HWND na_janela = nullptr;
    std::string no_x;
    int r = Mostrar(L"Usu\u00E1rio inv\u00E1lido.", false, [&] {
      altura = mensagem->height();
      const RECT ok = mensagem->imOk.bounds();
      auto na_tela = [&](POINT p) { return POINT{mensagem->left() + ok.left + p.x, mensagem->top() + ok.top + p.y}; };
      desenhada = Esperar_Ate([&] {
        for (int k = 0; k < 2; ++k) {
          POINT p = na_tela(no_ok[k]);
          if (Pixel_Da_Tela(p.x, p.y) != cor_ok[k]) return false;
        }
        return true;
      });
      Saida_Do_X(fim_da_rajada);
      const POINT alvo = na_tela(no_ok[0]);
      na_janela = WindowFromPoint(alvo);
      no_x = Rodar_No_X("xdotool mousemove " + std::to_string(alvo.x) + " " + std::to_string(alvo.y) +
                        " && xdotool getmouselocation && xdotool click 1");
    });
    EXPECT_EQ(altura, i % 2 == 0 ? 300 : 311);
    EXPECT_TRUE(desenhada) << "the screen shows the OK picture under OK";
    EXPECT_EQ(na_janela, mensagem->handle()) << "for Windows";
    EXPECT_NE(no_x.find("window:" + janela_x + "\n"), std::string::npos) << "for X: " << no_x;
    EXPECT_EQ(r, 1) << "a real click on OK";
  }
  KillTimer(nullptr, repintar);
  g_repintado = nullptr;
}

}  // namespace
