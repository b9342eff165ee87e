/*
 * Compresses whole SHA-256 blocks with the x86 SHA instructions, in sixteen groups of four rounds.
 * The state is kept in the two-register layout those instructions use and is converted back to
 * eight words in order at the end. Builds for other processors get a version that calls the
 * portable transform instead.
 */
#include "sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace cifrador {

__attribute__((target("sha,sse4.1"))) void Sha256ComprimirNi(uint32_t* estado, const uint8_t* dados,
                                                              size_t blocos) {
  // Reverses the bytes within each 32-bit word, so message words are read big-endian.
  const __m128i ordem = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the state as ABEF and CDGH.
  __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(estado)), 0xB1);
  __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(estado + 4)), 0x1B);
  __m128i s0 = _mm_alignr_epi8(t, s1, 8);
  s1 = _mm_blend_epi16(s1, t, 0xF0);

  for (; blocos; --blocos, dados += 64) {
    const __m128i abef = s0, cdgh = s1;
    __m128i w[4];
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      if (g < 4) w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dados + 16 * g)), ordem);
      __m128i m = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * g)));
      s1 = _mm_sha256rnds2_epu32(s1, s0, m);
      if (g >= 3 && g < 15) {  // the schedule words of the next group
        __m128i& prox = w[(g + 1) & 3];
        prox = _mm_add_epi32(prox, _mm_alignr_epi8(w[g & 3], w[(g - 1) & 3], 4));
        prox = _mm_sha256msg2_epu32(prox, w[g & 3]);
      }
      // Moves the group's upper two words into the low half for the second pair of rounds, since
      // each rnds2 performs only two.
      m = _mm_shuffle_epi32(m, 0x0E);
      s0 = _mm_sha256rnds2_epu32(s0, s1, m);
      if (g >= 1 && g < 13) w[(g - 1) & 3] = _mm_sha256msg1_epu32(w[(g - 1) & 3], w[g & 3]);
    }
    // Adds the block's starting state back in after the 64 rounds.
    s0 = _mm_add_epi32(s0, abef);
    s1 = _mm_add_epi32(s1, cdgh);
  }

  t = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  s0 = _mm_blend_epi16(t, s1, 0xF0);
  s1 = _mm_alignr_epi8(s1, t, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(estado), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(estado + 4), s1);
}

}  // namespace cifrador

#else

namespace cifrador {
void Sha256ComprimirNi(uint32_t* estado, const uint8_t* dados, size_t blocos) {
  aesSha256Transform(estado, dados, blocos);
}
}  // namespace cifrador

#endif
