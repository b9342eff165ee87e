// The installation flow behind the install image: checks, user validation,
// the installation proper and its closing message.
#include <windows.h>

#include "forms/instalacao_textos.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"
#include "foundation/arquivos.h"
#include "foundation/chave_tellur.h"
#include "foundation/globais.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "services/nome_servico.h"
#include "services/servicos.h"
#include "webservices/instalacao.h"
#include "webservices/eventos.h"
#include "webservices/tabela_exec.h"
#include "webservices/verificacoes.h"

namespace {
constexpr size_t TAMANHO_MINIMO_CAMPO = 5;

const wchar_t* Booleano(bool b) { return b ? L"TRUE" : L"FALSE"; }

// The setup package's folder: the first command-line parameter.
std::wstring Pasta_Do_Setup() {
  const auto parametros = prin_detalhe::Parametros_Da_Linha(GetCommandLineW());
  return parametros.size() > 1 ? parametros[1] : std::wstring();
}

// One installation at a time in the process: a call while one runs (from a
// key, or from a message pumped during its requests) starts nothing.
bool Instalacao_Em_Andamento = false;

class Em_Andamento {
public:
  Em_Andamento() { Instalacao_Em_Andamento = true; }
  ~Em_Andamento() { Instalacao_Em_Andamento = false; }
  Em_Andamento(const Em_Andamento&) = delete;
  Em_Andamento& operator=(const Em_Andamento&) = delete;
};

// Whatever way the click ends, the window takes input again.
class Fim_Do_Clique_Garantido {
public:
  explicit Fim_Do_Clique_Garantido(TfrmPrin& janela) : janela_(janela) {}
  Fim_Do_Clique_Garantido(const Fim_Do_Clique_Garantido&) = delete;
  Fim_Do_Clique_Garantido& operator=(const Fim_Do_Clique_Garantido&) = delete;
  ~Fim_Do_Clique_Garantido() {
    ui::set_screen_cursor(ui::cursor_default);
    janela_.set_enabled(true);
  }

private:
  TfrmPrin& janela_;
};
}  // namespace

void TfrmPrin::imInstalarClick() {
  if (Instalacao_Em_Andamento) return;
  Em_Andamento em_andamento;
  Fim_Do_Clique_Garantido garantido(*this);
  try {
    // Back to the idle look, for the early ends once progress has begun.
    const auto restaurar_janela = [this] {
      ui::set_screen_cursor(ui::cursor_default);
      lblPasso.set_caption(L"");
      pbInstalacao.set_position(0);
    };
    const auto mostrar = [this](const std::wstring& texto) {
      if (frmMensagem) frmMensagem->Mostrar_Mensagem(*this, texto, false);
    };
    const auto fim_do_clique = [this] {
      ui::set_screen_cursor(ui::cursor_default);
      pbInstalacao.set_visible(false);
      Logar(L"FINAL imInstalarClick");
    };

    Logar(L"imInstalarClick");
    ui::set_screen_cursor(ui::cursor_hourglass);
    set_enabled(false);
    pbInstalacao.set_position(0);
    pbInstalacao.set_visible(true);

    const std::wstring usuario_digitado = edUsuario_TellurYvo.text();
    const std::wstring usuario = Trim(usuario_digitado);
    if (usuario.size() < TAMANHO_MINIMO_CAMPO || Trim(edSenha_TellurYvo.text()).size() < TAMANHO_MINIMO_CAMPO) {
      mostrar(L"Preencha seu usu\u00E1rio e senha");
      fim_do_clique();
      return;
    }

    GravarChaveTELLUR(L"DIREXE_INSTALADOR", DIR_EXE_U, false);
    GravarChaveTELLUR(L"TellurYvo_Usuario_U", usuario, true);

    const std::wstring servidor = TELLURYVO_Servidor_U();
    Logar(L"TELLURYVO_Servidor_U()[" + servidor + L"] em imInstalarClick");
    Conecta_no_TELLURYVO_u1(servidor);
    Enviar_Evento(L"imInstalarClick [" + usuario + L"] vers\u00E3o:" + VERSAO_U, true);

    Atualizar_Progresso(L"Verificando acesso a Internet");
    if (!Conectado_Internet_f()) {
      Logar(L"NOT Conectado_Internet_f em imInstalarClick");
      restaurar_janela();
      mostrar(instalacao_textos::Sem_Internet());
      fim_do_clique();
      return;
    }
    Logar(L"Conectado_Internet_f em imInstalarClick");

    Atualizar_Progresso(L"Verificando acesso ao servidor");
    if (!Com_Acesso_ao_Servidor_U(servidor)) {
      Logar(L"NOT Com_Acesso_ao_Servidor em imInstalarClick");
      restaurar_janela();
      mostrar(instalacao_textos::Sem_Servidor());
      fim_do_clique();
      return;
    }
    Logar(L"Com_Acesso_ao_Servidor em imInstalarClick");
    Enviar_Logs_TellurYvo();

    if (Estah_Instalado()) {
      Enviar_Evento(L"Estah_Instalado em imInstalarClick", true);
      Desinstalar_KoLogin();
      Enviar_Evento(L"Ap\u00F3s Desinstalar_KoLogin em imInstalarClick", true);
    }
    if (Estah_Instalado()) {
      Enviar_Evento(L"Estah_Instalado em imInstalarClick", true);
      Enviar_Logs_TellurYvo();
      restaurar_janela();
      Logar(L"Estah_Instalado=true em imInstalarClick");
      mostrar(instalacao_textos::Ja_Instalado(usuario, HOSTNAME_U));
      fim_do_clique();
      return;
    }

    Atualizar_Progresso(L"Validando usu\u00E1rio");
    Logar(L"edUsuario_TellurYvo.Text[" + usuario_digitado + L"] em imInstalarClick");
    std::wstring operacao;
    bool recusado = false;
    if (!Usuario_Valido(usuario_digitado, edSenha_TellurYvo.text(), operacao, recusado)) {
      const std::wstring linha = L"NOK Usuario_Valido em imInstalarClick";
      Logar(linha);
      Enviar_Evento(linha, true);
      Enviar_Logs_TellurYvo();
      restaurar_janela();
      mostrar(recusado ? L"Usu\u00E1rio inv\u00E1lido." : L"Usu\u00E1rio n\u00E3o possue opera\u00E7\u00E3o.");
      fim_do_clique();
      return;
    }

    operacao = AnsiLowerCase(operacao);
    const std::wstring aceito = L"OK Usuario_Valido operacao[" + operacao + L"] em imInstalarClick";
    Logar(aceito);
    Enviar_Evento(aceito, true);
    GravarChaveTELLUR(L"TELLURYVO_Usuario_U", usuario, true);
    GravarChaveTELLUR(L"TELLURYVO_Operacao_U", operacao, true);

    if (Instalar_TellurYvo(operacao)) {
      const std::wstring linha = L"Instalar_TellurYvo=true em imInstalarClick";
      Logar(linha);
      Enviar_Evento(linha, true);
      Enviar_Logs_TellurYvo();
      // An empty folder would make the masks point at the drive's root.
      const std::wstring pasta_setup = Trim(Pasta_Do_Setup());
      if (pasta_setup.empty()) {
        Logar(L"Pasta do setup vazia: nada apagado em imInstalarClick");
      } else {
        ApagarArquivos(IncluirBarra(pasta_setup) + L"SetupKoLogin*.exe", false);
        ApagarArquivos(IncluirBarra(pasta_setup) + L"SetupTellurYvo*.exe", false);
      }
      ui::set_screen_cursor(ui::cursor_default);
      mostrar(instalacao_textos::Sucesso(EH_KO_U));
    } else {
      const std::wstring linha =
          L"ERRO! Instala\u00E7\u00E3o n\u00E3o conclu\u00EDda. c\u00F3digo de erro [14821] em imInstalarClick";
      Enviar_Evento(linha, true);
      Logar(linha);
      Enviar_Logs_TellurYvo();
      ui::set_screen_cursor(ui::cursor_default);
      mostrar(instalacao_textos::Nao_Concluida(usuario, HOSTNAME_U));
    }
    // The window goes now (its stop line is written); the click still ends.
    close();
    fim_do_clique();
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em imInstalarClick", e);
  }
}

