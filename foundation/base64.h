// Base64 on bytes, portable: the writer of the product key's stored form (a
// CR LF after every 57 input bytes, so 76 characters a line) and a MIME
// reader that passes over every character outside the alphabet.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace base64 {

// The standard alphabet: A-Z, a-z, 0-9, "+", "/".
inline constexpr std::string_view Base64Codes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr size_t BYTES_POR_LINHA = 57;

// "=" padding as in RFC 4648; CR LF after each group that ends 57, 114, ...
// bytes from the start (a short last group counts as three bytes).
std::string Codificar_Em_Linhas(std::string_view bytes);
// RFC 2045: characters outside the alphabet are skipped; the first "=" ends
// the data; a lone trailing character (6 bits) gives no byte.
std::string Decodificar_MIME(std::string_view texto);

// The same reading for a text that arrives in pieces of any size: each byte
// comes out as soon as its last bits are in, so nothing is held back.
class Decodificador_MIME {
public:
  // Room that `destino` needs for `n` characters.
  static constexpr size_t Maximo_Para(size_t n) { return n / 4 * 3 + 3; }
  // Decodes `n` characters into `destino`; gives the number of bytes written.
  size_t Decodificar(const char* texto, size_t n, char* destino);
  // An "=" came: whatever follows is not data.
  bool terminado() const { return terminado_; }

private:
  uint32_t acumulado_ = 0;
  int sextetos_ = 0;  // of the current group of four, 0 to 3
  bool terminado_ = false;
};

}  // namespace base64
