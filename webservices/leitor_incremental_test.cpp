// The incremental reader must read every answer, valid or hostile, exactly
// as the whole-answer reading does, wherever the pieces are cut; and the one
// value it does not keep must reach its destination whole.
#include "webservices/leitor_incremental.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace resposta_json;

namespace {
// Records what reaches the destination. Each Dados call checks that the value was opened once and
// not yet closed, so a piece sent outside Abrir/Fechar fails the test at the call that sent it.
struct Coletor : Destino_Texto {
  std::string texto;
  int aberturas = 0, fechamentos = 0;
  size_t pedacos = 0;
  void Abrir() override { ++aberturas; }
  void Dados(const char* p, size_t n) override {
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(fechamentos, 0);
    texto.append(p, n);
    ++pedacos;
  }
  void Fechar() override { ++fechamentos; }
};

// The members of "dados" compared on every run. Only "arquivo" is diverted and the rest are read
// whole, so a diversion that leaks into a neighbouring member shows up as a mismatch.
const char* const CAMPOS[] = {"a", "b", "arquivo", "status_solicitacao", "tamanho"};

// Prefixing "=" keeps any real value, even one written "<nada>", from ever matching one of Ler's
// markers.
std::string Igual(const std::string& texto) {
  std::string r(1, '=');
  r.append(texto);
  return r;
}

// dados.campo as the readers see it: "<erro>", "<nada>", "<desviado>" or
// "=" and the text.
std::string Ler(const Documento& d, const std::string& campo) {
  // Valor throws Erro_Json for an invalid answer, a root that is not an object, a "dados" that is
  // not an object, or a member that matches only without regard to case. All of these become
  // "<erro>", so the two readings are compared on failures too.
  try {
    const No* v = d.Valor("dados", campo);
    if (v == nullptr) return "<nada>";
    // Checked before Texto because a diverted node keeps no text; its value is compared through
    // the Coletor instead.
    if (v->desviado) return "<desviado>";
    return Igual(d.Texto(*v));
  } catch (const Erro_Json&) {
    return "<erro>";
  }
}

// Reads `resposta` in pieces of `bloco` bytes and checks it against the
// whole-answer reading.
void Comparar(const std::string& resposta, const Documento& inteiro, size_t bloco, bool com_destino) {
  Coletor c;
  // Always diverts dados.arquivo. With com_destino false the destination is null and the reader
  // keeps everything, so the same answer must give a plain "=" value.
  Leitor_Incremental leitor("dados", "arquivo", com_destino ? &c : nullptr);
  // The last piece is shorter: a 10-byte answer in blocks of 4 goes as 4, 4 and 2 bytes.
  for (size_t i = 0; i < resposta.size(); i += bloco)
    leitor.Alimentar(resposta.data() + i, std::min(bloco, resposta.size() - i));
  const Documento d = leitor.Terminar();
  // Only the first 60 bytes label a failure, since some answers exceed 140000 bytes.
  const std::string onde = resposta.substr(0, 60) + " in pieces of " + std::to_string(bloco);
  ASSERT_EQ(d.valido(), inteiro.valido()) << onde;
  for (const char* campo : CAMPOS) {
    const std::string esperado = Ler(inteiro, campo), lido = Ler(d, campo);
    // A diverted value must equal what Documento read from the whole answer, and the destination
    // must have been closed exactly once.
    if (lido == "<desviado>") {
      ASSERT_TRUE(com_destino) << onde;
      ASSERT_EQ(Igual(c.texto), esperado) << campo << ": " << onde;
      ASSERT_EQ(c.fechamentos, 1) << onde;
    } else {
      ASSERT_EQ(lido, esperado) << campo << ": " << onde;
    }
  }
  // An invalid answer may already have sent part of the value before the error was seen, so stray
  // output is checked only on valid answers.
  if (!d.valido()) return;
  // Nothing else went to the destination, and what went, went once.
  if (Ler(d, "arquivo") != "<desviado>") {
    EXPECT_EQ(c.aberturas, 0) << onde;
    EXPECT_EQ(c.pedacos, 0u) << onde;
  }
}

// Every size up to the whole answer; for long answers every size up to 64
// and a few around the reader's own piece sizes.
void Comparar_Em_Todos_Os_Blocos(const std::string& resposta) {
  std::vector<size_t> blocos;
  // Answers over 1000 bytes use block sizes 1 to 64 only. Shorter ones use every size up to one
  // past their length.
  const size_t ate = resposta.size() > 1000 ? 64 : resposta.size() + 1;
  for (size_t b = 1; b <= ate; ++b) blocos.push_back(b);
  if (resposta.size() > 1000)
    for (size_t b : {255u, 4095u, 4096u, 4097u, 65535u, 65536u, 65537u}) blocos.push_back(b);
  blocos.push_back(resposta.size() + 1);
  // Built once per answer and reused for every block size, with and without a destination.
  const Documento inteiro{std::string(resposta)};
  for (size_t bloco : blocos) {
    Comparar(resposta, inteiro, bloco, true);
    Comparar(resposta, inteiro, bloco, false);
    // Stops at the first fatal failure, so one broken case is not reported again for every block
    // size.
    if (testing::Test::HasFatalFailure()) return;
  }
}

// The server's answer shape: an id member, then the "dados" object holding the given members.
std::string Resposta(const std::string& dados) { return "{\"id_webservices\":\"x\",\"dados\":{" + dados + "}}"; }
}  // namespace

