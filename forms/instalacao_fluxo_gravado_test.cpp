// The installation flow on a recording window, against the local
// installation server, without a display: what it does with the window,
// the messages, the product key and the log.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configuracao.h"
#include "forms/instalacao_fluxo.h"
#include "forms/prin_f.h"
#include "forms/testes/janela_gravada.h"
#include "forms/testes/mensagens_fluxo.h"
#include "forms/testes/modos_servidor.h"
#include "foundation/arquivos.h"
#include "foundation/chave_tellur.h"
#include "foundation/globais.h"
#include "foundation/teste_chave.h"
#include "foundation/texto.h"
#include "services/nome_servico.h"
#include "services/servicos.h"
#include "webservices/testes/rede.h"

namespace {

using Chamadas = std::vector<std::wstring>;

const std::wstring INTERNET = L"Verificando acesso a Internet", SERVIDOR = L"Verificando acesso ao servidor",
                   VALIDANDO = L"Validando usu\u00E1rio";

// A run begins and ends so on every path that raises nothing.
const Chamadas INICIO = {L"Ampulheta", L"Desabilitar", L"Mostrar_Progresso"};
const Chamadas FIM = {L"Cursor_Padrao", L"Esconder_Progresso", L"Cursor_Padrao", L"Habilitar"};

Chamadas Com_Inicio_E_Fim(const Chamadas& meio) {
  Chamadas r = INICIO;
  r.insert(r.end(), meio.begin(), meio.end());
  r.insert(r.end(), FIM.begin(), FIM.end());
  return r;
}

Chamadas Passos_De(const std::vector<std::wstring>& passos) {
  Chamadas r;
  for (const auto& p : passos) r.push_back(L"Passo[" + p + L"]");
  return r;
}

class Gravado : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    salvo_desenvolvimento_ = EH_MAQUINA_DESENVOLVIMENTO_U;
    globais_ = std::make_unique<rede::Globais>();
    // The data folder, as the main window's start-up makes it.
    Forcar_Pastas(DIR_DADOS_EMPRESA_U);
    iso_.limpar();
  }
  void TearDown() override {
    globais_.reset();
    EH_MAQUINA_DESENVOLVIMENTO_U = salvo_desenvolvimento_;
    ChaveIsolada::TearDown();
  }

  // A click with the fields as given.
  void Clicar(const std::wstring& usuario, const std::wstring& senha) {
    janela_.usuario = usuario;
    janela_.senha = senha;
    Fluxo_Instalacao(janela_).imInstalarClick();
  }

  std::wstring log() const { return Texto_De_UTF8(iso_.log()); }
  bool Tem_Linha(const std::wstring& texto) const { return Contem(log(), L" " + texto + L"\r\n"); }
  // How many lines are exactly the text (after the time and process id).
  size_t Vezes(const std::wstring& texto) const { return Vezes_No_Log(log(), texto); }
  std::wstring Chave(const std::wstring& nome) const { return LerChaveTELLUR2(nome, L"<nada>"); }

  // The window back in the idle state, open, after a run that raised nothing.
  void Ociosa() const {
    EXPECT_TRUE(janela_.habilitada);
    EXPECT_EQ(janela_.cursor, Cursor_Do_Fluxo::padrao);
    EXPECT_FALSE(janela_.progresso_visivel);
    EXPECT_EQ(Vezes(L"FINAL imInstalarClick"), 1u);
  }

  Janela_Gravada janela_;
  std::unique_ptr<rede::Globais> globais_;
  bool salvo_desenvolvimento_ = false;
};

TEST_F(Gravado, CamposCurtosParamAntesDeTudo) {
  const std::pair<std::wstring, std::wstring> casos[] = {
      {L"  abcd  ", L"segredo1"}, {L"ana.silva", L"\tabcd "}, {L"", L""}};
  for (const auto& [usuario, senha] : casos) {
    SCOPED_TRACE(Para_std_string_UTF8(L"[" + usuario + L"] [" + senha + L"]"));
    iso_.limpar();
    janela_ = Janela_Gravada();
    Clicar(usuario, senha);
    EXPECT_EQ(janela_.chamadas, Com_Inicio_E_Fim({L"Mensagem"}));
    EXPECT_EQ(janela_.mensagens, Chamadas{PREENCHA});
    EXPECT_EQ(Chave(L"TellurYvo_Usuario_U"), L"<nada>");
    EXPECT_FALSE(Contem(log(), L"em imInstalarClick"));
    Ociosa();
  }
}

