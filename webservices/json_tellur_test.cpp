/*
 * Checks the envelope writer and the answer readers against exact texts. Each test starts from
 * fixed client globals and an endpoint table whose only filled row feeds exec_evento_v2's id,
 * account and key. LogIsolado captures the log, so the reader tests can tell a value that is
 * simply absent (no log line) from one the reader failed on (an error line).
 */
#include "webservices/json_tellur.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/globais.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
class Json : public ::testing::Test {
protected:
  void SetUp() override {
    NOME_EXE_U = L"INSTALADORTELLURYVO.EXE";
    VERSAO_U = L"20261216083000 quarta 16 dezembro";
    // Every row is cleared, so no values from other tests leak into the envelopes.
    for (Linha_Exec& l : Tabela_Exec) l = Linha_Exec{};
    // The URL, web-service id, account and key that the envelope tests expect to find in the
    // request.
    Tabela_Exec[13] = {L"https://h:443/bin/exec_evento_v2", L"wyvo_gerenciamento_v2", L"tellur_yvo_v2",
                       L"juw5h311c4k22rfp"};
  }
  // Both readers log under the "Conteudo_Json_" prefix, so this one check covers them.
  bool logou_erro() const { return iso_.log().find("**ERRO** Erro em Conteudo_Json_") != std::string::npos; }
  LogIsolado iso_;
};
}  // namespace

TEST_F(Json, SjEscapaCadaValorComoTextoJson) {
  const std::pair<std::wstring, std::wstring> casos[] = {
      {L"a\\b", L"a\\\\b"},
      {L"\\inicio e fim\\", L"\\\\inicio e fim\\\\"},
      {L"dois\\\\seguidos", L"dois\\\\\\\\seguidos"},
      {L"sem barra", L"sem barra"},
      {L"", L""},
      {L"aspas \"x\"", L"aspas \\\"x\\\""},
      {L"linha\r\nnova\tTAB", L"linha\\r\\nnova\\tTAB"},
      {std::wstring(L"nul\0um\x01\x1f", 8), L"nul\\u0000um\\u0001\\u001f"},
      {L"a\u00E7\u00E3o", L"a\u00E7\u00E3o"},
  };
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(sj(entrada), saida) << Para_std_string_UTF8(entrada);
}

TEST_F(Json, EnvelopeTemOLayoutExato) {
  EXPECT_EQ(Versao_Client_Tellur_Json(),
            L"\"nome_client\": \"INSTALADORTELLURYVO.EXE\", \"versao_client\": \"20261216083000\", ");
  VERSAO_U = L"2026";
  EXPECT_EQ(Versao_Client_Tellur_Json(), L"\"nome_client\": \"INSTALADORTELLURYVO.EXE\", \"versao_client\": \"2026\", ");
  EXPECT_EQ(Requisicao_Json(L"exec_evento_v2", {{L"usuario", L"ana"}, {L"evento_micro", L"in\u00EDcio"}}),
            L"{\"id_webservices\": \"wyvo_gerenciamento_v2\", \"dados\": { \"nome_client\": "
            L"\"INSTALADORTELLURYVO.EXE\", \"versao_client\": \"2026\", \"user\": \"tellur_yvo_v2\", "
            L"\"key\": \"juw5h311c4k22rfp\", \"usuario\": \"ana\", \"evento_micro\": \"in\u00EDcio\" } } ");
  // The overload with an explicit key, as the install request uses for its logged copy.
  const std::wstring copia = Requisicao_Json(L"exec_evento_v2", L"", {});
  const std::wstring fim = L", \"key\": \"\" } } ";
  EXPECT_EQ(copia.substr(copia.size() - fim.size()), fim) << "the logged copy carries an empty key";
}

TEST_F(Json, ValoresHostisNaoMudamOsMembros) {
  // A name that tries to close its own value and open a second "key" member.
  const std::wstring nome = L"ana\", \"key\": \"roubada";
  const std::wstring senha = L"QUJD\r\nREVG\\x";
  const std::string texto = Para_std_string_UTF8(Trim(Requisicao_Json(L"exec_evento_v2", {{L"usuario", nome}, {L"senha", senha}})));
  // Parsing with a separate JSON library proves that each value stayed inside its own member and
  // the table's key was not overridden.
  const nlohmann::json j = nlohmann::json::parse(texto);
  EXPECT_EQ(j["dados"]["usuario"], Para_std_string_UTF8(nome));
  EXPECT_EQ(j["dados"]["senha"], Para_std_string_UTF8(senha));
  EXPECT_EQ(j["dados"]["key"], "juw5h311c4k22rfp");
  // The line break and the backslash arrive escaped in the text itself, not only after parsing.
  EXPECT_NE(texto.find("QUJD\\r\\nREVG\\\\x"), std::string::npos);
}

