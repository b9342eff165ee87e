// Runs of blocks in ECB and CBC and the two block exports.
#include "aes.h"
#include "aes_ni.h"
#include "apagar.h"
#include "interno.h"
#include "processador.h"

namespace cifrador {
namespace {

void LerChaves(const AesControlBlock* bloco, uint32_t* w) {
  for (int i = 0; i < kPalavrasChave; ++i) w[i] = LerLe32(bloco->b + kChavesRodada + 4 * i);
}

// Several blocks may be in flight when the output is the input itself or
// lies apart from it; any other overlap must go block by block.
bool LoteSeguro(const uint8_t* in, const uint8_t* out, size_t n) {
  return in == out || out + n <= in || in + n <= out;
}

// What both runs test before they touch data: -6, 0 when there is nothing
// to do, or 1.
int32_t Preparar(const uint8_t* b, bool decifrar, const uint8_t* in, int32_t bits) {
  // Decrypting with an encryption schedule would give only noise: refused
  // like encrypting with a decryption schedule.
  if ((b[kDirecao] == AES_DECRYPT) != decifrar) return AES_ERR_CIPHER_STATE;
  if (!in || bits <= 0) return 0;
  if (b[kModo] != AES_ECB_MODE && b[kModo] != AES_CBC_MODE) return AES_ERR_CIPHER_STATE;
  // Only a forged block could hold another count; the schedule has room for 14.
  if (LerLe32(b + kRodadas) != 14) return AES_ERR_CIPHER_STATE;
  return 1;
}

}  // namespace

int32_t aesEncryptBlockRun(AesControlBlock* bloco, const uint8_t* in, int32_t bits, uint8_t* out) {
  uint8_t* b = bloco->b;
  if (int32_t p = Preparar(b, false, in, bits); p <= 0) return p;
  const size_t blocos = size_t(bits / 128);
  const uint8_t modo = b[kModo];
  const int rodadas = 14;
  if (AesAcelerado()) {
    if (modo == AES_ECB_MODE)
      NiCifrarEcb(b + kChavesRodada, in, out, blocos, LoteSeguro(in, out, blocos * 16));
    else
      NiCifrarCbc(b + kChavesRodada, b + kVetor, in, out, blocos);
    return int32_t(blocos * 16);
  }
  uint32_t w[kPalavrasChave];
  LerChaves(bloco, w);
  if (modo == AES_ECB_MODE) {
    for (size_t i = 0; i < blocos; ++i) aesEncryptOneBlock(w, rodadas, in + 16 * i, out + 16 * i);
  } else {
    uint8_t cadeia[16], t[16];
    std::memcpy(cadeia, b + kVetor, 16);
    for (size_t i = 0; i < blocos; ++i) {
      for (int k = 0; k < 16; ++k) t[k] = in[16 * i + k] ^ cadeia[k];
      aesEncryptOneBlock(w, rodadas, t, cadeia);
      std::memcpy(out + 16 * i, cadeia, 16);
    }
    Apagar(t, sizeof t);  // the last plain block, masked only by a known chain
  }
  Apagar(w, sizeof w);
  return int32_t(blocos * 16);
}

int32_t aesDecryptBlockRun(AesControlBlock* bloco, const uint8_t* in, int32_t bits, uint8_t* out) {
  uint8_t* b = bloco->b;
  if (int32_t p = Preparar(b, true, in, bits); p <= 0) return p;
  const size_t blocos = size_t(bits / 128);
  const uint8_t modo = b[kModo];
  const int rodadas = 14;
  if (AesAcelerado()) {
    // The chain stays in a register: the IV field, which the table form
    // walks along, is restored by the caller either way.
    const bool lote = LoteSeguro(in, out, blocos * 16);
    if (modo == AES_ECB_MODE)
      NiDecifrarEcb(b + kChavesRodada, in, out, blocos, lote);
    else
      NiDecifrarCbc(b + kChavesRodada, b + kVetor, in, out, blocos, lote);
    return int32_t(blocos * 16);
  }
  uint32_t w[kPalavrasChave];
  LerChaves(bloco, w);
  if (modo == AES_ECB_MODE) {
    for (size_t i = 0; i < blocos; ++i) aesDecryptOneBlock(w, rodadas, in + 16 * i, out + 16 * i);
  } else {
    // The chain value lives in the block's IV field; the input block is kept
    // there before the output is written, so the output may be the input.
    uint8_t t[16];
    for (size_t i = 0; i < blocos; ++i) {
      aesDecryptOneBlock(w, rodadas, in + 16 * i, t);
      for (int k = 0; k < 16; ++k) t[k] ^= b[kVetor + k];
      std::memcpy(b + kVetor, in + 16 * i, 16);
      std::memcpy(out + 16 * i, t, 16);
    }
    Apagar(t, sizeof t);  // the last plain block
  }
  Apagar(w, sizeof w);
  return int32_t(blocos * 16);
}

}  // namespace cifrador

using namespace cifrador;

namespace {

using Corrida = int32_t (*)(AesControlBlock*, const uint8_t*, int32_t, uint8_t*);

int32_t Blocos(Corrida corrida, void* Control, const unsigned char* Data, int32_t DataLen, unsigned char* Buffer) {
  AesControlBlock* bloco = aesResolveControl(Control);
  if (DataLen % 16 != 0) return AES_ERR_NOT_MULTIPLE_16;
  // A negative length, or one whose bit count would overflow, is refused
  // rather than handed back as if it were a count.
  if (DataLen < 0 || DataLen > kMaiorDataLen) return AES_ERR_BLOCK_LENGTH;
  int32_t r = aesCheckControl(bloco);
  if (r < 0) return r;
  const bool cbc = bloco->b[kModo] == AES_CBC_MODE;
  AesControlBlock guardado;
  if (cbc) guardado = *bloco;  // aesSaveControl
  r = corrida(bloco, Data, DataLen * 8, Buffer);
  if (cbc) *bloco = guardado;  // aesRestoreControl
  return r < 0 ? r : DataLen;
}

}  // namespace

extern "C" {

AES_API int32_t AES_CALL aesEncryptBlocks(void* Control, const unsigned char* Data, int32_t DataLen,
                                          unsigned char* Buffer) {
  return Blocos(aesEncryptBlockRun, Control, Data, DataLen, Buffer);
}

AES_API int32_t AES_CALL aesDecryptBlocks(void* Control, const unsigned char* Data, int32_t DataLen,
                                          unsigned char* Buffer) {
  return Blocos(aesDecryptBlockRun, Control, Data, DataLen, Buffer);
}

}  // extern "C"
