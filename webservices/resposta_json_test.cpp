// Answers come from outside: hostile and broken ones must give a clean
// failure, never a crash (run natively under the sanitizers too).
#include "webservices/resposta_json.h"

#include <gtest/gtest.h>

#include <string>

using namespace resposta_json;

namespace {
// The text of dados.campo, or "<erro>" / "<nada>".
std::string Ler(std::string resposta, const std::string& campo = "a") {
  // The Documento is built outside the try, so each broken answer in these cases has to surface as
  // Erro_Json from Valor or Texto; an exception from the constructor would escape Ler and fail the
  // test instead of giving "<erro>".
  Documento d(std::move(resposta));
  try {
    const No* v = d.Valor("dados", campo);
    // Null means no name matched, and Texto gives "" for objects and arrays, so "<nada>" and ""
    // tell a missing member from a present value that is not a scalar.
    return v == nullptr ? "<nada>" : d.Texto(*v);
  } catch (const Erro_Json&) {
    return "<erro>";
  }
}
}  // namespace

TEST(RespostaJson, EntradasRuinsFalhamLimpas) {
  const std::string longo(70000, 'Q');
  const std::pair<std::string, std::string> casos[] = {
      {"", "<erro>"},
      {"{", "<erro>"},
      {"{\"dados\":{\"a\":\"sem fim", "<erro>"},
      {"{\"dados\":{\"a\":\"" + longo, "<erro>"},
      {"{\"dados\":{\"a\":\"" + longo + "\\", "<erro>"},
      {"{\"dados\":{\"a\":\"" + longo + "\\u12\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"" + longo + "\\ud800\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"" + longo + "\x01\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"x\\u00\"}}", "<erro>"},
      // a broken long value spoils the whole answer, not only its own member
      {"{\"dados\":{\"a\":\"OK\",\"b\":\"" + longo + "\x01\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"OK\",\"b\":\"" + longo + "\\q\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"OK\",\"b\":\"" + longo + "\r\n" + longo + "\"}}", "<erro>"},
      {"{\"dados\":{\"a\":\"\xF0\x9F\x98\x80\xC3\"}}", "???"},
      {"{\"dados\":{\"a\":\"\xE2\x82\"}}", "??"},
      {"{\"dados\":{\"a\":\"\\ud83d\\ude00\"}}", "\xF0\x9F\x98\x80"},
      {"{\"dados\":[1,2]}", "<erro>"},
      {"[{\"dados\":{\"a\":1}}]", "<erro>"},
      {"{\"dados\":{\"a\":{\"b\":1}}}", ""},
      {"{\"dados\":{\"a\":-0.5e3}}", "-0.5e3"},
      {"{\"dados\":{\"a\":18446744073709551615}}", "18446744073709551615"},
      {"{\"dados\":{\"a\":123456789012345678901234567890}}", "123456789012345678901234567890"},
      {"{\"dados\":{\"b\":\"" + longo + "\",\"a\":\"depois\"}}", "depois"},
      {"{\"dados\":{\"" + longo + "\":1,\"a\":\"chave longa\"}}", "chave longa"},
  };
  // Only the first 60 characters name a failing case, so the 70000-character values are not
  // dumped.
  for (const auto& [resposta, esperado] : casos)
    EXPECT_EQ(Ler(resposta), esperado) << resposta.substr(0, 60);
}

TEST(RespostaJson, AninhamentoProfundoERepetido) {
  std::string fundo = "{\"dados\":{\"a\":";
  for (int i = 0; i < 100000; ++i) fundo += '[';
  // 100000 unclosed brackets must fail as a plain error, not through exhausted recursion, while
  // 200 balanced levels below are accepted and read as "" because the value is an array.
  EXPECT_EQ(Ler(fundo), "<erro>");
  std::string raso = "{\"dados\":{\"a\":";
  for (int i = 0; i < 200; ++i) raso += '[';
  raso += "1";
  for (int i = 0; i < 200; ++i) raso += ']';
  EXPECT_EQ(Ler(raso + "}}"), "");
  std::string muitos = "{\"dados\":{";
  for (int i = 0; i < 20000; ++i) muitos += "\"a\":" + std::to_string(i) + ",";
  // Ler looks up "a", and the result "0" is the value of the first of the 20000 repeated "a"
  // members, not the last (19999), so lookup takes the first match in written order.
  EXPECT_EQ(Ler(muitos + "\"b\":0}}"), "0");
}

TEST(RespostaJson, ValorLongoTomadoNoLugar) {
  std::string arquivo;
  // Each "ab\/" is four bytes in the answer but three once resolved, so the 30000 repeats make
  // 120000 bytes that read as 90000.
  for (int i = 0; i < 30000; ++i) arquivo += "ab\\/";
  Documento d("{\"dados\":{\"status\":\"OK\",\"arquivo\":\"" + arquivo + "\"}}");
  ASSERT_TRUE(d.valido());
  const No* v = d.Valor("dados", "arquivo");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(d.Texto(*v).size(), 90000u);
  // Texto above resolves the value without consuming the answer; Tomar takes it out, so afterwards
  // valido is false and any further Valor throws.
  const std::string tomado = d.Tomar(*v);
  EXPECT_EQ(tomado.size(), 90000u);
  EXPECT_EQ(tomado.substr(0, 6), "ab/ab/");
  EXPECT_FALSE(d.valido());
  EXPECT_THROW(d.Valor("dados", "status"), Erro_Json);
}

TEST(RespostaJson, NomesNormais) {
  // Only ASCII capitals are lowered and only blanks and control characters are trimmed, so the two
  // UTF-8 bytes of "Ç" pass unchanged and an empty name stays empty.
  EXPECT_EQ(Nome_Normal(" \tDaDos\r\n"), "dados");
  EXPECT_EQ(Nome_Normal("\xC3\x87"), "\xC3\x87");
  EXPECT_EQ(Nome_Normal(""), "");
}
