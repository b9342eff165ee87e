// The installation flow's early ends and its use of the user name, on the
// real main and message windows, inside isolated test hosts: "Campos" with no
// server at all, "Servidor" against the local installation server.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "configuracao.h"
#include "forms/janelas.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"
#include "forms/testes/mensagens_fluxo.h"
#include "forms/testes/modos_servidor.h"
#include "forms/testes/respondedor.h"
#include "foundation/arquivos.h"
#include "foundation/chave_tellur.h"
#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/teste_chave.h"
#include "foundation/texto.h"
#include "foundation/win/registry.h"
#include "services/nome_servico.h"
#include "services/servicos.h"
#include "webservices/testes/rede.h"

namespace {

class Fluxo : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    salvo_desenvolvimento_ = EH_MAQUINA_DESENVOLVIMENTO_U;
    salvo_ko_ = EH_KO_U;
    static bool iniciada = false;
    if (!iniciada) {
      Iniciar_Janelas();
      iniciada = true;
    }
    // The installer's own name and family: its requests go as the
    // installer's do.
    globais_ = std::make_unique<rede::Globais>();
    prin_ = std::make_unique<TfrmPrin>();
    mensagem_ = std::make_unique<TfrmMensagem>();
    // Another test process of the same program counts as a second
    // instance: its quit request is not ours.
    ui::reset_termination();
    iso_.limpar();
  }
  void TearDown() override {
    mensagem_.reset();
    prin_.reset();
    globais_.reset();
    ui::reset_termination();
    ui::set_screen_cursor(ui::cursor_default);
    EH_MAQUINA_DESENVOLVIMENTO_U = salvo_desenvolvimento_;
    EH_KO_U = salvo_ko_;
    ChaveIsolada::TearDown();
  }

  // A click on the install image with the fields as given, every message
  // answered with Enter.
  void Clicar(const std::wstring& usuario, const std::wstring& senha) {
    prin_->edUsuario_TellurYvo.set_text(usuario);
    prin_->edSenha_TellurYvo.set_text(senha);
    Respondedor r(mensagem_->handle());
    prin_->run_handler(L"imInstalarClick", [this] { prin_->imInstalarClick(); });
  }

  std::wstring log() const { return Texto_De_UTF8(iso_.log()); }
  bool Tem_Linha(const std::wstring& texto) const { return Contem(log(), L" " + texto + L"\r\n"); }
  // How many lines are exactly the text (after the time and process id).
  size_t Vezes(const std::wstring& texto) const { return Vezes_No_Log(log(), texto); }
  size_t Posicao(const std::wstring& texto) const { return log().find(L" " + texto + L"\r\n"); }

  // The texts the message window showed, in order, lines joined by "\n".
  std::vector<std::wstring> Mensagens() const {
    const std::wstring l = log();
    const std::wstring inicio = L" mensagem[", fim = L"] TfrmMensagem.Mostrar_Mensagem\r\n";
    std::vector<std::wstring> r;
    for (size_t i = l.find(inicio); i != std::wstring::npos; i = l.find(inicio, i + 1)) {
      const size_t a = i + inicio.size();
      const size_t b = l.find(fim, a);
      if (b == std::wstring::npos) break;
      std::wstring t = l.substr(a, b - a);
      for (size_t p = t.find(L"\r\n"); p != std::wstring::npos; p = t.find(L"\r\n", p)) t.erase(p, 1);
      r.push_back(t);
    }
    return r;
  }

  std::wstring Chave(const std::wstring& nome) const { return LerChaveTELLUR2(nome, L"<nada>"); }

  // The window is back to idle: it takes input, no hourglass, the bar hidden.
  void Esperar_Ociosa() const {
    EXPECT_TRUE(prin_->enabled());
    EXPECT_EQ(ui::screen_cursor(), ui::cursor_default);
    EXPECT_FALSE(prin_->pbInstalacao.visible());
    EXPECT_TRUE(Tem_Linha(L"FINAL imInstalarClick"));
  }

  // Nothing secret in either log.
  void Sem_Segredos(const std::wstring& senha) const {
    const std::wstring tudo = log() + Texto_De_UTF8(iso_.erros());
    if (!Trim(senha).empty()) {
      EXPECT_FALSE(Contem(tudo, Trim(senha))) << "password in the log";
    }
    for (const wchar_t* k : {configuracao::KEY_TELLUR_YVO_V2_U, configuracao::KEY_KOLOGIN_TELLUR_V2_U,
                             configuracao::KEY_KOLOGIN_TELLUR_V1_U, configuracao::KEY_RELAT_KO_V1_U,
                             configuracao::KEY_TRANSFERE_DADOS_KO_V1_U, configuracao::CODIGO_LANCAMENTO})
      EXPECT_FALSE(Contem(tudo, k)) << "secret in the log: " << Para_std_string_UTF8(k);
  }

  std::unique_ptr<rede::Globais> globais_;
  std::unique_ptr<TfrmPrin> prin_;
  std::unique_ptr<TfrmMensagem> mensagem_;
  bool salvo_desenvolvimento_ = false, salvo_ko_ = false;
};

