/*
 * Computes SHA-256 incrementally. Init loads the starting state, and Update keeps at most 63 bytes
 * in the context's block while compressing every full 64-byte block. Final pads, appends the bit
 * length and writes the digest big-endian. Every compression goes through Comprimir, which asks
 * ShaAcelerado on each call, so a path chosen again by EscolherCaminhos applies from the next
 * block on.
 */
#include "sha256.h"

#include <cstring>

#include "interno.h"
#include "processador.h"

namespace cifrador {

// Aligned to 16 because the instruction form reads it with aligned 128-bit loads.
alignas(16) const uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

// n must lie in 1..31, since a shift by 32 is undefined; every call here uses 2 to 25.
constexpr uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Comprimir(uint32_t* estado, const uint8_t* dados, size_t blocos) {
  if (ShaAcelerado())
    Sha256ComprimirNi(estado, dados, blocos);
  else
    aesSha256Transform(estado, dados, blocos);
}

void ContarBloco(AesSha256Context& c, uint64_t bits) {
  // Joining the halves lets a carry reach bitsAlto: a low half of 0xFFFFFE00 plus 512 gives a low
  // half of 0 and a high half one larger.
  uint64_t total = (uint64_t(c.bitsAlto) << 32 | c.bitsBaixo) + bits;
  c.bitsBaixo = uint32_t(total);
  c.bitsAlto = uint32_t(total >> 32);
}

}  // namespace

void aesSha256Transform(uint32_t* estado, const uint8_t* dados, size_t blocos) {
  for (; blocos; --blocos, dados += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LerBe32(dados + 4 * i);
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = estado[0], b = estado[1], c = estado[2], d = estado[3];
    uint32_t e = estado[4], f = estado[5], g = estado[6], h = estado[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[i] + w[i];
      uint32_t t2 = (Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    estado[0] += a, estado[1] += b, estado[2] += c, estado[3] += d;
    estado[4] += e, estado[5] += f, estado[6] += g, estado[7] += h;
  }
}

void aesSha256Init(AesSha256Context& c) {
  static constexpr uint32_t inicial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(c.estado, inicial, sizeof inicial);
  c.pendentes = 0;
  c.bitsBaixo = c.bitsAlto = 0;
}

void aesSha256Update(AesSha256Context& c, const uint8_t* dados, size_t n) {
  if (c.pendentes) {
    // Tops up the waiting block first. With 60 bytes pending and n = 10, k = 4, so the block is
    // compressed and the other 6 bytes are handled below.
    size_t k = 64 - c.pendentes < n ? 64 - c.pendentes : n;
    std::memcpy(c.bloco + c.pendentes, dados, k);
    c.pendentes += uint32_t(k);
    dados += k;
    n -= k;
    if (c.pendentes < 64) return;
    Comprimir(c.estado, c.bloco, 1);
    ContarBloco(c, 512);
    c.pendentes = 0;
  }
  // Whole blocks are compressed straight from the caller's buffer; only the tail under 64 bytes is
  // copied into the context.
  if (size_t blocos = n / 64) {
    Comprimir(c.estado, dados, blocos);
    ContarBloco(c, uint64_t(blocos) * 512);
    dados += blocos * 64;
    n -= blocos * 64;
  }
  std::memcpy(c.bloco, dados, n);
  c.pendentes = uint32_t(n);
}

void aesSha256Final(AesSha256Context& c, uint8_t* hash) {
  uint32_t p = c.pendentes;
  c.bloco[p++] = 0x80;
  // The 8-byte length needs bytes 56 to 63. With 56 bytes pending, p becomes 57, so this block is
  // zero-filled and compressed and the length goes into a fresh block.
  if (p > 56) {
    std::memset(c.bloco + p, 0, 64 - p);
    Comprimir(c.estado, c.bloco, 1);
    p = 0;
  }
  std::memset(c.bloco + p, 0, 56 - p);
  // pendentes still holds the tail's byte count, which no ContarBloco has added yet.
  ContarBloco(c, uint64_t(c.pendentes) * 8);
  GravarBe32(c.bloco + 56, c.bitsAlto);
  GravarBe32(c.bloco + 60, c.bitsBaixo);
  Comprimir(c.estado, c.bloco, 1);
  for (int i = 0; i < 8; ++i) GravarBe32(hash + 4 * i, c.estado[i]);
}

}  // namespace cifrador