TEST(LeitorIncremental, IgualALeituraInteiraEmBlocosDeTodoTamanho) {
  // 70000 is above LIMITE_TEXTO_LONGO (65536), so the whole reading keeps these strings cut in
  // place and resolves them only when asked.
  const std::string longo(70000, 'Q');
  // What ends a run of plain characters, at every offset of an 8-byte word.
  std::string especiais, controle;
  // Round k puts k plain bytes before each escape, two-byte sequence, DEL and 0xFF byte. Over k =
  // 0..19 each of these lands at every offset modulo 8. In the control string, 0x1F comes once,
  // after 0+1+…+13 = 91 'E's.
  for (size_t k = 0; k < 20; ++k) {
    especiais += std::string(k, 'A') + "\\\"" + std::string(k, 'B') + "\\\\" + std::string(k, 'C') + "\xC3\xA9" +
                 std::string(k, 'D') + "\x7F" + std::string(k, '!') + "\xFF";
    controle += std::string(k, 'E') + (k == 13 ? "\x1F" : "");
  }
  const std::string casos[] = {
      // what the server sends, in either order, with escapes and line breaks
      Resposta("\"status_solicitacao\":\"OK\",\"tamanho\":3,\"checksum\":\"ab\",\"arquivo\":\"Zm9v\""),
      Resposta("\"arquivo\":\"Zm9v\\r\\nYmFy\\/\\u002b\",\"status_solicitacao\":\"OK\",\"tamanho\":\"6\""),
      " \r\n\t" + Resposta("\"arquivo\" : \"\" , \"status_solicitacao\" : \"ok\" ") + " \n",
      Resposta("\"a\":\"" + longo + "\",\"arquivo\":\"" + longo + "\\n" + longo + "\",\"b\":1"),
      Resposta("\"a\":\"" + especiais + "\",\"arquivo\":\"" + especiais + "\""),
      Resposta("\"arquivo\":\"" + controle + "\""),
      // repeated, misnamed, misplaced and non-string members
      Resposta("\"arquivo\":\"um\",\"arquivo\":\"dois\""),
      Resposta("\"ARQUIVO\":\"um\",\"arquivo\":\"dois\""),
      Resposta("\"Arquivo\":\"so em outra caixa\""),
      Resposta("\"arquivo\":123,\"arquivo\":\"depois\""),
      Resposta("\"arquivo\":{\"arquivo\":\"dentro\"},\"a\":[\"arquivo\",{\"arquivo\":\"x\"}]"),
      Resposta("\"arquivo\":null,\"b\":true,\"a\":false"),
      "{\"dados\":5,\"dados\":{\"arquivo\":\"segundo\"}}",
      "{\"Dados\":{\"arquivo\":\"caixa\"},\"dados\":{\"arquivo\":\"exato\"}}",
      "{\"Dados\":{\"arquivo\":\"caixa\"}}",
      "{\"dados\":{\"arquivo\":\"primeiro\"},\"dados\":{\"arquivo\":\"segundo\"}}",
      "{\"x\":{\"dados\":{\"arquivo\":\"fundo\"}},\"dados\":{\"a\":1}}",
      "{\"d\\u0061dos\":{\"arqu\\u0069vo\":\"com escapes no nome\"}}",
      "[{\"dados\":{\"arquivo\":\"lista\"}}]",
      "\"dados\"",
      "12",
      // numbers as the whole-answer reading gives them, and refuses them
      Resposta("\"a\":-0,\"b\":-0.0e-0"),
      Resposta("\"a\":18446744073709551615,\"b\":18446744073709551616"),
      Resposta("\"a\":-9223372036854775808,\"b\":-9223372036854775809"),
      Resposta("\"a\":123456789012345678901234567890,\"b\":1E400"),
      Resposta("\"a\":1e-400,\"b\":0.5"),
      Resposta("\"a\":01"),
      Resposta("\"a\":1."),
      Resposta("\"a\":.5"),
      Resposta("\"a\":1e"),
      Resposta("\"a\":+1"),
      Resposta("\"a\":-"),
      Resposta("\"a\":1-2"),
      Resposta("\"a\":tru"),
      Resposta("\"a\":truex"),
      Resposta("\"a\":nul,\"b\":1"),
      // strings: escapes, surrogates, control characters, what is not ASCII
      Resposta("\"a\":\"\\ud83d\\ude00\",\"arquivo\":\"\\ud83d\\ude00\""),
      Resposta("\"arquivo\":\"\\ud83d\""),
      Resposta("\"arquivo\":\"\\ud83dx\""),
      Resposta("\"arquivo\":\"\\ud83d\\u0041\""),
      Resposta("\"arquivo\":\"\\ude00\""),
      Resposta("\"arquivo\":\"\\u12\""),
      Resposta("\"arquivo\":\"\\u12g4\""),
      Resposta("\"arquivo\":\"\\q\""),
      Resposta("\"arquivo\":\"\\u0000\""),
      Resposta("\"arquivo\":\"a\x01" "b\""),
      Resposta("\"arquivo\":\"\x7F\""),
      Resposta("\"a\":\"\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xC3\",\"arquivo\":\"Zm\xC3\xA9" "9v\""),
      Resposta("\"a\":\"\x80\xBF\xC0\xC1\xF5\xFF\xE0\x80\x80\xF4\x8F\"") + "\xE2\x82",
      Resposta("\"a\":\"x\"") + "\xC3",
      "\xEF\xBB\xBF" + Resposta("\"a\":1"),
      Resposta("\"a\xC3\xA9\":1,\"a\":2"),
      // broken structure, cut anywhere, trailing text
      "",
      "   ",
      "{",
      "{}",
      "{\"dados\":{}}",
      "{\"dados\":{\"arquivo\":\"sem fim",
      "{\"dados\":{\"arquivo\":\"" + longo,
      "{\"dados\":{\"arquivo\":\"" + longo + "\"",
      "{\"dados\":{\"arquivo\":\"" + longo + "\\",
      "{\"dados\":{\"arquivo\":\"Zm9v\"}",
      "{\"dados\":{\"arquivo\":\"Zm9v\"}}}",
      "{\"dados\":{\"arquivo\":\"Zm9v\"}} x",
      "{\"dados\":{\"arquivo\":\"Zm9v\"}}{}",
      "{\"dados\":{\"arquivo\":\"Zm9v\",}}",
      "{\"dados\":{\"arquivo\" \"Zm9v\"}}",
      "{\"dados\":{\"arquivo\":\"Zm9v\" \"a\":1}}",
      "{\"dados\":{,\"arquivo\":\"Zm9v\"}}",
      "{\"dados\":{\"arquivo\":\"Zm9v\"]}",
      "{\"dados\":[1,2,]}",
      "{\"dados\":[1 2]}",
      "{\"dados\":{\"a\":[]},\"b\":[[],{}]}",
      "{dados:{}}",
      "{\"dados\":{'a':1}}",
      std::string("{\"dados\":{\"a\":1}}") + '\0',
      std::string("{\"dados\":{\"a\":1}} ") + '\0' + " x",
      std::string("{\"dados\":{\"a\":1") + '\0' + "}}",
      std::string("{\"dados\":{\"a\":\"") + '\0' + "\"}}",
      "{\"dados\":{\"a\":1}}\f",
  };
  // Every case runs through all block sizes, and the loop stops at the first fatal failure.
  for (const std::string& resposta : casos) {
    Comparar_Em_Todos_Os_Blocos(resposta);
    if (HasFatalFailure()) return;
  }
}