// ---- No server in the host: nothing answers, every connection is refused.

class Campos : public Fluxo {};

TEST_F(Campos, QuatroCaracteresAposOTrimParamAntesDeTudo) {
  struct Caso {
    std::wstring usuario, senha;
  } casos[] = {
      {L"abcd", L"segredo1"},         {L"  abcd  ", L"segredo1"},  {L"\tabcd\t", L"segredo1"},
      {L"ana.silva", L"abcd"},        {L"ana.silva", L"  abcd "},  {L"", L""},
      {L"    ", L"        "},         {L"ab cd", L"abcd"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Para_std_string_UTF8(L"[" + c.usuario + L"] [" + c.senha + L"]"));
    iso_.limpar();
    Clicar(c.usuario, c.senha);
    EXPECT_EQ(Mensagens(), std::vector<std::wstring>{PREENCHA});
    EXPECT_TRUE(Tem_Linha(L"imInstalarClick"));
    // Nothing written, nothing asked of the network.
    EXPECT_EQ(Chave(L"TellurYvo_Usuario_U"), L"<nada>");
    EXPECT_EQ(Chave(L"DIREXE_INSTALADOR"), L"<nada>");
    EXPECT_FALSE(Contem(log(), L"em imInstalarClick"));
    EXPECT_FALSE(Contem(log(), L"Enviar_Evento"));
    Esperar_Ociosa();
    // The fields stay as typed for another try.
    EXPECT_EQ(prin_->edUsuario_TellurYvo.text(), c.usuario);
    EXPECT_EQ(prin_->edSenha_TellurYvo.text(), c.senha);
  }
}

TEST_F(Campos, CincoCaracteresPassamComONomeAparado) {
  Clicar(L"  Abcde \t", L" Q1w2e ");
  // The product key and the first event get the trimmed name.
  EXPECT_EQ(Chave(L"TellurYvo_Usuario_U"), L"Abcde");
  EXPECT_EQ(Chave(L"TELLURYVO_USUARIO_U"), L"Abcde");
  EXPECT_EQ(Chave(L"DIREXE_INSTALADOR"), DIR_EXE_U);
  EXPECT_TRUE(Tem_Linha(L"TELLURYVO_Servidor_U()[" + std::wstring(configuracao::SERVIDOR_TELLURYVO_U) +
                        L"] em imInstalarClick"));
  EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [imInstalarClick [Abcde] vers\u00E3o:" + VERSAO_U +
                                L"] em Enviar_Evento\r\n"));
  // No connectivity check answers here: the first progress step, then the
  // window back as it was.
  EXPECT_TRUE(Tem_Linha(L"pbInstalacao->Position=1 max=21 [4% Verificando acesso a Internet] em Atualizar_Progresso"));
  EXPECT_TRUE(Tem_Linha(L"NOT Conectado_Internet_f em imInstalarClick"));
  EXPECT_EQ(Mensagens(), std::vector<std::wstring>{SEM_INTERNET});
  EXPECT_EQ(prin_->lblPasso.caption(), L"");
  EXPECT_EQ(prin_->pbInstalacao.position(), 0);
  EXPECT_LT(Posicao(L"NOT Conectado_Internet_f em imInstalarClick"), Posicao(L"FINAL imInstalarClick"));
  EXPECT_FALSE(Contem(log(), L"Verificando acesso ao servidor"));
  EXPECT_FALSE(Contem(log(), L"edUsuario_TellurYvo.Text["));
  Esperar_Ociosa();
  Sem_Segredos(L"Q1w2e");
}

