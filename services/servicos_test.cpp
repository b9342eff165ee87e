// Under the real Service Control Manager, with copies of the agent's service
// stand-in. Each test owns a service name of its own (a row of the family's
// table), so the tests run side by side.
#include "services/servicos.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/falha.h"
#include "foundation/processos.h"
#include "foundation/teste_log.h"
#include "services/servico_de_teste.h"

using teste::Tem;

namespace {
const std::wstring PARAR_RECUSADO = L"Erro ao parar o servi\u00E7o.";
const std::wstring NAO_PARADO = L"Servi\u00E7o n\u00E3o foi parado!";
const std::wstring NAO_INICIADO = L"Servi\u00E7o n\u00E3o foi iniciado!";
const std::wstring INICIAR_RECUSADO = L"Erro ao iniciar o servi\u00E7o";

// A copy of the service program under `exe`, registered by its own
// " /INSTALL /SILENT" (demand start, stopped).
class Servicos : public ::testing::Test {
protected:
  void Registrar(const std::wstring& exe, const std::string& chaves = "") {
    const std::wstring caminho = teste::Copiar_Fixture(L"SRVTELLURYVO.EXE", pasta_(), exe, chaves);
    ASSERT_EQ(teste::Rodar_E_Esperar(L"\"" + caminho + L"\" /INSTALL /SILENT"), 0u);
  }
  std::string log() const { return iso_.log(); }
  teste::PastaDoTeste pasta_;
  LogIsolado iso_;
};

// Runs `f` in every poll of the waits, before the poll's query, while it lives.
class EmCadaSondagem {
public:
  explicit EmCadaSondagem(std::function<void(int)> f) { servicos_detalhe::Antes_Da_Consulta(std::move(f)); }
  ~EmCadaSondagem() { servicos_detalhe::Antes_Da_Consulta(nullptr); }
  EmCadaSondagem(const EmCadaSondagem&) = delete;
  EmCadaSondagem& operator=(const EmCadaSondagem&) = delete;
};

// Waits, on a handle of its own, until the service reports `alvo`; the
// ceiling only keeps a broken service from holding the test.
bool Esperar_Que_Chegue(const std::wstring& servico, DWORD alvo) {
  ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle s(OpenServiceW(scm.get(), servico.c_str(), SERVICE_QUERY_STATUS));
  return s && teste::Esperar(s.get(), alvo, 60000);
}
}  // namespace

