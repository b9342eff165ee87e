// The installation flow behind the install image: checks, user validation,
// the installation proper and its closing message.
#include "forms/instalacao_fluxo.h"

#include "forms/instalacao_textos.h"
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
// The shortest trimmed user name or password that is accepted. For example "  abcd  " trims to 4
// characters and is turned away, while "  Abcde \t" trims to 5 and goes on.
constexpr size_t TAMANHO_MINIMO_CAMPO = 5;

// One installation at a time in the process: a call while one runs (from a
// key, or from a message pumped during its requests) starts nothing.
bool Instalacao_Em_Andamento = false;

// Sets the process-wide flag while an instance lives and clears it in the destructor, so the flag
// drops even when an exception leaves the click. Copying is deleted so that no second destructor
// can clear the flag early.
class Em_Andamento {
public:
  Em_Andamento() { Instalacao_Em_Andamento = true; }
  ~Em_Andamento() { Instalacao_Em_Andamento = false; }
  Em_Andamento(const Em_Andamento&) = delete;
  Em_Andamento& operator=(const Em_Andamento&) = delete;
};

// The setup package's folder: the first of the launch parameters.
std::wstring Pasta_Do_Setup() {
  const auto parametros = prin_detalhe::Parametros_Em_Uso();
  // With no launch parameters this gives an empty string, which Apagar_Pacotes_Do_Setup takes as
  // nothing to delete.
  return parametros.empty() ? std::wstring() : parametros[0];
}

// Whatever way the click ends, the window takes input again.
class Fim_Do_Clique_Garantido {
public:
  // Keeps a reference only, so the window must outlive the guard.
  explicit Fim_Do_Clique_Garantido(Janela_Do_Fluxo& janela) : janela_(janela) {}
  Fim_Do_Clique_Garantido(const Fim_Do_Clique_Garantido&) = delete;
  Fim_Do_Clique_Garantido& operator=(const Fim_Do_Clique_Garantido&) = delete;
  // Runs after imInstalarClick's catch as well. After an exception the cursor and input come back,
  // but the progress bar stays as it was.
  ~Fim_Do_Clique_Garantido() {
    janela_.Cursor(Cursor_Do_Fluxo::padrao);
    janela_.Habilitar(true);
  }

private:
  Janela_Do_Fluxo& janela_;
};
}  // namespace

void Fluxo_Instalacao::imInstalarClick() {
  // Checked before any window call, so a nested call leaves the running attempt's hourglass,
  // disabled input and progress untouched.
  if (Instalacao_Em_Andamento) return;
  Em_Andamento em_andamento;
  // Declared after em_andamento, so it is destroyed first: the window takes input again before the
  // flag clears.
  Fim_Do_Clique_Garantido garantido(janela_);
  try {
    Logar(L"imInstalarClick");
    janela_.Cursor(Cursor_Do_Fluxo::ampulheta);
    janela_.Habilitar(false);
    janela_.Mostrar_Progresso();
    Tentar_Instalar();
    // The end of the click, also after the window was closed.
    janela_.Cursor(Cursor_Do_Fluxo::padrao);
    // Reached only when nothing was thrown; on the exception path the bar stays visible.
    janela_.Esconder_Progresso();
    Logar(L"FINAL imInstalarClick");
  } catch (const std::exception& e) {
    // Logs only, with no message and no closing log line. Exceptions not derived from
    // std::exception are not caught here.
    Logar_Excecao(L"Erro em imInstalarClick", e);
  }
}

void Fluxo_Instalacao::Tentar_Instalar() {
  const std::wstring usuario_digitado = janela_.Usuario();
  const std::wstring usuario = Trim(usuario_digitado);
  // The name keeps its trimmed form for keys and messages. The password is trimmed only for this
  // length check and goes on as typed. A failure here returns before any key write or network
  // request.
  if (usuario.size() < TAMANHO_MINIMO_CAMPO || Trim(janela_.Senha()).size() < TAMANHO_MINIMO_CAMPO) {
    janela_.Mensagem(L"Preencha seu usu\u00E1rio e senha");
    return;
  }
  // Runs before the connectivity checks, so the keys and the first event are attempted even when
  // there is no Internet.
  const std::wstring servidor = Preparar(usuario);
  if (!Com_Acesso(servidor)) return;
  if (Agente_Ja_Rodando(usuario)) return;
  std::wstring operacao;
  // Gets the name as typed, not trimmed; the operation comes back already lower-cased.
  if (!Validar(usuario_digitado, operacao)) return;
  // The name and operation are stored only after a successful validation.
  GravarChaveTELLUR(L"TELLURYVO_Usuario_U", usuario, true);
  GravarChaveTELLUR(L"TELLURYVO_Operacao_U", operacao, true);
  Concluir(usuario, Instalar_TellurYvo(operacao));
}