// The product key readable but not writable, as for a user without
// administrator rights.
void Chave_Somente_Leitura(const std::wstring& chave, bool somente_leitura) {
  RegKey k;
  ASSERT_EQ(win::open_key(HKEY_LOCAL_MACHINE, chave, WRITE_DAC | READ_CONTROL, k), ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      somente_leitura ? L"D:P(A;;KR;;;WD)" : L"D:P(A;;KA;;;WD)", SDDL_REVISION_1, &sd, nullptr));
  const LONG r = RegSetKeySecurity(k.get(), DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  ASSERT_EQ(r, ERROR_SUCCESS);
}

TEST_F(Campos, OperacaoQueNaoFicaNaChaveDoProdutoPara35128) {
  ASSERT_NE(Chave(L"EH_KO_U"), L"<nada>") << "the window's start-up made the key";
  Chave_Somente_Leitura(chave_, true);
  bool resultado = true;
  {
    Respondedor r(mensagem_->handle());
    prin_->run_handler(L"teste", [&] { resultado = prin_->Instalar_TellurYvo(L"operacao01"); });
  }
  Chave_Somente_Leitura(chave_, false);
  EXPECT_FALSE(resultado);
  EXPECT_EQ(Mensagens(), std::vector<std::wstring>{Juntar({L"Erro de instala\u00E7\u00E3o.", L"",
                                                           L"Sem direitos de administrador local.", L"",
                                                           L"Solicite suporte informando o c\u00F3digo de erro [35128]"})});
  const std::wstring linha = L"Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo";
  EXPECT_TRUE(Tem_Linha(linha));
  EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [" + linha + L"] em Enviar_Evento\r\n"));
  EXPECT_TRUE(Tem_Linha(L"TELLURYVO_Operacao_U[?] em Instalar_TellurYvo"));
  EXPECT_TRUE(Tem_Linha(L"pbInstalacao->Position=1 max=21 [4% ] em Atualizar_Progresso"));
  EXPECT_TRUE(Tem_Linha(L"FINAL result=FALSE Instalar_TellurYvo"));
  // Nothing further: no folder, no download.
  EXPECT_FALSE(Contem(log(), L"Instalando"));
  EXPECT_FALSE(Contem(log(), L"Instalar_TellurYvo_EXE"));
  EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"<nada>");
}

// ---- Against the local installation server.

class Servidor : public Fluxo {};

