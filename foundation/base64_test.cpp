/*
 * Checks Codificar_Em_Linhas and Decodificar_MIME against the RFC 4648 vectors. It also covers
 * breaking lines every 57 bytes, skipping characters outside the alphabet, the end-of-data rules,
 * and Decodificador_MIME giving the same bytes for a text fed in pieces of every size. Bytes
 * yields the same pseudo-random bytes for the same seed, so every failure can be repeated.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using base64::Codificar_Em_Linhas;
using base64::Decodificar_MIME;

namespace {
std::string Bytes(size_t n, unsigned semente) {
  std::mt19937 g(semente);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}
std::string Sem_Quebras(std::string s) {
  std::erase(s, '\r');
  std::erase(s, '\n');
  return s;
}
}  // namespace

TEST(Base64, VetoresDaRfc4648) {
  const std::pair<const char*, const char*> casos[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [claro, codificado] : casos) {
    EXPECT_EQ(Codificar_Em_Linhas(claro), codificado);
    EXPECT_EQ(Decodificar_MIME(codificado), claro);
  }
  // Bytes FB FF 00 split into the sextets 62, 63, 60, 0, which covers the last two alphabet
  // characters.
  EXPECT_EQ(Codificar_Em_Linhas(std::string("\xFB\xFF\x00", 3)), "+/8A");
}

TEST(Base64, QuebraDeLinhaACada57Bytes) {
  const std::string l57 = Codificar_Em_Linhas(Bytes(57, 1));
  // 57 bytes are 19 groups of 4 characters, so 76 characters followed by CR LF.
  EXPECT_EQ(l57.size(), 78u);
  EXPECT_EQ(l57.substr(76), "\r\n");

  const std::string l58 = Codificar_Em_Linhas(Bytes(58, 1));
  EXPECT_EQ(l58.substr(0, 78), l57);
  // The 58th byte starts a group of its own: 78 + 4 characters, two of them padding.
  EXPECT_EQ(l58.size(), 82u);
  EXPECT_EQ(l58.substr(80), "==");

  // 55 and 56 bytes: the short last group counts as three and ends at 57.
  for (size_t n = 0; n <= 400; ++n) {
    const std::string t = Codificar_Em_Linhas(Bytes(n, 2));
    const bool termina_em_crlf = t.size() >= 2 && t.substr(t.size() - 2) == "\r\n";
    const size_t resto = n % 57;
    // The group starting at byte 54 reaches 57 even when short, so remainders 55 and 56 also end
    // with CR LF, and an empty input gives nothing.
    EXPECT_EQ(termina_em_crlf, n != 0 && (resto == 0 || resto == 55 || resto == 56)) << n;
    size_t inicio = 0;
    for (size_t fim; (fim = t.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
      EXPECT_EQ(fim - inicio, 76u) << n;  // every full line
    EXPECT_LE(t.size() - inicio, 76u) << n;
    // Without breaks the size is one group per started 3 bytes: 58 bytes give 80.
    EXPECT_EQ(Sem_Quebras(t).size(), (n + 2) / 3 * 4) << n;
  }
}

TEST(Base64, LeitorMimePassaPorCimaDoQueNaoEAlfabeto) {
  for (size_t n : {0u, 1u, 2u, 3u, 47u, 48u, 57u, 58u, 112u, 1000u, 5701u}) {
    const std::string bytes = Bytes(n, static_cast<unsigned>(n));
    const std::string t = Codificar_Em_Linhas(bytes);
    EXPECT_EQ(Decodificar_MIME(t), bytes) << n;
    EXPECT_EQ(Decodificar_MIME(Sem_Quebras(t)), bytes) << n;
    std::string sujo;
    for (char c : Sem_Quebras(t)) {
      sujo += c;
      // Each character is followed by one of eight characters outside the alphabet, chosen by its
      // value mod 8, so the dirt varies along the text.
      sujo += " \t*\x80\xFF-_."[static_cast<unsigned char>(c) % 8];
    }
    EXPECT_EQ(Decodificar_MIME(sujo), bytes) << n;
  }
}

TEST(Base64, FimDosDados) {
  EXPECT_EQ(Decodificar_MIME("Zm8=Zm9v"), "fo");  // "=" ends the data
  EXPECT_EQ(Decodificar_MIME("Zm9vY"), "foo");     // six lone bits give no byte
  EXPECT_EQ(Decodificar_MIME("Zm9vYg"), "foob");   // padding may be missing
  // Nothing but characters outside the alphabet gives no bytes.
  EXPECT_EQ(Decodificar_MIME("\r\n*** ***"), "");
}

TEST(Base64, DecodificadorEmPedacosDeTodoTamanho) {
  // Line breaks, dirt, a group split anywhere, the end inside a piece.
  std::string texto = Codificar_Em_Linhas(Bytes(1000, 7));
  // Inserted inside the first line, so the dirt splits a group.
  texto.insert(10, " \t*\x80");
  const std::string casos[] = {texto, Sem_Quebras(texto), "Zm9vYg", "Zm9vY", "Zm8=Zm9v", "Z", "", "==Zm9v",
                               "Zm9vYmFy\r\n\r\nZm9v=\r\n"};
  for (const std::string& t : casos) {
    const std::string inteiro = Decodificar_MIME(t);
    // Sizes run up to one past the text, so the last size is a single piece larger than the whole.
    for (size_t bloco = 1; bloco <= t.size() + 1; ++bloco) {
      base64::Decodificador_MIME d;
      std::string r;
      for (size_t i = 0; i < t.size(); i += bloco) {
        const size_t n = std::min(bloco, t.size() - i);
        // Room is sized per piece from Maximo_Para: one character gets 3 bytes.
        std::string saida(base64::Decodificador_MIME::Maximo_Para(n), '\0');
        const size_t m = d.Decodificar(t.data() + i, n, saida.data());
        ASSERT_LE(m, saida.size());
        r.append(saida, 0, m);
      }
      ASSERT_EQ(r, inteiro) << t.substr(0, 20) << " in pieces of " << bloco;
    }
  }
  base64::Decodificador_MIME d;
  char saida[8];
  // "Zm8=" yields two bytes and its "=" ends the data, so the next call writes nothing.
  EXPECT_EQ(d.Decodificar("Zm8=", 4, saida), 2u);
  EXPECT_TRUE(d.terminado());
  EXPECT_EQ(d.Decodificar("Zm9v", 4, saida), 0u) << "nothing after the end";
}
