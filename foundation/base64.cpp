#include "base64.h"

#include <array>
#include <cstdint>

namespace base64 {

namespace {
// -1 for every byte outside the alphabet.
constexpr std::array<int8_t, 256> Tabela_Inversa() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (size_t i = 0; i < Base64Codes.size(); ++i)
    t[static_cast<unsigned char>(Base64Codes[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto INVERSA = Tabela_Inversa();

// The same, each value already in its place of a group of four (24 bits),
// and a bit above them for what lies outside the alphabet: a group is four
// look-ups and three ORs.
constexpr uint32_t FORA = 1u << 24;
constexpr std::array<uint32_t, 256> Tabela_Deslocada(int posicao) {
  std::array<uint32_t, 256> t{};
  for (size_t c = 0; c < 256; ++c)
    t[c] = INVERSA[c] < 0 ? FORA : static_cast<uint32_t>(INVERSA[c]) << (18 - 6 * posicao);
  return t;
}
constexpr auto D0 = Tabela_Deslocada(0), D1 = Tabela_Deslocada(1), D2 = Tabela_Deslocada(2),
               D3 = Tabela_Deslocada(3);
}  // namespace

std::string Codificar_Em_Linhas(std::string_view bytes) {
  std::string r;
  const size_t n = bytes.size();
  r.reserve((n + 2) / 3 * 4 + (n / BYTES_POR_LINHA + 1) * 2);
  for (size_t i = 0; i < n; i += 3) {
    const size_t resto = n - i;
    const uint32_t b0 = static_cast<unsigned char>(bytes[i]);
    const uint32_t b1 = resto > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const uint32_t b2 = resto > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const uint32_t g = (b0 << 16) | (b1 << 8) | b2;
    r += Base64Codes[(g >> 18) & 63];
    r += Base64Codes[(g >> 12) & 63];
    r += resto > 1 ? Base64Codes[(g >> 6) & 63] : '=';
    r += resto > 2 ? Base64Codes[g & 63] : '=';
    if ((i + 3) % BYTES_POR_LINHA == 0) r += "\r\n";
  }
  return r;
}

size_t Decodificador_MIME::Decodificar(const char* texto, size_t n, char* destino) {
  if (terminado_) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(texto);
  const unsigned char* const fim = p + n;
  char* o = destino;
  for (;;) {
    // Whole groups of four alphabet characters, the usual case, a table
    // look-up each and three bytes at once.
    if (sextetos_ == 0) {
      while (fim - p >= 4) {
        const uint32_t g = D0[p[0]] | D1[p[1]] | D2[p[2]] | D3[p[3]];
        if (g & FORA) break;
        o[0] = static_cast<char>(g >> 16);
        o[1] = static_cast<char>(g >> 8);
        o[2] = static_cast<char>(g);
        o += 3;
        p += 4;
      }
    }
    if (p == fim) break;
    // One character at a time: a skipped one, the end, or a group that
    // began in an earlier piece.
    const unsigned char ch = *p++;
    if (ch == '=') {
      terminado_ = true;
      break;
    }
    const int v = INVERSA[ch];
    if (v < 0) continue;
    acumulado_ = (acumulado_ << 6) | static_cast<uint32_t>(v);
    switch (++sextetos_) {
      case 2: *o++ = static_cast<char>(acumulado_ >> 4); break;
      case 3: *o++ = static_cast<char>(acumulado_ >> 2); break;
      case 4:
        *o++ = static_cast<char>(acumulado_);
        sextetos_ = 0;
        acumulado_ = 0;
        break;
      default: break;
    }
  }
  return static_cast<size_t>(o - destino);
}

std::string Decodificar_MIME(std::string_view texto) {
  std::string r(Decodificador_MIME::Maximo_Para(texto.size()), '\0');
  Decodificador_MIME d;
  r.resize(d.Decodificar(texto.data(), texto.size(), r.data()));
  return r;
}

}  // namespace base64
