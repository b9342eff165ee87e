// SHA-256 (FIPS 180-2) with a running context.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cifrador {

struct AesSha256Context {
  uint8_t bloco[64];
  uint32_t pendentes;      // bytes waiting in bloco, 0 to 63
  uint32_t bitsBaixo, bitsAlto;  // bits already compressed
  uint32_t estado[8];
};

void aesSha256Init(AesSha256Context& c);
void aesSha256Update(AesSha256Context& c, const uint8_t* dados, size_t n);
void aesSha256Final(AesSha256Context& c, uint8_t* hash);

// Compression of whole 64-byte blocks; the SHA-instruction form is in sha256_ni.cpp.
void aesSha256Transform(uint32_t* estado, const uint8_t* dados, size_t blocos);
void Sha256ComprimirNi(uint32_t* estado, const uint8_t* dados, size_t blocos);

extern const uint32_t kSha256K[64];

}  // namespace cifrador
