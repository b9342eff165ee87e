// Hexadecimal, padding, pseudo-random bytes and XOR.
#include <cstring>

#include "interno.h"
#include "plataforma.h"

using namespace cifrador;

namespace {

// The C runtime's generator, kept here so that every build gives the same
// bytes for a seed; each thread draws from its own state, seeded 1 until told.
thread_local uint32_t estadoAleatorio = 1;

void Semear(uint32_t s) { estadoAleatorio = s; }

int Sortear() {
  estadoAleatorio = estadoAleatorio * 214013u + 2531011u;
  return int((estadoAleatorio >> 16) & 0x7FFF);
}

int ValorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

AES_API int32_t AES_CALL aesByteToHex(const unsigned char* Buffer, int32_t BufLen, char* HexBuf) {
  static const char digitos[] = "0123456789abcdef";
  if (BufLen > 0x3FFFFFFF) return AES_ERR_BLOCK_LENGTH;  // the count would not fit the result
  int32_t i = 0;
  for (; i < BufLen; ++i) {
    HexBuf[2 * i] = digitos[Buffer[i] >> 4];
    HexBuf[2 * i + 1] = digitos[Buffer[i] & 15];
  }
  HexBuf[2 * i] = '\0';
  return int32_t(uint32_t(BufLen) * 2u);
}

AES_API int32_t AES_CALL aesHexToByte(const char* HexBuf, int32_t HexBytes, unsigned char* ByteBuf) {
  for (int32_t i = 0; i < HexBytes; ++i) {
    int alto = ValorHex(HexBuf[2 * size_t(i)]);
    if (alto < 0) return AES_ERR_HEX_DIGIT;
    int baixo = ValorHex(HexBuf[2 * size_t(i) + 1]);
    if (baixo < 0) return AES_ERR_HEX_DIGIT;
    ByteBuf[i] = uint8_t(alto << 4 | baixo);
  }
  return HexBytes;
}

AES_API int32_t AES_CALL aesMakeRandom(unsigned char* Buffer, int32_t BufSize) {
  if (aesRandomSeed.load(std::memory_order_relaxed) == 0) {
    uint32_t semente = plataforma::MilissegundosDesdeInicio() + (1u << 28);
    aesRandomSeed.store(semente, std::memory_order_relaxed);
    Semear(semente);
  }
  for (int32_t i = 0; i < BufSize; ++i) Buffer[i] = uint8_t(Sortear());
  return BufSize;
}

AES_API int32_t AES_CALL aesPadBuffer(unsigned char* Ptr, int32_t BufLen, int32_t PadControl) {
  if (BufLen < 0) return AES_ERR_BLOCK_LENGTH;  // would pad in front of the buffer
  const int32_t n = (16 - BufLen % 16) % 16;
  if (n == 0) return 0;
  unsigned char* p = Ptr + BufLen;
  switch (PadControl) {
    case AES_PAD_ZERO: std::memset(p, 0, size_t(n)); break;
    case AES_PAD_SPACE: std::memset(p, ' ', size_t(n)); break;
    case AES_PAD_RANDOM: aesMakeRandom(p, n); break;
    case AES_PAD_PKCS7: std::memset(p, n, size_t(n)); break;
    default: return AES_ERR_PAD_CHOICE;
  }
  return n;
}

AES_API int32_t AES_CALL aesXorBits(const unsigned char* XorBuf, int32_t XorLen, const unsigned char* InBuf,
                                    unsigned char* OutBuf, int32_t BufLen) {
  if (BufLen > 0 && XorLen < 1) return AES_ERR_KEY_DATA;  // no key to repeat
  for (int32_t i = 0, k = 0; i < BufLen; ++i) {
    OutBuf[i] = InBuf[i] ^ XorBuf[k];
    if (++k == XorLen) k = 0;
  }
  return BufLen;
}

}  // extern "C"