bool TfrmPrin::Estah_Instalado() {
  try {
    if (ServicoRodando(NomeDoServico(NOME_SRVTELLURYVO_EXE_U))) return true;
    return ServicoRodando(NomeDoServico(NOME_NEXCOM2_EXE_U));
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Estah_Instalado", e);
    return false;
  }
}

void TfrmPrin::Desinstalar_KoLogin() {
  try {
    Logar_Entre_Reguas(33, L"DESENVOLVER  Desinstalar_KoLogin");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Desinstalar_KoLogin", e);
  }
}

bool TfrmPrin::Usuario_Valido(const std::wstring& usuario_dado, const std::wstring& senha_dada,
                              std::wstring& operacao, bool& recusado) {
  bool resultado = false;
  try {
    // The name goes on as typed, only lower-cased: the request trims it.
    const std::wstring usuario = AnsiLowerCase(usuario_dado);
    const std::wstring senha = Trim(senha_dada);
    Logar(L"Usuario_Valido");
    const std::wstring servidor = TELLURYVO_Servidor_U();
    Logar(L"TELLURYVO_Servidor_U()[" + servidor + L"] em Usuario_Valido");
    operacao.clear();
    recusado = false;
    DataHora pedido{}, fim_da_jornada{};
    std::wstring token;
    if (TELLURYVO_Solicita_Instalacao_U(servidor, usuario, senha, operacao, pedido, fim_da_jornada, token,
                                        recusado)) {
      Logar(L"OK KoLogin_Login_U em Usuario_Valido");
      Logar(L"operacao[" + operacao + L"] Usuario_Valido");
      resultado = true;
    } else {
      Logar(L"NOT KoLogin_Login_U em Usuario_Valido");
      resultado = false;
    }
    if (EH_MAQUINA_DESENVOLVIMENTO_U) {
      operacao = L"VERIRERORI";
      resultado = true;
    }
    Logar(L"FINAL result=" + std::wstring(Booleano(resultado)) + L" operacao[" + operacao + L"] Usuario_Valido");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Usuario_Valido", e);
  }
  return resultado;
}
