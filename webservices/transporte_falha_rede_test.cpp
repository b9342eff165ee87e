// The exchange of a request raising on its own thread after the status came:
// memory runs out for the buffer the answer's body is read into. The program
// replaces the global allocation functions: alone in its binary.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/teste_falha_alocacao.h"
#include "webservices/testes/rede.h"
#include "webservices/transporte.h"

using namespace rede;

namespace {
// Smaller than the body's read buffer, larger than anything the exchange
// allocates before the status: the test shows it by the code it reads.
constexpr std::size_t GRANDE = 64 << 10;

struct Caso {
  const char* rotina;
  bool tratamento_falha;  // the handler's own first allocation fails too
  std::string linha;      // the failure's line
  std::string ausente;    // a line that must not come
};

TEST(TrocaQueFalhaComStatus, OCodigoEhOStatusQueChegou) {
  Globais globais;
  const Caso casos[] = {
      {"Json_Post2", false, " Error on request: [std::bad_alloc] em Json_Post2\r\n", "Erro ponto["},
      {"Json_Post2", true, " **ERRO** Erro ponto[aef] em Json_Post2 E.Message[std::bad_alloc]",
       "Error on request"},
      {"Json_Post2_Timeout", false,
       " **ERRO** Erro de POST ResponseCode=200 em Json_Post2_Timeout E.Message[std::bad_alloc]", "resp_post["},
      {"Json_Post2_Timeout", true,
       " **ERRO** Erro ponto[aef] em Json_Post2_Timeout E.Message[std::bad_alloc]", "Erro de POST"},
  };
  const std::wstring url = Url(L"/bin/exec_monitor_6334");
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.rotina) + (c.tratamento_falha ? ", handler failing" : ""));
    LogIsolado iso;
    const bool timeout = std::string(c.rotina) == "Json_Post2_Timeout";
    int code = 12345;
    std::wstring resposta = L"antes";
    const Efeito_Da_Falha efeito = Chamar_Com_Falha_Em_Outra_Thread(
        [&] { resposta = timeout ? Json_Post2_Timeout(url, L"{}", code, 5000, 5000) : Json_Post2(url, L"{}", code); },
        GRANDE, c.tratamento_falha);
    ASSERT_TRUE(efeito.alocou) << "no large allocation on the exchange's thread";
    EXPECT_EQ(efeito.seguinte_alocou, c.tratamento_falha);
    EXPECT_FALSE(efeito.escapou);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(resposta, L"");
    const std::string log = iso.log();
    EXPECT_NE(log.find(c.linha), std::string::npos) << log;
    EXPECT_EQ(log.find(c.ausente), std::string::npos) << log;
  }
}
}  // namespace