TEST_F(Servidor, RecusaPelaFlagComONomeComoDigitadoNoLog) {
  struct Caso {
    std::wstring usuario, senha, mensagem;
  } casos[] = {
      // Unknown password: the server's refusal sets the flag.
      {L"  Senha.Longa  ", L"Zq9-senha-errada", INVALIDO},
      {L"desconhecido", L"Zq9-outra-senha", INVALIDO},
      // A user without an operation leaves it clear.
      {L" sem.operacao", L"segredo", SEM_OPERACAO},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Para_std_string_UTF8(c.usuario));
    iso_.limpar();
    rede::Pedidos pedidos;
    Clicar(c.usuario, c.senha);
    const std::wstring aparado = Trim(c.usuario);
    EXPECT_EQ(Mensagens(), std::vector<std::wstring>{c.mensagem});
    EXPECT_TRUE(Tem_Linha(L"Com_Acesso_ao_Servidor em imInstalarClick"));
    EXPECT_TRUE(Tem_Linha(L"pbInstalacao->Position=3 max=21 [14% Validando usu\u00E1rio] em Atualizar_Progresso"));
    // As typed in this one line; lower-cased, untrimmed, to the request.
    EXPECT_TRUE(Tem_Linha(L"edUsuario_TellurYvo.Text[" + c.usuario + L"] em imInstalarClick"));
    EXPECT_TRUE(Tem_Linha(L"NOT KoLogin_Login_U em Usuario_Valido"));
    EXPECT_TRUE(Tem_Linha(L"FINAL result=FALSE operacao[] Usuario_Valido"));
    EXPECT_TRUE(Tem_Linha(L"NOK Usuario_Valido em imInstalarClick"));
    EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [NOK Usuario_Valido em imInstalarClick] em Enviar_Evento\r\n"));
    EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [imInstalarClick [" + aparado + L"] vers\u00E3o:"));
    EXPECT_EQ(Chave(L"TellurYvo_Usuario_U"), aparado);
    EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"<nada>");
    // The events the server received carry the trimmed name.
    bool evento_com_nome = false;
    std::string vistos;
    for (const auto& p : pedidos.novos(3)) {
      vistos += p.dump() + "\n";
      const std::string corpo = p.value("corpo", std::string());
      if (corpo.find("imInstalarClick [" + Para_std_string_UTF8(aparado) + "] vers") != std::string::npos)
        evento_com_nome = true;
    }
    EXPECT_TRUE(evento_com_nome) << vistos;
    // Back to idle for another try, fields as typed.
    EXPECT_EQ(prin_->lblPasso.caption(), L"");
    EXPECT_EQ(prin_->pbInstalacao.position(), 0);
    EXPECT_EQ(prin_->edUsuario_TellurYvo.text(), c.usuario);
    Esperar_Ociosa();
    Sem_Segredos(c.senha);
  }
}

TEST_F(Servidor, EstacaoDeDesenvolvimentoAceitaTodosNosDoisModos) {
  EH_MAQUINA_DESENVOLVIMENTO_U = true;
  for (bool ko : {false, true}) {
    for (const wchar_t* usuario : {L"ana", L"ninguem.aqui"}) {
      SCOPED_TRACE(std::string(ko ? "KO " : "") + Para_std_string_UTF8(usuario));
      EH_KO_U = ko;
      iso_.limpar();
      std::wstring operacao = L"antes";
      bool recusado = true;
      EXPECT_TRUE(prin_->Usuario_Valido(usuario, L"Zq9-senha-errada", operacao, recusado));
      EXPECT_EQ(operacao, L"VERIRERORI");
      EXPECT_TRUE(Tem_Linha(L"TELLURYVO_Servidor_U()[" +
                            std::wstring(ko ? configuracao::SERVIDOR_KOLOGIN_U : configuracao::SERVIDOR_TELLURYVO_U) +
                            L"] em Usuario_Valido"));
      EXPECT_TRUE(Tem_Linha(L"NOT KoLogin_Login_U em Usuario_Valido"));
      EXPECT_TRUE(Tem_Linha(L"FINAL result=TRUE operacao[VERIRERORI] Usuario_Valido"));
      Sem_Segredos(L"Zq9-senha-errada");
    }
  }
  // Off the developer workstation the same request is refused.
  EH_MAQUINA_DESENVOLVIMENTO_U = false;
  EH_KO_U = false;
  std::wstring operacao;
  bool recusado = false;
  EXPECT_FALSE(prin_->Usuario_Valido(L"ana", L"Zq9-senha-errada", operacao, recusado));
  EXPECT_EQ(operacao, L"");
  EXPECT_TRUE(recusado);
  // A good login answers the server's operation.
  EXPECT_TRUE(prin_->Usuario_Valido(L"  ANA", L" segredo ", operacao, recusado));
  EXPECT_EQ(operacao, L"operacao01");
  EXPECT_TRUE(Tem_Linha(L"operacao[operacao01] Usuario_Valido"));
}

