// SHA-256 of texts, buffers and files, and keys from pass phrases.
#include <cstring>

#include "interno.h"
#include "plataforma.h"
#include "sha256.h"

using namespace cifrador;

namespace {

// The 43 characters make 11 groups of 4 symbols, each giving 3 bytes. That is 33 bytes, of which
// the key keeps 32.
constexpr int kTamanhoExpandido = 43;

// A 64-symbol alphabet: A–Z are 0–25, digits 26–35, a–z 36–61, '_' 62 and space 63. Any other byte
// gives -1, so the phrase is refused.
int aesNibbleSymbolValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  if (c == '_') return 62;
  if (c == ' ') return 63;
  if (c == '\0') return 62;
  return -1;
}

void aesNibbleExpandPhrase(const char* frase, size_t tamanho, char* e) {
  // The phrase is repeated cyclically and cut at 43 characters. "abcdefgh" becomes five copies
  // followed by "abc"; anything past the 43rd character is never read.
  for (int i = 0; i < kTamanhoExpandido; ++i) e[i] = frase[size_t(i) % tamanho];
  e[kTamanhoExpandido] = '\0';
}

// Each byte carries one symbol's six bits on top and two bits of the group's
// first symbol below.
bool aesNibbleGroupToBytes(const char* e, uint8_t* bytes) {
  for (int g = 0; g < 11; ++g) {
    int v[4];
    for (int k = 0; k < 4; ++k)
      if ((v[k] = aesNibbleSymbolValue(static_cast<unsigned char>(e[4 * g + k]))) < 0) return false;
    // For example, "Senh" gives S=18, e=40, n=49, h=43. Byte 0 is (40<<2)|2 = 0xa2, byte 1 is
    // (49<<2)|0 = 0xc4, and byte 2 is (43<<2)|1 = 0xad.
    bytes[3 * g] = uint8_t((v[1] << 2) | (v[0] & 3));
    bytes[3 * g + 1] = uint8_t((v[2] << 2) | ((v[0] >> 2) & 3));
    bytes[3 * g + 2] = uint8_t((v[3] << 2) | ((v[0] >> 4) & 3));
  }
  return true;
}

// Only the first 32 of the 33 bytes go to hex and back, so byte 32 never reaches the key.
void aesNibblePhraseToHex(const uint8_t* bytes, char* hex) { aesByteToHex(bytes, 32, hex); }
void aesNibbleHexToKey(const char* hex, uint8_t* chave) { aesHexToByte(hex, 32, chave); }

}  // namespace

extern "C" {

AES_API int32_t AES_CALL aesSha256Data(const unsigned char* DataPtr, int32_t DataLen, unsigned char* Hash) {
  // A negative length is refused before Hash is touched. Zero hashes the empty message.
  if (DataLen < 0) return AES_ERR_BLOCK_LENGTH;
  AesSha256Context c;
  aesSha256Init(c);
  if (DataLen > 0) aesSha256Update(c, DataPtr, size_t(DataLen));
  aesSha256Final(c, Hash);
  return 32;
}

AES_API int32_t AES_CALL aesSha256(const char* DataPtr, unsigned char* Hash) {
  AesSha256Context c;
  aesSha256Init(c);
  // A null text is hashed as the empty string.
  if (DataPtr) aesSha256Update(c, reinterpret_cast<const uint8_t*>(DataPtr), std::strlen(DataPtr));
  aesSha256Final(c, Hash);
  return 32;
}

AES_API int32_t AES_CALL aesSha256File(const char* FileName, unsigned char* Hash) {
  plataforma::Arquivo arquivo = plataforma::Arquivo::AbrirLeitura(FileName);
  if (!arquivo) return AES_ERR_OPEN_FILE;
  AesSha256Context c;
  aesSha256Init(c);
  uint8_t buffer[8192];
  for (;;) {
    int32_t n = arquivo.Ler(buffer, sizeof buffer);
    // A read error in mid-file returns at once and leaves Hash unwritten.
    if (n < 0) return AES_ERR_READ_FILE;
    if (n == 0) break;
    aesSha256Update(c, buffer, size_t(n));
  }
  aesSha256Final(c, Hash);
  return 32;
}

AES_API int32_t AES_CALL aesMakeUserKey(const char* UserPhrase, unsigned char* KeyBuffer, int32_t Flags) {
  const size_t tamanho = UserPhrase ? std::strlen(UserPhrase) : 0;
  // This is checked before the method, so a short phrase with an unknown method gives PASS_PHRASE.
  // A null phrase counts as length 0.
  if (tamanho < 8) return AES_ERR_PASS_PHRASE;
  if (Flags == AES_SHA256_METHOD) return aesSha256(UserPhrase, KeyBuffer);
  if (Flags != AES_NIBBLE_METHOD) return AES_ERR_KEY_METHOD;
  char e[kTamanhoExpandido + 1];
  aesNibbleExpandPhrase(UserPhrase, tamanho, e);
  uint8_t bytes[33];
  // A character outside the alphabet in the expanded text returns before KeyBuffer is written.
  if (!aesNibbleGroupToBytes(e, bytes)) return AES_ERR_NIBBLE_DIGIT;
  char hex[65];
  aesNibblePhraseToHex(bytes, hex);
  aesNibbleHexToKey(hex, KeyBuffer);
  return 32;
}

}  // extern "C"
