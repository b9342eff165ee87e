/*
 * Tests the pre-installation checks against the test network. Before each test the fixture
 * connects to the server and then clears the log, so only the check's own lines remain. Modos_Http
 * switches the plain-HTTP side through its _controle endpoint, and TearDown resets those switches.
 * Monitor_Com repoints Tabela_Exec[22] at the monitor with given modes and port, which is the
 * entry these tests expect Com_Acesso_ao_Servidor_U to use.
 */
#include "webservices/verificacoes.h"

#include <gtest/gtest.h>

#include <regex>

#include "webservices/tabela_exec.h"
#include "webservices/testes/rede.h"
#include "webservices/transporte.h"

using namespace rede;

namespace {
class Verificacoes : public Teste {
protected:
  void SetUp() override {
    Teste::SetUp();
    // A failed connection stops the test here, before any check runs.
    ASSERT_TRUE(Conecta_no_TELLURYVO_u1(SERVIDOR));
    iso_.limpar();
  }
  void TearDown() override {
    // The switches are cleared before the base teardown so none carries over into the next test.
    Modos_Http(L"");
    Teste::TearDown();
  }
  // Switches of the plain HTTP side, which the connectivity check reaches.
  static void Modos_Http(const std::wstring& modos) {
    // The control endpoint must answer 200, or the switch is treated as not applied.
    ASSERT_EQ(HttpPost(L"http://conectividade.example/_controle?modos=" + modos, 3000, 3000), 200);
  }
  void Monitor_Com(const std::wstring& modos, int porta = 443) {
    Tabela_Exec[22].url = Url(L"/bin/exec_monitor_6334", modos, porta);
  }
};
}  // namespace

TEST_F(Verificacoes, InternetSoCom204) {
  EXPECT_TRUE(Conectado_Internet_f());
  EXPECT_TRUE(no_log("ResponseCode=204 em Conectado_Internet_f"));
  // The duration must be under a minute and formatted as hh:nn:ss.zzz.
  EXPECT_TRUE(std::regex_search(iso_.log(), std::regex(R"(FINAL result=TRUE \[00:00:\d\d\.\d{3}\] em Conectado_Internet_f)")));
  struct Caso {
    const wchar_t* modos;
    const char* linha;
  };
  for (const Caso& c : {Caso{L"sem_204", "ResponseCode=200 em Conectado_Internet_f"},
                        Caso{L"sem_rede", "ResponseCode=-1 em Conectado_Internet_f"}}) {
    Modos_Http(c.modos);
    iso_.limpar();
    EXPECT_FALSE(Conectado_Internet_f()) << U8(c.modos);
    EXPECT_TRUE(no_log(c.linha)) << iso_.log();
    EXPECT_TRUE(no_log("FINAL result=FALSE [")) << U8(c.modos);
    // The connectivity failure must not be logged as a POST error.
    EXPECT_FALSE(no_log("ERRO de POST")) << "a failed connectivity check is not logged as an error";
  }
}

TEST_F(Verificacoes, MonitorDoServidor) {
  struct Caso {
    const wchar_t* modos;
    int porta;
    bool esperado;
    const char* linha;
  };
  // A lowercase "ok" passes, while a trailing space, HTML, a 503, an expired certificate or port 9
  // all fail.
  const Caso casos[] = {
      {L"", 443, true, "resp[OK] em Com_Acesso_ao_Servidor_U"},
      {L"monitor_minusculo", 443, true, "resp[ok] em Com_Acesso_ao_Servidor_U"},
      {L"monitor_espaco", 443, false, "resp[OK ] em Com_Acesso_ao_Servidor_U"},
      {L"nao_envelope", 443, false, "resp[<html>"},
      {L"monitor_parado", 443, false, "ResponseCode=503 em Com_Acesso_ao_Servidor_U"},
      {L"", PORTA_EXPIRADO, false, "ResponseCode=-1 em Com_Acesso_ao_Servidor_U"},
      {L"", 9, false, "ResponseCode=-1 em Com_Acesso_ao_Servidor_U"},
  };
  for (const Caso& c : casos) {
    Monitor_Com(c.modos, c.porta);
    iso_.limpar();
    // The padded host argument doesn't change the outcome, since the URL comes from the table.
    EXPECT_EQ(Com_Acesso_ao_Servidor_U(L"  " + SERVIDOR + L" "), c.esperado) << U8(c.modos) << c.porta;
    EXPECT_TRUE(no_log(c.linha)) << c.linha << "\n" << iso_.log();
    EXPECT_TRUE(no_log("FINAL Com_Acesso_ao_Servidor_U"));
  }
  // Clearing every entry makes the monitor exec unavailable, so the check fails without a request.
  for (Linha_Exec& l : Tabela_Exec) l = Linha_Exec{};
  iso_.limpar();
  EXPECT_FALSE(Com_Acesso_ao_Servidor_U(SERVIDOR));
  EXPECT_TRUE(no_log("exec_monitor_6334 n\xC3\xA3o dispon\xC3\xADvel em Com_Acesso_ao_Servidor_U"));
}

TEST_F(Verificacoes, MonitorNoModoDoCliente) {
  // In client mode, connecting to the client server must also let the monitor answer.
  EH_KO_U = true;
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_KOLOGIN_U));
  EXPECT_TRUE(Com_Acesso_ao_Servidor_U(configuracao::SERVIDOR_KOLOGIN_U));
}

TEST_F(Verificacoes, EnviarLogsSoEscreve) {
  Enviar_Logs_TellurYvo();
  const std::string igual(33, '=');
  // Expects the 33-character rule of equals signs, followed by CRLF.
  EXPECT_TRUE(no_log(igual + "\r\n"));
  EXPECT_TRUE(no_log(" DESENVOLVER  Enviar_Logs_TellurYvo\r\n"));
}