// On the developer workstation a wrong password passes, so the run reaches
// the installation proper; the server has no package for the made-up
// operation, so it fails and the installer closes.
TEST_F(Servidor, FalhaDaInstalacaoComONomeAparadoEFechamento) {
  EH_MAQUINA_DESENVOLVIMENTO_U = true;
  Clicar(L"  Ana.Teste  ", L"Zq9-senha-errada");
  EXPECT_TRUE(Tem_Linha(L"edUsuario_TellurYvo.Text[  Ana.Teste  ] em imInstalarClick"));
  EXPECT_TRUE(Tem_Linha(L"OK Usuario_Valido operacao[verirerori] em imInstalarClick"));
  EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [OK Usuario_Valido operacao[verirerori] em imInstalarClick]"));
  EXPECT_EQ(Chave(L"TELLURYVO_Usuario_U"), L"Ana.Teste");
  EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"verirerori");
  EXPECT_TRUE(Tem_Linha(L"Erro [89274] NOT Download_arquivo_u em Instalar_TellurYvo_EXE"));
  EXPECT_TRUE(Tem_Linha(L"Erro 84245 NOK Instalar_KoLogin em Instalar_TellurYvo"));
  EXPECT_TRUE(Tem_Linha(L"FINAL result=FALSE Instalar_TellurYvo"));
  const std::wstring linha_14821 =
      L"ERRO! Instala\u00E7\u00E3o n\u00E3o conclu\u00EDda. c\u00F3digo de erro [14821] em imInstalarClick";
  EXPECT_TRUE(Tem_Linha(linha_14821));
  EXPECT_TRUE(Contem(log(), L" KoLogin_Enviar_Evento_U [" + linha_14821 + L"] em Enviar_Evento\r\n"));
  // The event goes before its log line.
  EXPECT_LT(log().find(L" KoLogin_Enviar_Evento_U [" + linha_14821), Posicao(linha_14821));
  EXPECT_FALSE(Contem(log(), L"Instalar_srvTellurYvo"));
  EXPECT_EQ(Mensagens(), Mensagens_Sem_Pacote(L"Ana.Teste"));
  // Closed from inside the click: the stop line, then the click's last line.
  const size_t stop = log().find(L" STOP " + NOME_EXE_U);
  ASSERT_NE(stop, std::wstring::npos);
  EXPECT_GT(Posicao(L"FINAL imInstalarClick"), stop);
  EXPECT_GT(stop, Posicao(linha_14821));
  EXPECT_EQ(ui::screen_cursor(), ui::cursor_default);
  Sem_Segredos(L"Zq9-senha-errada");
}

struct Janela_Traits {
  using type = HWND;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { DestroyWindow(h); }
};

// Runs a task once on this thread, from the first message pumped after it
// was made: inside a handler, from the pump of a long request.
class Na_Proxima_Mensagem {
public:
  explicit Na_Proxima_Mensagem(std::function<void()> tarefa) : tarefa_(std::move(tarefa)) {
    WNDCLASSW c{};
    c.lpfnWndProc = Procedimento;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"TesteNaProximaMensagem";
    RegisterClassW(&c);  // already there from an earlier test: fine
    janela_.reset(
        CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr));
    EXPECT_TRUE(janela_) << GetLastError();
    SetWindowLongPtrW(janela_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    EXPECT_TRUE(PostMessageW(janela_.get(), WM_APP, 0, 0)) << GetLastError();
  }
  Na_Proxima_Mensagem(const Na_Proxima_Mensagem&) = delete;
  Na_Proxima_Mensagem& operator=(const Na_Proxima_Mensagem&) = delete;
  bool disparou() const { return disparou_; }

private:
  static LRESULT CALLBACK Procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* e = reinterpret_cast<Na_Proxima_Mensagem*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m != WM_APP || e == nullptr) return DefWindowProcW(h, m, w, l);
    if (!e->disparou_) {
      e->disparou_ = true;
      e->tarefa_();
    }
    return 0;
  }
  std::function<void()> tarefa_;
  UniqueHandle<Janela_Traits> janela_;
  bool disparou_ = false;
};