// Back to the idle look, for the early ends once progress has begun.
void Fluxo_Instalacao::Restaurar_Janela() {
  // Leaves input disabled and the bar visible; the click's guard and end restore those after the
  // message.
  janela_.Cursor(Cursor_Do_Fluxo::padrao);
  janela_.Zerar_Progresso();
}

std::wstring Fluxo_Instalacao::Preparar(const std::wstring& usuario) {
  GravarChaveTELLUR(L"DIREXE_INSTALADOR", DIR_EXE_U, false);
  GravarChaveTELLUR(L"TellurYvo_Usuario_U", usuario, true);
  const std::wstring servidor = TELLURYVO_Servidor_U();
  Logar(L"TELLURYVO_Servidor_U()[" + servidor + L"] em imInstalarClick");
  // The same server string is passed on to Com_Acesso. Usuario_Valido reads it again on its own.
  Conecta_no_TELLURYVO_u1(servidor);
  Enviar_Evento(L"imInstalarClick [" + usuario + L"] vers\u00E3o:" + VERSAO_U, true);
  return servidor;
}

// The Internet check comes first and then the server check. Each failure resets the window before
// its message, so the message shows with the default cursor. Logs go out only once both checks
// pass.
bool Fluxo_Instalacao::Com_Acesso(const std::wstring& servidor) {
  janela_.Passo(L"Verificando acesso a Internet");
  if (!Conectado_Internet_f()) {
    Logar(L"NOT Conectado_Internet_f em imInstalarClick");
    Restaurar_Janela();
    janela_.Mensagem(instalacao_textos::Sem_Internet());
    return false;
  }
  Logar(L"Conectado_Internet_f em imInstalarClick");

  janela_.Passo(L"Verificando acesso ao servidor");
  if (!Com_Acesso_ao_Servidor_U(servidor)) {
    Logar(L"NOT Com_Acesso_ao_Servidor em imInstalarClick");
    Restaurar_Janela();
    janela_.Mensagem(instalacao_textos::Sem_Servidor());
    return false;
  }
  Logar(L"Com_Acesso_ao_Servidor em imInstalarClick");
  Enviar_Logs_TellurYvo();
  return true;
}

bool Fluxo_Instalacao::Agente_Ja_Rodando(const std::wstring& usuario) {
  // A running agent first gets an uninstall attempt. The second check decides: the method answers
  // true only if an agent still runs, and then shows the name and host.
  if (Estah_Instalado()) {
    Enviar_Evento(L"Estah_Instalado em imInstalarClick", true);
    Desinstalar_KoLogin();
    Enviar_Evento(L"Ap\u00F3s Desinstalar_KoLogin em imInstalarClick", true);
  }
  if (!Estah_Instalado()) return false;
  Enviar_Evento(L"Estah_Instalado em imInstalarClick", true);
  Enviar_Logs_TellurYvo();
  Restaurar_Janela();
  Logar(L"Estah_Instalado=true em imInstalarClick");
  janela_.Mensagem(instalacao_textos::Ja_Instalado(usuario, HOSTNAME_U));
  return true;
}

bool Fluxo_Instalacao::Validar(const std::wstring& usuario_digitado, std::wstring& operacao) {
  janela_.Passo(L"Validando usu\u00E1rio");
  Logar(L"edUsuario_TellurYvo.Text[" + usuario_digitado + L"] em imInstalarClick");
  bool recusado = false;
  // recusado picks the message: true means an invalid user, false means a user without an
  // operation.
  if (!Usuario_Valido(usuario_digitado, janela_.Senha(), operacao, recusado)) {
    const std::wstring linha = L"NOK Usuario_Valido em imInstalarClick";
    Logar(linha);
    Enviar_Evento(linha, true);
    Enviar_Logs_TellurYvo();
    Restaurar_Janela();
    janela_.Mensagem(recusado ? L"Usu\u00E1rio inv\u00E1lido." : L"Usu\u00E1rio n\u00E3o possue opera\u00E7\u00E3o.");
    return false;
  }
  // For example "VERIRERORI" becomes "verirerori", which is the form stored in the key.
  operacao = AnsiLowerCase(operacao);
  const std::wstring aceito = L"OK Usuario_Valido operacao[" + operacao + L"] em imInstalarClick";
  Logar(aceito);
  Enviar_Evento(aceito, true);
  return true;
}

