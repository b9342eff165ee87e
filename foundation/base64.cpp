#include "base64.h"

#include <array>
#include <cstdint>

namespace base64 {

namespace {
// -1 for every byte outside the alphabet.
constexpr std::array<int8_t, 256> Tabela_Inversa() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (size_t i = 0; i < CODIGOS.size(); ++i) t[static_cast<unsigned char>(CODIGOS[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto INVERSA = Tabela_Inversa();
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
    r += CODIGOS[(g >> 18) & 63];
    r += CODIGOS[(g >> 12) & 63];
    r += resto > 1 ? CODIGOS[(g >> 6) & 63] : '=';
    r += resto > 2 ? CODIGOS[g & 63] : '=';
    if ((i + 3) % BYTES_POR_LINHA == 0) r += "\r\n";
  }
  return r;
}

std::string Decodificar_MIME(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() / 4 * 3 + 3);
  uint32_t acumulado = 0;
  int bits = 0;
  for (char c : texto) {
    if (c == '=') break;
    const int v = INVERSA[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    acumulado = (acumulado << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      r += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  return r;
}

}  // namespace base64
