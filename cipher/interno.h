// Internal declarations shared by the library's sources.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cifrador.h"

namespace cifrador {

// Byte offsets inside the 284-byte control block.
inline constexpr int kMarcador = 0;
inline constexpr int kTamanhoChave = 4;
inline constexpr int kRodadas = 8;
inline constexpr int kChavesRodada = 12;  // 60 words, little-endian
inline constexpr int kDirecao = 253;
inline constexpr int kDono = 259;
inline constexpr int kVetor = 260;  // 16-byte IV
inline constexpr int kModo = 276;
inline constexpr int kVerificacao = 280;
inline constexpr int kCoberto = 280;  // bytes covered by the check value
inline constexpr uint8_t kSelado = 0x7E;

struct AesControlBlock {
  uint8_t b[AES_CONTROL_BLOCK_SIZE];
};
static_assert(sizeof(AesControlBlock) == 284);

// Process-wide state.
extern AesControlBlock aesDefaultControl;
extern std::atomic<bool> aesAttached;
extern std::atomic<uint8_t> aesPadMode;  // 0 header format, 7 PKCS7 format
extern std::atomic<uint32_t> aesRandomSeed;
extern const char aesVersionMarker[];

inline constexpr uint8_t kFormatoCabecalho = 0;
inline constexpr uint8_t kFormatoPkcs7 = 7;

// Largest DataLen whose bit count still fits a signed 32-bit value.
inline constexpr int32_t kMaiorDataLen = 0x0FFFFFF0;

inline uint32_t LerLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void GravarLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t LerBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void GravarBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// NULL or a text beginning with "*" selects the library's own block.
AesControlBlock* aesResolveControl(void* Control);
int32_t aesCheckControl(const AesControlBlock* bloco);
uint16_t aesControlCheckValue(const uint8_t* bytes);

// Block runs (bits as the exports pass them); 0 or more bytes, or -6.
int32_t aesEncryptBlockRun(AesControlBlock* bloco, const uint8_t* in, int32_t bits, uint8_t* out);
int32_t aesDecryptBlockRun(AesControlBlock* bloco, const uint8_t* in, int32_t bits, uint8_t* out);

}  // namespace cifrador