TEST_F(Json, EhJson) {
  EXPECT_TRUE(Eh_Json(L"{}"));
  EXPECT_TRUE(Eh_Json(L" \r\n\t{\"a\":1}"));
  EXPECT_FALSE(Eh_Json(L""));
  EXPECT_FALSE(Eh_Json(L"OK"));
  // An array is not accepted, even one that holds an object.
  EXPECT_FALSE(Eh_Json(L"[{}]"));
}

TEST_F(Json, TokenFicaForaDoLog) {
  const std::pair<std::wstring, std::wstring> casos[] = {
      {L"{\"dados\":{\"token\":\"S3\\\"C\",\"a\":1}}", L"{\"dados\":{\"token\":\"\",\"a\":1}}"},
      {L"{\"TOKEN\" : 123, \"b\":\"token\"}", L"{\"TOKEN\" : , \"b\":\"token\"}"},
      // the readers resolve a name's escapes: so does the log's copy
      {L"{\"dados\":{\"tok\\u0065n\":\"S3C\"}}", L"{\"dados\":{\"tok\\u0065n\":\"\"}}"},
      {L"{\"t\":\"token\",\"token\":\"S3C\",\"token\":\"S3D\"}", L"{\"t\":\"token\",\"token\":\"\",\"token\":\"\"}"},
      {L"{\"token\":\"sem fim", L"{\"token\":\""},
      {L"OK", L"OK"},
  };
  for (const auto& [resposta, esperado] : casos) EXPECT_EQ(Sem_Valor_Do_Membro(resposta, L"token"), esperado);
}

TEST_F(Json, LeitorDeTexto) {
  struct Caso {
    const wchar_t* resposta;
    const wchar_t* objeto;
    const wchar_t* campo;
    const wchar_t* esperado;
    // True when the case must leave an error line in the log.
    bool erro;
  };
  const Caso casos[] = {
      {L"{\"id_webservices\":\"x\",\"dados\":{\"status_solicitacao\":\"ok\"}}", L"dados", L"status_solicitacao", L"ok", false},
      {L"{\"dados\":{\"status_solicitacao\":12}}", L"dados", L"status_solicitacao", L"12", false},
      {L"{\"dados\":{\"v\":1.50,\"b\":true,\"f\":false}}", L"dados", L"v", L"1.50", false},
      {L"{\"dados\":{\"v\":1.50,\"b\":true,\"f\":false}}", L"dados", L"b", L"true", false},
      {L"{\"dados\":{\"outro\":\"x\"}}", L"dados", L"status_solicitacao", L"", false},
      {L"{\"outro\":{\"a\":\"x\"}}", L"dados", L"a", L"", false},
      {L"  {\"dados\":{\"a\":\"x\"}}", L" DADOS ", L"A", L"x", false},
      {L"{\"dados\":{\"a\":\"primeiro\",\"a\":\"segundo\"}}", L"dados", L"a", L"primeiro", false},
      {L"{\"dados\":{\"a\":\"um\"},\"dados\":{\"a\":\"dois\"}}", L"dados", L"a", L"um", false},
      {L"{\"dados\":{\"a\":\"a\u00E7\u00E3o\",\"b\":\"\\u00e7\\\"\\/\"}}", L"dados", L"a", L"a??o", false},
      {L"{\"dados\":{\"a\":\"a\u00E7\u00E3o\",\"b\":\"\\u00e7\\\"\\/\"}}", L"dados", L"b", L"\u00E7\"/", false},
      {L"{\"dados\":{\"n\":null}}", L"dados", L"n", L"", false},
      {L"OK", L"dados", L"a", L"", false},
      {L"<html>{\"dados\":{\"a\":\"x\"}}", L"dados", L"a", L"", false},
      {L"{\"Dados\":{\"a\":\"x\"}}", L"dados", L"a", L"", true},
      {L"{\"dados\":{\"STATUS_SOLICITACAO\":\"OK\"}}", L"dados", L"status_solicitacao", L"", true},
      {L"{\" dados\":{\"a\":\"x\"}}", L"dados", L"a", L"", true},
      {L"{\"dados\":\"texto\"}", L"dados", L"a", L"", true},
      {L"{\"dados\":{\"a\":\"x\"}", L"dados", L"a", L"", true},
      {L"{\"dados\":{\"a\":\"x\"}} lixo", L"dados", L"a", L"", true},
  };
  for (const Caso& c : casos) {
    // The log is cleared for each case, so an error line can only come from that case.
    iso_.limpar();
    EXPECT_EQ(Conteudo_Json_String2(c.resposta, c.objeto, c.campo), c.esperado) << Para_std_string_UTF8(c.resposta);
    EXPECT_EQ(logou_erro(), c.erro) << Para_std_string_UTF8(c.resposta);
  }
}