// The click and Enter in the password field while an installation runs
// (here from a message pumped while its download is held, which the message
// then lets go) start nothing and leave the running one as it is.
TEST_F(Servidor, UmaInstalacaoPorVezQuemQuerQueChame) {
  EH_MAQUINA_DESENVOLVIMENTO_U = true;
  Modos_Do_Servidor modos(L"segurar@download_arquivo_v2");
  bool rodando = false, intacta = false;
  std::wstring passo;
  Na_Proxima_Mensagem durante([&] {
    rodando = !prin_->enabled() && prin_->pbInstalacao.visible();
    passo = prin_->lblPasso.caption();
    prin_->imInstalarClick();
    prin_->edUsuario_TellurYvoKeyDown(prin_->edSenha_TellurYvo, VK_RETURN);
    intacta = !prin_->enabled() && prin_->pbInstalacao.visible() && ui::screen_cursor() == ui::cursor_hourglass &&
              prin_->lblPasso.caption() == passo;
    modos.soltar();
  });
  Clicar(L"Ana.Teste", L"Zq9-senha-errada");
  ASSERT_TRUE(durante.disparou());
  SCOPED_TRACE(Para_std_string_UTF8(L"step at the second call: " + passo));
  EXPECT_TRUE(rodando);
  EXPECT_TRUE(intacta);
  EXPECT_EQ(Vezes(L"imInstalarClick"), 1u);
  EXPECT_EQ(Vezes(L"Download_arquivo_u [TELLURYVO.zip] em Instalar_TellurYvo_EXE"), 1u);
  EXPECT_EQ(Vezes(L"FINAL imInstalarClick"), 1u);
  EXPECT_EQ(Mensagens(), Mensagens_Sem_Pacote(L"Ana.Teste"));
}

// ---- A whole run in a host of its own: it leaves the agent's service running.

class Instalacao : public Fluxo {
protected:
  void SetUp() override {
    Fluxo::SetUp();
    programas_.emplace();
  }
  void TearDown() override {
    programas_.reset();
    Fluxo::TearDown();
  }
  void Nova_Janela() {
    mensagem_.reset();
    prin_.reset();
    prin_ = std::make_unique<TfrmPrin>();
    mensagem_ = std::make_unique<TfrmMensagem>();
    ui::reset_termination();
    iso_.limpar();
  }
  std::optional<Programas_No_Program_Files> programas_;
};

