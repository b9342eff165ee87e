#include "aes_ni.h"

#include "apagar.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define NI __attribute__((target("aes,sse4.1")))

namespace cifrador {
namespace {

constexpr int kLote = 8;

NI inline void CarregarChaves(const uint8_t* chaves, __m128i k[15]) {
  const __m128i troca = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  for (int r = 0; r < 15; ++r)
    k[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chaves + 16 * r)), troca);
}

NI inline __m128i Ler(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
NI inline void Gravar(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// One round forward (encryption) or backward (decryption, equivalent inverse cipher).
template <bool kCifrar>
NI inline __m128i Rodada(__m128i x, __m128i k) {
  return kCifrar ? _mm_aesenc_si128(x, k) : _mm_aesdec_si128(x, k);
}
template <bool kCifrar>
NI inline __m128i UltimaRodada(__m128i x, __m128i k) {
  return kCifrar ? _mm_aesenclast_si128(x, k) : _mm_aesdeclast_si128(x, k);
}

template <bool kCifrar>
NI inline __m128i Um(const __m128i k[15], __m128i x) {
  x = _mm_xor_si128(x, k[0]);
  for (int r = 1; r < 14; ++r) x = Rodada<kCifrar>(x, k[r]);
  return UltimaRodada<kCifrar>(x, k[14]);
}

template <bool kCifrar>
NI inline void Lote(const __m128i k[15], __m128i x[kLote]) {
#pragma GCC unroll 8
  for (int i = 0; i < kLote; ++i) x[i] = _mm_xor_si128(x[i], k[0]);
  for (int r = 1; r < 14; ++r) {
#pragma GCC unroll 8
    for (int i = 0; i < kLote; ++i) x[i] = Rodada<kCifrar>(x[i], k[r]);
  }
#pragma GCC unroll 8
  for (int i = 0; i < kLote; ++i) x[i] = UltimaRodada<kCifrar>(x[i], k[14]);
}

template <bool kCifrar>
NI void Ecb(const uint8_t* chaves, const uint8_t* in, uint8_t* out, size_t blocos, bool lote) {
  __m128i k[15];
  CarregarChaves(chaves, k);
  if (lote)
    for (; blocos >= kLote; blocos -= kLote, in += 16 * kLote, out += 16 * kLote) {
      __m128i x[kLote];
#pragma GCC unroll 8
      for (int i = 0; i < kLote; ++i) x[i] = Ler(in + 16 * i);
      Lote<kCifrar>(k, x);
#pragma GCC unroll 8
      for (int i = 0; i < kLote; ++i) Gravar(out + 16 * i, x[i]);
    }
  for (; blocos; --blocos, in += 16, out += 16) Gravar(out, Um<kCifrar>(k, Ler(in)));
  Apagar(k, sizeof k);
}

}  // namespace

void NiCifrarEcb(const uint8_t* chaves, const uint8_t* in, uint8_t* out, size_t blocos, bool lote) {
  Ecb<true>(chaves, in, out, blocos, lote);
}

void NiDecifrarEcb(const uint8_t* chaves, const uint8_t* in, uint8_t* out, size_t blocos, bool lote) {
  Ecb<false>(chaves, in, out, blocos, lote);
}

NI void NiCifrarCbc(const uint8_t* chaves, const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocos) {
  __m128i k[15];
  CarregarChaves(chaves, k);
  if (!blocos) {
    Apagar(k, sizeof k);
    return;
  }
  // The last round's key also carries the next block's input and first key,
  // so the chain waits on AES rounds only.
  const __m128i dobra = _mm_xor_si128(k[14], k[0]);
  __m128i x = _mm_xor_si128(_mm_xor_si128(Ler(in), Ler(iv)), k[0]);
  for (;;) {
    for (int r = 1; r < 14; ++r) x = _mm_aesenc_si128(x, k[r]);
    Gravar(out, _mm_aesenclast_si128(x, k[14]));
    if (--blocos == 0) break;
    in += 16;
    out += 16;
    // Read only after the output before it is written, as block-by-block order demands.
    x = _mm_aesenclast_si128(x, _mm_xor_si128(dobra, Ler(in)));
  }
  Apagar(k, sizeof k);
}

NI void NiDecifrarCbc(const uint8_t* chaves, const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocos,
                      bool lote) {
  __m128i k[15];
  CarregarChaves(chaves, k);
  __m128i cadeia = Ler(iv);
  if (lote)
    for (; blocos >= kLote; blocos -= kLote, in += 16 * kLote, out += 16 * kLote) {
      __m128i x[kLote];
#pragma GCC unroll 8
      for (int i = 0; i < kLote; ++i) x[i] = Ler(in + 16 * i);
      const __m128i seguinte = x[kLote - 1];
      Lote<false>(k, x);
      // From the last block back: each output overwrites only an input that
      // is no longer needed when the output is the input.
#pragma GCC unroll 8
      for (int i = kLote - 1; i > 0; --i) Gravar(out + 16 * i, _mm_xor_si128(x[i], Ler(in + 16 * (i - 1))));
      Gravar(out, _mm_xor_si128(x[0], cadeia));
      cadeia = seguinte;
    }
  // The input block is read before its output is written, as the table form does.
  for (; blocos; --blocos, in += 16, out += 16) {
    __m128i c = Ler(in);
    Gravar(out, _mm_xor_si128(Um<false>(k, c), cadeia));
    cadeia = c;
  }
  Apagar(k, sizeof k);
}

}  // namespace cifrador

#else

namespace cifrador {
// Never chosen on other processors (AesAcelerado() is false there).
void NiCifrarEcb(const uint8_t*, const uint8_t*, uint8_t*, size_t, bool) {}
void NiDecifrarEcb(const uint8_t*, const uint8_t*, uint8_t*, size_t, bool) {}
void NiCifrarCbc(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t) {}
void NiDecifrarCbc(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t, bool) {}
}  // namespace cifrador

#endif