TEST_F(Json, LeitorDeInteiro) {
  const std::tuple<const wchar_t*, int, bool> casos[] = {
      {L"{\"dados\":{\"tamanho\":\"1234\"}}", 1234, false},
      {L"{\"dados\":{\"tamanho\":1234}}", 1234, false},
      {L"{\"dados\":{\"tamanho\":\"-5\"}}", -5, false},
      {L"{\"dados\":{\"tamanho\":\"2147483647\"}}", 2147483647, false},
      {L"{\"dados\":{\"outro\":1}}", 0, false},
      {L"{\"dados\":{\"tamanho\":\"12a\"}}", 0, true},
      {L"{\"dados\":{\"tamanho\":\"$1A\"}}", 0, true},
      {L"{\"dados\":{\"tamanho\":2147483648}}", 0, true},
      {L"{\"dados\":{\"tamanho\":\"\"}}", 0, true},
      {L"{\"dados\":{\"tamanho\":1.5}}", 0, true},
  };
  for (const auto& [resposta, esperado, erro] : casos) {
    iso_.limpar();
    EXPECT_EQ(Conteudo_Json_Integer(resposta, L"dados", L"tamanho"), esperado) << Para_std_string_UTF8(resposta);
    EXPECT_EQ(logou_erro(), erro) << Para_std_string_UTF8(resposta);
  }
}

TEST_F(Json, ValoresLongosFicamNaRespostaAteSeremLidos) {
  std::string longo;
  // 40000 repetitions of a five-byte piece with an escaped slash, 200000 bytes, which read back as
  // 160000 bytes of "AB/+".
  for (int i = 0; i < 40000; ++i) longo += "AB\\/+";
  std::string esperado;
  for (int i = 0; i < 40000; ++i) esperado += "AB/+";
  const std::string resposta = "{\"id_webservices\":\"w\",\"dados\":{\"status_solicitacao\":\"OK\",\"arquivo\":\"" +
                               longo + "\",\"checksum\":\"ab\",\"tamanho\":7}}";
  // One parse serves four reads of different members of the same answer.
  Resposta_Lida r{std::string(resposta), true};
  EXPECT_EQ(r.Texto(L"dados", L"status_solicitacao"), L"OK");
  EXPECT_EQ(r.Inteiro(L"dados", L"tamanho"), 7);
  EXPECT_EQ(r.Texto(L"dados", L"checksum"), L"ab");
  EXPECT_EQ(Para_std_string_UTF8(r.Texto(L"dados", L"arquivo")), esperado);
  EXPECT_EQ(Conteudo_Json_String2(Texto_De_UTF8(resposta), L"dados", L"arquivo").size(), esperado.size());
  // Taking the value returns its UTF-8 text, and the next line shows that the answer then reads as
  // empty.
  EXPECT_EQ(r.Tomar_Texto(L"dados", L"arquivo"), esperado);
  EXPECT_EQ(r.Texto(L"dados", L"status_solicitacao"), L"") << "the answer was handed over";

  // An invalid escape ("\q") after 70000 characters gives an empty value and an error line instead
  // of a partial text.
  Resposta_Lida ruim{"{\"dados\":{\"arquivo\":\"" + std::string(70000, 'A') + "\\q\"}}", true};
  EXPECT_EQ(ruim.Tomar_Texto(L"dados", L"arquivo"), "");
  EXPECT_TRUE(logou_erro());
}
