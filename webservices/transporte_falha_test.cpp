// The exchange of a request raising on its own thread: the first allocation
// there fails, before any connection. The program replaces the global
// allocation functions: alone in its binary.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "foundation/teste_falha_alocacao.h"
#include "foundation/teste_log.h"
#include "webservices/transporte.h"

namespace {
// Long enough that its copy on the exchange's thread is an allocation.
const std::wstring URL = L"http://127.0.0.1:9/bin/exec_servidor_ativo_v2";

struct Caso {
  const char* rotina;
  std::function<std::wstring(int&)> chamar;
  std::string linha;    // the failure's line
  std::string ausente;  // a line that must not come
};

// Each case with the exchange's first allocation failing and, with
// tambem_o_tratamento, the handler's next one too: -1, no answer, its line.
void Conferir(std::initializer_list<Caso> casos, bool tambem_o_tratamento) {
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rotina);
    LogIsolado iso;
    int code = 12345;
    std::wstring resposta = L"antes";
    const Efeito_Da_Falha efeito =
        Chamar_Com_Falha_Em_Outra_Thread([&] { resposta = c.chamar(code); }, 0, tambem_o_tratamento);
    ASSERT_TRUE(efeito.alocou) << "the exchange's thread allocated nothing";
    if (tambem_o_tratamento) {
      ASSERT_TRUE(efeito.seguinte_alocou) << "nothing allocated after the exchange failed";
    }
    EXPECT_FALSE(efeito.escapou);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(resposta, L"");
    const std::string log = iso.log();
    EXPECT_NE(log.find(c.linha), std::string::npos) << log;
    EXPECT_EQ(log.find(c.ausente), std::string::npos) << log;
  }
}

TEST(TrocaQueFalha, SemStatusOCodigoEhMenosUm) {
  Conferir({{"Json_Post2", [](int& code) { return Json_Post2(URL, L"{}", code); },
             " Error on request: [std::bad_alloc] em Json_Post2\r\n", "Erro ponto["},
            {"Json_Post2_Timeout", [](int& code) { return Json_Post2_Timeout(URL, L"{}", code, 5000, 5000); },
             " **ERRO** Erro de POST ResponseCode=-1 em Json_Post2_Timeout E.Message[std::bad_alloc]", "Erro ponto["}},
           false);
}

// The handler of that failure failing in turn still leaves -1, not the 0 of
// before the request; the set-up's handler writes the line.
TEST(TrocaQueFalha, FalhaNoTratamentoSemStatusOCodigoEhMenosUm) {
  Conferir({{"Json_Post2", [](int& code) { return Json_Post2(URL, L"{}", code); },
             " **ERRO** Erro ponto[aef] em Json_Post2 E.Message[std::bad_alloc]", "Error on request"},
            {"Json_Post2_Timeout", [](int& code) { return Json_Post2_Timeout(URL, L"{}", code, 5000, 5000); },
             " **ERRO** Erro ponto[aef] em Json_Post2_Timeout E.Message[std::bad_alloc]", "Erro de POST"}},
           true);
}
}  // namespace