// The early ends after progress has begun: the window reset before the
// message, then the end of the click; the window stays open.
TEST_F(Gravado, FinsAntecipadosDeixamAJanelaAberta) {
  struct Caso {
    std::wstring modos, usuario, senha, linha, mensagem;
    std::vector<std::wstring> passos;
  } casos[] = {
      {L"sem_204", L"ana.silva", L"segredo", L"NOT Conectado_Internet_f em imInstalarClick", SEM_INTERNET,
       {INTERNET}},
      {L"monitor_parado", L"ana.silva", L"segredo", L"NOT Com_Acesso_ao_Servidor em imInstalarClick", SEM_SERVIDOR,
       {INTERNET, SERVIDOR}},
      {L"", L"desconhecido", L"Zq9-senha-errada", L"NOK Usuario_Valido em imInstalarClick", INVALIDO,
       {INTERNET, SERVIDOR, VALIDANDO}},
      {L"", L" sem.operacao", L"segredo", L"NOK Usuario_Valido em imInstalarClick", SEM_OPERACAO,
       {INTERNET, SERVIDOR, VALIDANDO}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Para_std_string_UTF8(c.modos + L" " + c.usuario));
    Modos_Do_Servidor modos(c.modos);
    iso_.limpar();
    janela_ = Janela_Gravada();
    Clicar(c.usuario, c.senha);
    Chamadas meio = Passos_De(c.passos);
    for (const wchar_t* chamada : {L"Cursor_Padrao", L"Zerar_Progresso", L"Mensagem"}) meio.push_back(chamada);
    EXPECT_EQ(janela_.chamadas, Com_Inicio_E_Fim(meio));
    EXPECT_EQ(janela_.mensagens, Chamadas{c.mensagem});
    EXPECT_TRUE(Tem_Linha(c.linha));
    EXPECT_FALSE(janela_.fechada);
    EXPECT_EQ(Chave(L"TellurYvo_Usuario_U"), Trim(c.usuario));
    EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"<nada>");
    Ociosa();
  }
}

// A failed installation proper: the step's message, the flow's 14821, the
// window closed before the end of the click.
TEST_F(Gravado, InstalacaoQueFalhaFechaAJanela) {
  EH_MAQUINA_DESENVOLVIMENTO_U = true;
  Clicar(L"  Ana.Teste ", L"Zq9-senha-errada");
  Chamadas meio = Passos_De({INTERNET, SERVIDOR, VALIDANDO, L"", L"Instalando", L"Instalando", L"Baixando arquivo"});
  for (const wchar_t* chamada : {L"Mensagem", L"Cursor_Padrao", L"Mensagem", L"Fechar"}) meio.push_back(chamada);
  EXPECT_EQ(janela_.chamadas, Com_Inicio_E_Fim(meio));
  EXPECT_EQ(janela_.mensagens, Mensagens_Sem_Pacote(L"Ana.Teste"));
  EXPECT_TRUE(Tem_Linha(L"Erro 84245 NOK Instalar_KoLogin em Instalar_TellurYvo"));
  EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"verirerori");
  EXPECT_TRUE(janela_.fechada);
  Ociosa();
}