TEST(LeitorIncremental, AninhamentoProfundoComoNaLeituraInteira) {
  // Nesting depths around PROFUNDIDADE_MAXIMA (256) and far beyond it. Here the incremental
  // verdict and tree must match what the whole reading gives.
  for (int n : {255, 256, 257, 100000}) {
    std::string fundo = "{\"dados\":{\"a\":";
    for (int i = 0; i < n; ++i) fundo += '[';
    for (int i = 0; i < n; ++i) fundo += ']';
    fundo += "}}";
    const Documento inteiro{std::string(fundo)};
    for (size_t bloco : {1u, 7u, 4096u}) Comparar(fundo, inteiro, bloco, true);
  }
  // 20000 members all named "a" before arquivo, which tests a long member list with repeated
  // names.
  std::string muitos = "{\"dados\":{";
  for (int i = 0; i < 20000; ++i) muitos += "\"a\":" + std::to_string(i) + ",";
  muitos += "\"arquivo\":\"Zm9v\"}}";
  const Documento inteiro{std::string(muitos)};
  for (size_t bloco : {1u, 3u, 1000u}) Comparar(muitos, inteiro, bloco, true);
}

TEST(LeitorIncremental, ValorDesviadoChegaEmPedacosGrandes) {
  // A package's Base64 is passed on in long runs, not byte by byte, and is
  // never kept: the tree holds no copy of it.
  std::string arquivo;
  // 100000 × "QUJD" is 400000 bytes, well above the long-string limit.
  for (int i = 0; i < 100000; ++i) arquivo += "QUJD";
  const std::string resposta = Resposta("\"status_solicitacao\":\"OK\",\"arquivo\":\"" + arquivo + "\"");
  Coletor c;
  Leitor_Incremental leitor("dados", "arquivo", &c);
  for (size_t i = 0; i < resposta.size(); i += 65536)
    leitor.Alimentar(resposta.data() + i, std::min<size_t>(65536, resposta.size() - i));
  const Documento d = leitor.Terminar();
  ASSERT_TRUE(d.valido());
  EXPECT_EQ(c.texto, arquivo);
  // The answer is just over 400000 bytes and arrives as 7 pieces of 65536 bytes, so the bound is
  // 400000/65536 + 2 = 8. The value must therefore pass on in runs, not byte by byte.
  EXPECT_LE(c.pedacos, resposta.size() / 65536 + 2);
  EXPECT_EQ(Ler(d, "status_solicitacao"), "=OK");
  const No* v = d.Valor("dados", "arquivo");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->desviado);
  // The diverted node yields an empty text, because the tree kept nothing of the value.
  EXPECT_EQ(d.Texto(*v), "");
}

TEST(LeitorIncremental, NadaMaisVaiAoDestinoDepoisDeUmErro) {
  Coletor c;
  Leitor_Incremental leitor("dados", "arquivo", &c);
  const std::string inicio = "{\"dados\":{\"arquivo\":\"Zm9v";
  leitor.Alimentar(inicio.data(), inicio.size());
  EXPECT_FALSE(leitor.falhou());
  // The raw 0x01 byte inside the string is refused. The reader must stop at once, so "YmFy" never
  // reaches the destination and Fechar is never called.
  leitor.Alimentar("\x01YmFy\"}}", 8);
  EXPECT_TRUE(leitor.falhou());
  EXPECT_FALSE(leitor.Terminar().valido());
  EXPECT_EQ(c.texto, "Zm9v");
  EXPECT_EQ(c.fechamentos, 0);
}