TEST_F(Instalacao, CompletaEDepoisJaInstalado) {
  const std::wstring senha = L"uma senha de quarenta e oito ou mais bytes: 0123456789";
  const std::wstring servico = NomeDoServico(NOME_SRVTELLURYVO_EXE_U);
  ASSERT_FALSE(ExisteServico(servico));
  // The host runs this program with the setup folder as its first
  // parameter, as the setup package starts the installer.
  const std::wstring setup = L"C:\\Pasta do Setup\\";
  ASSERT_EQ(prin_detalhe::Parametros_Da_Linha(GetCommandLineW()).at(1) + L"\\", setup);
  CreateDirectoryW(setup.c_str(), nullptr);
  const wchar_t* apagados[] = {L"SetupTellurYvo.exe", L"SetupTellurYvo_2.exe", L"SetupKoLogin-1.exe"};
  const wchar_t* ficam[] = {L"Outro.exe", L"SetupTellurYvo.txt"};
  for (const wchar_t* f : apagados) CloseHandle(CreateFileW((setup + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  for (const wchar_t* f : ficam) CloseHandle(CreateFileW((setup + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  Clicar(L" Senha.Longa ", senha);
  for (const wchar_t* f : apagados) EXPECT_FALSE(Existe_Arquivo(setup + f)) << Para_std_string_UTF8(f);
  for (const wchar_t* f : ficam) EXPECT_TRUE(Existe_Arquivo(setup + f)) << Para_std_string_UTF8(f);

  EXPECT_EQ(Mensagens(), std::vector<std::wstring>{Juntar({L"Instala\u00E7\u00E3o conclu\u00EDda com sucesso!", L"",
                                                           L"Efetue login TellurYvo para iniciar sua jornada"})});
  for (const wchar_t* linha :
       {L"OK Usuario_Valido operacao[operacao04] em imInstalarClick", L"FINAL result=TRUE Instalar_TellurYvo_EXE",
        L"NOT ExisteServico em Instalar_srvTellurYvo", L"OK InstalarServico em Instalar_srvTellurYvo",
        L"FINAL result=TRUE Instalar_srvTellurYvo", L"OK IniciarServico em Instalar_TellurYvo",
        L"FINAL result=TRUE Instalar_TellurYvo", L"Instalar_TellurYvo=true em imInstalarClick",
        L"pbInstalacao->Position=20 max=21 [95% Iniciando] em Atualizar_Progresso"})
    EXPECT_TRUE(Tem_Linha(linha)) << Para_std_string_UTF8(linha);
  EXPECT_FALSE(Contem(log(), L"pbInstalacao->Position=21"));
  EXPECT_FALSE(Contem(log(), L"Erro ["));
  EXPECT_EQ(Chave(L"TELLURYVO_Operacao_U"), L"operacao04");
  EXPECT_EQ(Chave(L"TELLURYVO_SERVIDOR_U"), configuracao::SERVIDOR_TELLURYVO_U);
  EXPECT_EQ(Chave(L"TELLURYVO_Usuario_U"), L"Senha.Longa");
  EXPECT_TRUE(Existe_Arquivo(DIR_PROGRAMA_U + L"TELLURYVO.EXE"));
  EXPECT_TRUE(Existe_Arquivo(DIR_PROGRAMA_U + L"SRVTELLURYVO.EXE"));
  for (const wchar_t* f : {L"TELLURYVO.EXE", L"TELLURYVO.zip", L"SRVTELLURYVO.EXE", L"SRVTELLURYVO.zip"})
    EXPECT_FALSE(Existe_Arquivo(DIR_DADOS_EMPRESA_U + f)) << Para_std_string_UTF8(f);
  EXPECT_TRUE(ServicoRodando(servico));
  EXPECT_TRUE(Servico_Start_ssAutomatic(servico));
  const size_t stop = log().find(L" STOP " + NOME_EXE_U);
  ASSERT_NE(stop, std::wstring::npos);
  EXPECT_GT(Posicao(L"FINAL imInstalarClick"), stop);
  Sem_Segredos(senha);

  // The agent's service runs now: a new attempt stops before validating.
  Nova_Janela();
  Clicar(L"  Senha.Longa  ", senha);
  EXPECT_EQ(Mensagens(),
            std::vector<std::wstring>{Juntar(
                {L"KoLogin j\u00E1 est\u00E1 instalado.", L"", L"N\u00E3o \u00E9 poss\u00EDvel realizar a instala\u00E7\u00E3o.",
                 L"", L"Se precisa re-instalar,", L"solicite suporte informando o c\u00F3digo de erro [12398]", L"",
                 L"Informe tamb\u00E9m seu usu\u00E1rio \"Senha.Longa\" e \"" + HOSTNAME_U + L"\""})});
  const std::wstring evento = L" KoLogin_Enviar_Evento_U [Estah_Instalado em imInstalarClick] em Enviar_Evento\r\n";
  const std::wstring depois = L" KoLogin_Enviar_Evento_U [Ap\u00F3s Desinstalar_KoLogin em imInstalarClick] em Enviar_Evento\r\n";
  const std::wstring l = log();
  const size_t primeiro = l.find(evento), meio = l.find(depois);
  ASSERT_NE(primeiro, std::wstring::npos);
  ASSERT_NE(meio, std::wstring::npos);
  EXPECT_LT(primeiro, meio);
  EXPECT_NE(l.find(evento, meio), std::wstring::npos);
  EXPECT_TRUE(Tem_Linha(L"DESENVOLVER  Desinstalar_KoLogin"));
  EXPECT_TRUE(Tem_Linha(L"Estah_Instalado=true em imInstalarClick"));
  EXPECT_FALSE(Contem(l, L"Validando usu\u00E1rio"));
  EXPECT_FALSE(Contem(l, L"Usuario_Valido"));
  EXPECT_EQ(prin_->lblPasso.caption(), L"");
  EXPECT_EQ(prin_->pbInstalacao.position(), 0);
  Esperar_Ociosa();
}

}  // namespace