// A second call while a run shows its message starts nothing, through a
// flow object of its own or the same one.
TEST_F(Gravado, UmaInstalacaoPorVez) {
  EH_MAQUINA_DESENVOLVIMENTO_U = true;
  Chamadas durante;
  janela_.ao_mostrar = [&](const std::wstring&) {
    if (!durante.empty()) return;
    const size_t antes = janela_.chamadas.size();
    Fluxo_Instalacao(janela_).imInstalarClick();
    durante.assign(janela_.chamadas.begin() + static_cast<long>(antes), janela_.chamadas.end());
    durante.push_back(L"-");
  };
  Clicar(L"Ana.Teste", L"Zq9-senha-errada");
  EXPECT_EQ(durante, Chamadas{L"-"});
  EXPECT_EQ(Vezes(L"imInstalarClick"), 1u);
  EXPECT_EQ(janela_.mensagens.size(), 2u);
  Ociosa();
  // Once it has ended, a click runs again.
  iso_.limpar();
  janela_.ao_mostrar = nullptr;
  Clicar(L"abc", L"abc");
  EXPECT_EQ(Vezes(L"imInstalarClick"), 1u);
  EXPECT_EQ(janela_.mensagens.back(), PREENCHA);
}

// An exception inside the click: logged, then only the window's input
// given back; the bar stays as it was and the click's last line is missing.
TEST_F(Gravado, ExcecaoSoDevolveAJanela) {
  janela_.campos_falham = true;
  Clicar(L"ana.silva", L"segredo");
  EXPECT_EQ(janela_.chamadas, (Chamadas{L"Ampulheta", L"Desabilitar", L"Mostrar_Progresso", L"Cursor_Padrao",
                                        L"Habilitar"}));
  EXPECT_TRUE(janela_.progresso_visivel);
  EXPECT_TRUE(Contem(log(), L"Erro em imInstalarClick"));
  EXPECT_FALSE(Contem(log(), L"FINAL imInstalarClick"));
}

// ---- A whole run in a host of its own: it leaves the agent's service running.

class GravadoInstalacao : public Gravado {
protected:
  void SetUp() override {
    Gravado::SetUp();
    programas_.emplace();
  }
  void TearDown() override {
    prin_detalhe::Usar_Parametros_Do_Processo();
    programas_.reset();
    Gravado::TearDown();
  }
  std::optional<Programas_No_Program_Files> programas_;
};

// The setup folder comes from the launch parameters the window uses.
TEST_F(GravadoInstalacao, CompletaApagaOsPacotesDaPastaDosParametros) {
  const std::wstring setup = L"C:\\Setup Dado\\";
  CreateDirectoryW(setup.c_str(), nullptr);
  const std::vector<std::wstring> apagados = {L"SetupTellurYvo.exe", L"SetupKoLogin_3.exe"};
  const std::vector<std::wstring> ficam = {L"Outro.exe", L"SetupKoLogin.txt"};
  for (const auto* lista : {&apagados, &ficam})
    for (const std::wstring& f : *lista)
      CloseHandle(CreateFileW((setup + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  prin_detalhe::Definir_Parametros({L"C:\\Setup Dado", configuracao::CODIGO_LANCAMENTO, L"TELLURYVO"});
  Clicar(L" Senha.Longa ", L"uma senha de quarenta e oito ou mais bytes: 0123456789");
  for (const std::wstring& f : apagados) EXPECT_FALSE(Existe_Arquivo(setup + f)) << Para_std_string_UTF8(f);
  for (const std::wstring& f : ficam) EXPECT_TRUE(Existe_Arquivo(setup + f)) << Para_std_string_UTF8(f);
  EXPECT_EQ(janela_.mensagens, Chamadas{Sucesso_TellurYvo()});
  ASSERT_EQ(janela_.passos.size(), 20u);
  EXPECT_EQ(janela_.passos.back(), L"Iniciando");
  EXPECT_EQ(janela_.posicao, 20);
  // The success message with the default cursor, the window closed, then
  // the end of the click.
  Chamadas fim = {L"Passo[Iniciando]", L"Cursor_Padrao", L"Mensagem", L"Fechar"};
  fim.insert(fim.end(), FIM.begin(), FIM.end());
  ASSERT_GE(janela_.chamadas.size(), fim.size());
  EXPECT_EQ(Chamadas(janela_.chamadas.end() - static_cast<long>(fim.size()), janela_.chamadas.end()), fim);
  EXPECT_TRUE(ServicoRodando(NomeDoServico(NOME_SRVTELLURYVO_EXE_U)));
  EXPECT_FALSE(Contem(log(), L"Pasta do setup vazia"));
  Ociosa();
}

}  // namespace