// Both outcomes set the default cursor before the message and end by closing the window. On
// failure the event is sent before its log line.
void Fluxo_Instalacao::Concluir(const std::wstring& usuario, bool instalado) {
  if (instalado) {
    const std::wstring linha = L"Instalar_TellurYvo=true em imInstalarClick";
    Logar(linha);
    Enviar_Evento(linha, true);
    Enviar_Logs_TellurYvo();
    // The setup packages are deleted only after a successful installation.
    Apagar_Pacotes_Do_Setup();
    janela_.Cursor(Cursor_Do_Fluxo::padrao);
    janela_.Mensagem(instalacao_textos::Sucesso(EH_KO_U));
  } else {
    const std::wstring linha =
        L"ERRO! Instala\u00E7\u00E3o n\u00E3o conclu\u00EDda. c\u00F3digo de erro [14821] em imInstalarClick";
    Enviar_Evento(linha, true);
    Logar(linha);
    Enviar_Logs_TellurYvo();
    janela_.Cursor(Cursor_Do_Fluxo::padrao);
    janela_.Mensagem(instalacao_textos::Nao_Concluida(usuario, HOSTNAME_U));
  }
  // The window goes now (its stop line is written); the click still ends.
  janela_.Fechar();
}

void Fluxo_Instalacao::Apagar_Pacotes_Do_Setup() {
  // An empty folder would make the masks point at the drive's root.
  const std::wstring pasta_setup = Trim(Pasta_Do_Setup());
  if (pasta_setup.empty()) {
    Logar(L"Pasta do setup vazia: nada apagado em imInstalarClick");
    return;
  }
  // With "C:\Setup Dado" the mask becomes "C:\Setup Dado\SetupKoLogin*.exe". It matches
  // SetupKoLogin_3.exe but not SetupKoLogin.txt.
  ApagarArquivos(IncluirBarra(pasta_setup) + L"SetupKoLogin*.exe", false);
  ApagarArquivos(IncluirBarra(pasta_setup) + L"SetupTellurYvo*.exe", false);
}

// True if either service runs. An exception while checking counts as not installed.
bool Fluxo_Instalacao::Estah_Instalado() {
  try {
    if (ServicoRodando(NomeDoServico(NOME_SRVTELLURYVO_EXE_U))) return true;
    return ServicoRodando(NomeDoServico(NOME_NEXCOM2_EXE_U));
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Estah_Instalado", e);
    return false;
  }
}

void Fluxo_Instalacao::Desinstalar_KoLogin() {
  try {
    Logar_Entre_Reguas(33, L"DESENVOLVER  Desinstalar_KoLogin");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Desinstalar_KoLogin", e);
  }
}

bool Fluxo_Instalacao::Usuario_Valido(const std::wstring& usuario_dado, const std::wstring& senha_dada,
                                      std::wstring& operacao, bool& recusado) {
  // Starts false, so an exception anywhere below answers false.
  bool resultado = false;
  try {
    // The name goes on as typed, only lower-cased: the request trims it.
    const std::wstring usuario = AnsiLowerCase(usuario_dado);
    const std::wstring senha = Trim(senha_dada);
    Logar(L"Usuario_Valido");
    const std::wstring servidor = TELLURYVO_Servidor_U();
    Logar(L"TELLURYVO_Servidor_U()[" + servidor + L"] em Usuario_Valido");
    // Both outputs are reset before the request, so a refusal reports an empty operation.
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
    // On the development machine the answer becomes true with a fixed operation, whatever the
    // server replied. The log still shows the server's refusal first.
    if (EH_MAQUINA_DESENVOLVIMENTO_U) {
      operacao = L"VERIRERORI";
      resultado = true;
    }
    Logar(L"FINAL result=" + Texto_Booleano(resultado) + L" operacao[" + operacao +
          L"] Usuario_Valido");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Usuario_Valido", e);
  }
  return resultado;
}