TEST_F(Servicos, ConsultasEControleDeUmServicoReal) {
  teste::ServicoDoTeste servico(L"QUDAS");
  Registrar(L"QUDA.EXE");

  EXPECT_TRUE(ExisteServico(L"QUDAS"));
  EXPECT_TRUE(ExisteServico(L"qudas"));  // the manager ignores case
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDAS"), SERVICE_STOPPED);
  EXPECT_FALSE(ServicoRodando(L"QUDAS"));

  // Demand start, then automatic.
  EXPECT_FALSE(Servico_Start_ssAutomatic(L"QUDAS"));
  EXPECT_TRUE(Tem(log(), L" result=FALSE em Servico_Start_ssAutomatic\r\n"));
  EXPECT_TRUE(Servico_AUTO_START(L"QUDAS"));
  EXPECT_TRUE(Servico_Start_ssAutomatic(L" QUDAS\t"));
  EXPECT_TRUE(Tem(log(), L" result=TRUE em Servico_Start_ssAutomatic\r\n"));
  {
    // Nothing but the start type changed.
    ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    ServiceHandle s(OpenServiceW(scm.get(), L"QUDAS", SERVICE_QUERY_CONFIG));
    std::vector<BYTE> b(8192);
    DWORD n = 0;
    ASSERT_TRUE(QueryServiceConfigW(s.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data()), 8192, &n));
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data());
    EXPECT_EQ(c->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(c->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(c->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_EQ(std::wstring(c->lpBinaryPathName), L"\"" + pasta_() + L"QUDA.EXE\"");
  }

  // Start (the name is trimmed), then a start of a running service is refused.
  EXPECT_EQ(IniciarServico(L"  qudas\r\n"), L"OK");
  EXPECT_TRUE(ServicoRodando(L"QUDAS"));
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDAS"), SERVICE_RUNNING);
  iso_.limpar();
  EXPECT_EQ(IniciarServico(L"QUDAS"), INICIAR_RECUSADO);
  EXPECT_TRUE(Tem(log(), L" [" + Texto_Erro_Sistema(ERROR_SERVICE_ALREADY_RUNNING) + L"] em IniciarServico\r\n"));
  EXPECT_TRUE(Tem(log(), L" not StartService(ServiceHandle, 0, ServiceArgs) em IniciarServico\r\n"));

  // Stop (the handle is looked up trimmed; the log keeps the argument). The
  // wait ends at the first poll that finds it stopped, however slowly the
  // machine lets it stop.
  iso_.limpar();
  {
    EmCadaSondagem parado([](int) { EXPECT_TRUE(Esperar_Que_Chegue(L"QUDAS", SERVICE_STOPPED)); });
    EXPECT_EQ(PararServico(L" qudas "), L"OK");
  }
  EXPECT_TRUE(Tem(log(), L" PararServico( qudas )\r\n"));
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDAS"), SERVICE_STOPPED);
  EXPECT_LE(servicos_detalhe::Sondagens_Da_Ultima_Espera(), 1);

  // A stopped service refuses the stop request.
  iso_.limpar();
  EXPECT_EQ(PararServico(L"QUDAS"), PARAR_RECUSADO);
  EXPECT_TRUE(Tem(log(), L" Erro ao parar o servi\u00E7o [QUDAS] [" +
                             Texto_Erro_Sistema(ERROR_SERVICE_NOT_ACTIVE) + L"]  PararServico\r\n"))
      << log();
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDAS"), SERVICE_STOPPED);

  // GetServiceHandle hands over a handle with all rights, which the caller owns.
  ServiceHandle h = GetServiceHandle(L"\tQUDAS ");
  ASSERT_TRUE(h.valid());
  EXPECT_TRUE(StartServiceW(h.get(), 0, nullptr));
  EXPECT_TRUE(teste::Esperar(h.get(), SERVICE_RUNNING, 5000));
}

TEST_F(Servicos, ServicoAusente) {
  const std::wstring nome = L"SEMSERVICO" + std::to_wstring(GetCurrentProcessId());
  const std::wstring texto_1060 = Texto_Erro_Sistema(ERROR_SERVICE_DOES_NOT_EXIST);
  teste::ServicoDoTeste servico(nome);

  EXPECT_EQ(ServiceGetStatus(L"", nome), 0);
  EXPECT_FALSE(ServicoRodando(nome));
  EXPECT_FALSE(ExisteServico(nome));
  EXPECT_FALSE(ExisteServico(L""));
  EXPECT_FALSE(GetServiceHandle(nome).valid());
  EXPECT_TRUE(Tem(log(), L" N\u00E3o foi poss\u00EDvel abrir o servi\u00E7o: s[" + nome + L"]\r\n"));
  EXPECT_EQ(log().find("ExisteServico"), std::string::npos);  // a missing service logs nothing there

  iso_.limpar();
  EXPECT_FALSE(Servico_AUTO_START(nome));
  EXPECT_TRUE(Tem(log(), L" NOT (scService <> 0) [" + texto_1060 + L"] em ChangeServiceType\r\n")) << log();
  EXPECT_FALSE(ChangeServiceType(nome, SERVICE_DEMAND_START));

  iso_.limpar();
  EXPECT_FALSE(Servico_Start_ssAutomatic(nome));
  EXPECT_TRUE(Tem(log(), L" OpenService failed [" + texto_1060 + L"] em Servico_Start_ssAutomatic\r\n"));
  EXPECT_TRUE(Tem(log(), L" result=FALSE em Servico_Start_ssAutomatic\r\n"));

  iso_.limpar();
  EXPECT_EQ(PararServico(nome), L"OK");
  EXPECT_TRUE(Tem(log(), L" Servi\u00E7o [" + nome + L"] n\u00E3o encontrado em PararServico\r\n"));

  iso_.limpar();
  EXPECT_EQ(IniciarServico(nome), NAO_INICIADO);
  EXPECT_TRUE(Tem(log(), L" NOT ServiceHandle <> 0 em IniciarServico\r\n"));
}

// The service stays STOP_PENDING until the test lets it go, in the seventh
// poll (about 3.5 s), and has stopped before that poll's query.
TEST_F(Servicos, ParadaQueTerminaNaSetimaSondagem) {
  teste::ServicoDoTeste servico(L"QUDGS");
  teste::Liberacao parada(L"QUDGS");
  Registrar(L"QUDG.EXE", parada.chave("parada_ate_evento"));
  ASSERT_EQ(IniciarServico(L"QUDGS"), L"OK");
  {
    EmCadaSondagem na_setima([&](int n) {
      if (n != 7) return;
      parada.liberar();
      EXPECT_TRUE(Esperar_Que_Chegue(L"QUDGS", SERVICE_STOPPED));
    });
    EXPECT_EQ(PararServico(L"QUDGS"), L"OK");
  }
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDGS"), SERVICE_STOPPED);
  EXPECT_EQ(servicos_detalhe::Sondagens_Da_Ultima_Espera(), 7);
  EXPECT_EQ(log().find("parado em PararServico"), std::string::npos);
}

// A stop or a start that does not end within the wait (the stand-in stays
// pending until the test lets it go, after the wait): the wait gives up
// after its 20 polls and the service is left pending, which counts as not
// running.
struct EsperaLonga {
  const wchar_t* exe;
  const wchar_t* servico;
  const char* chave;  // the switch that holds it pending
  bool parada;
  const wchar_t* resultado;
  const wchar_t* linha;
  DWORD pendente;
};
void PrintTo(const EsperaLonga& c, std::ostream* os) { *os << (c.parada ? "parada" : "partida"); }
class EsperaQueNaoTerminaATempo : public Servicos, public ::testing::WithParamInterface<EsperaLonga> {};

TEST_P(EsperaQueNaoTerminaATempo, DesisteAposVinteSondagens) {
  const EsperaLonga& c = GetParam();
  teste::ServicoDoTeste servico(c.servico);
  teste::Liberacao fim_da_espera(c.servico);
  Registrar(c.exe, fim_da_espera.chave(c.chave));
  if (c.parada) {
    ASSERT_EQ(IniciarServico(c.servico), L"OK");
  }
  EXPECT_EQ(c.parada ? PararServico(c.servico) : IniciarServico(c.servico), c.resultado);
  EXPECT_EQ(servicos_detalhe::Sondagens_Da_Ultima_Espera(), 20);
  EXPECT_TRUE(Tem(log(), c.linha)) << log();
  EXPECT_EQ(ServiceGetStatus(L"", c.servico), static_cast<int>(c.pendente));
  EXPECT_FALSE(ServicoRodando(c.servico));
}

INSTANTIATE_TEST_SUITE_P(
    Servicos, EsperaQueNaoTerminaATempo,
    ::testing::Values(
        EsperaLonga{L"MFTPS.EXE", L"MFTPSRV", "parada_ate_evento", true, NAO_PARADO.c_str(),
                    L" Servi\u00E7o [MFTPSRV] n\u00E3o foi parado em PararServico\r\n", SERVICE_STOP_PENDING},
        EsperaLonga{L"OVLSRV.EXE", L"seOvlSrv", "partida_ate_evento", false, NAO_INICIADO.c_str(),
                    L" status_do_servico.dwCurrentState!=SERVICE_RUNNING em IniciarServico\r\n",
                    SERVICE_START_PENDING}),
    [](const auto& info) { return std::string(info.param.parada ? "Parada" : "Partida"); });

// A start that stays START_PENDING until the fourth poll (about 2 s).
TEST_F(Servicos, PartidaLentaDentroDaEspera) {
  teste::ServicoDoTeste servico(L"SRVPELM");
  teste::Liberacao partida(L"SRVPELM");
  Registrar(L"PELMSERVER.EXE", partida.chave("partida_ate_evento"));
  {
    EmCadaSondagem na_quarta([&](int n) {
      if (n != 4) return;
      partida.liberar();
      EXPECT_TRUE(Esperar_Que_Chegue(L"SRVPELM", SERVICE_RUNNING));
    });
    EXPECT_EQ(IniciarServico(L"SRVPELM"), L"OK");
  }
  EXPECT_EQ(servicos_detalhe::Sondagens_Da_Ultima_Espera(), 4);
  EXPECT_TRUE(ServicoRodando(L"SRVPELM"));
}

// The one service whose stop also makes sure its program is gone. The
// program here is a second QUDS.EXE that outlives the service.
TEST_F(Servicos, ParadaDoQUDSBEncerraOProgramaQUDS) {
  teste::ServicoDoTeste servico(L"QUDSB");
  Registrar(L"QUDS.EXE");
  teste::PastaDoTeste outra;
  teste::Processo programa(teste::Copiar_Fixture(L"TELLURYVO.EXE", outra(), L"quds.exe"));
  ASSERT_TRUE(programa.rodando());
  ASSERT_EQ(IniciarServico(L"QUDSB"), L"OK");

  // Compared untrimmed: with a blank the service stops, the program stays.
  EXPECT_EQ(PararServico(L"qudsb "), L"OK");
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDSB"), SERVICE_STOPPED);
  EXPECT_TRUE(programa.rodando());
  EXPECT_EQ(log().find("PararProcesso"), std::string::npos);

  ASSERT_EQ(IniciarServico(L"QUDSB"), L"OK");
  iso_.limpar();
  EXPECT_EQ(PararServico(L"qudsb"), L"OK");
  EXPECT_EQ(ServiceGetStatus(L"", L"QUDSB"), SERVICE_STOPPED);
  EXPECT_FALSE(programa.rodando());
  EXPECT_FALSE(Tem_Em_ActiveTasks(L"QUDS.EXE"));
  EXPECT_TRUE(Tem(log(), L" [QUDS.EXE] Terminado em PararProcesso\r\n")) << log();

  // Nothing left to end: the follow-up only looks.
  iso_.limpar();
  EXPECT_EQ(PararServico(L"QUDSB"), PARAR_RECUSADO);
  EXPECT_EQ(log().find("Terminado"), std::string::npos);
}
