// The control block, the process-wide state and the exports that manage them.
#include <array>

#include "aes.h"
#include "apagar.h"
#include "interno.h"
#include "plataforma.h"
#include "processador.h"

namespace cifrador {

AesControlBlock aesDefaultControl{};
std::atomic<bool> aesAttached{false};
std::atomic<uint8_t> aesPadMode{kFormatoCabecalho};
std::atomic<uint32_t> aesRandomSeed{0};
const char aesVersionMarker[] = "$VER 0301 BLD 000C MAY15 AES$";

namespace {

struct LinhaErro {
  int32_t codigo;
  const char* texto;
};

constexpr LinhaErro aesErrorTable[] = {
    {AES_ERR_NOT_MULTIPLE_16, "Not multiple of 16 bytes"},
    {AES_ERR_KEY_DIRECTION, "Invalid key direction"},
    {AES_ERR_KEY_DATA, "Key data is invalid"},
    {AES_ERR_CIPHER_MODE, "Invalid cipher mode"},
    {AES_ERR_CIPHER_STATE, "Invalid cipher state"},
    {AES_ERR_BLOCK_LENGTH, "Invalid block length"},
    {AES_ERR_NOT_INITIALIZED, "AES control block not initialized"},
    {AES_ERR_CORRUPTED, "AES control block is corrupted"},
    {AES_ERR_INTERNAL, "AES internal error"},
    {AES_ERR_PASS_PHRASE, "Pass phrase must be >= 8 characters"},
    {AES_ERR_OPEN_FILE, "Cannot open file"},
    {AES_ERR_CREATE_FILE, "Cannot create file"},
    {AES_ERR_READ_FILE, "File read error"},
    {AES_ERR_WRITE_FILE, "File write error"},
    {AES_ERR_PAD_CHOICE, "Bad padding choice"},
    {AES_ERR_HEX_DIGIT, "Expecting '0'..'9', 'a'..'f', 'A'..'F'"},
    {AES_ERR_NIBBLE_DIGIT, "Expecting '0'..'9', 'a'..'f', 'A'..'F', '_', or space"},
    {AES_ERR_NOT_ATTACHED, "aesAttach not called"},
    {AES_ERR_KEY_METHOD, "Expecting AES_NIBBLE_METHOD or AES_SHA256_METHOD"},
    {AES_ERR_BUFFER_SMALL, "Buffer is too small"},
    {AES_ERR_BUFFER_64K, "Buffer > 64K bytes"},
    {AES_ERR_PKCS7_PADDING, "PKCS7 padding error (file not encrypted with PKCS7 padding ?)"},
    {AES_ATTACH_OK, nullptr},
};

// Seven shifts per byte: after the byte enters the top, the seven top bits
// decide what is folded in, and the nine below only move up. The table holds
// the fold for each value of those seven bits.
constexpr std::array<uint16_t, 128> GerarDobras() {
  std::array<uint16_t, 128> t{};
  for (unsigned k = 0; k < 128; ++k) {
    unsigned r = k << 9;
    for (int i = 0; i < 7; ++i) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) & 0xFFFF : (r << 1) & 0xFFFF;
    t[k] = uint16_t(r);
  }
  return t;
}
constexpr std::array<uint16_t, 128> kDobras = GerarDobras();

int32_t aesParseHexDigits(const char* p, int n) {
  int32_t v = 0;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 0;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

uint16_t aesControlCheckValue(const uint8_t* bytes) {
  unsigned r = 0;
  for (int i = 0; i < kCoberto; ++i) {
    r ^= unsigned(bytes[i]) << 8;
    r = ((r << 7) & 0xFFFF) ^ kDobras[r >> 9];
  }
  return uint16_t(r);
}

AesControlBlock* aesResolveControl(void* Control) {
  if (!Control || *static_cast<const char*>(Control) == '*') return &aesDefaultControl;
  return static_cast<AesControlBlock*>(Control);
}

namespace {
// The last block that passed, byte for byte up to its check value: the same
// bytes again pass again, and comparing them costs far less than the sum.
// It holds a key schedule: it lives in the thread's own memory, wiped when
// the thread ends, and is wiped as soon as this thread sets a key anew.
// Byte 0 says whether it holds a block.
constexpr size_t kAprovado = kVerificacao + 2;
static_assert(1 + kAprovado <= plataforma::kMemoriaDaThread);

void EsquecerAprovado() {
  if (uint8_t* m = plataforma::MemoriaDaThread(); m && m[0]) Apagar(m, 1 + kAprovado);
}
}  // namespace

int32_t aesCheckControl(const AesControlBlock* bloco) {
  if (bloco->b[kMarcador] != kSelado) return AES_ERR_NOT_INITIALIZED;
  uint8_t* aprovado = plataforma::MemoriaDaThread();
  if (aprovado && aprovado[0] && std::memcmp(aprovado + 1, bloco->b, kAprovado) == 0) return AES_CONTROL_BLOCK_SIZE;
  uint16_t guardado = uint16_t(bloco->b[kVerificacao] | bloco->b[kVerificacao + 1] << 8);
  if (aesControlCheckValue(bloco->b) != guardado) return AES_ERR_CORRUPTED;
  if (aprovado) {
    std::memcpy(aprovado + 1, bloco->b, kAprovado);
    aprovado[0] = 1;
  }
  return AES_CONTROL_BLOCK_SIZE;
}

}  // namespace cifrador

using namespace cifrador;

extern "C" {

AES_API int32_t AES_CALL aesAttach(int32_t Flags) {
  Apagar(aesDefaultControl.b, sizeof aesDefaultControl.b);
  EsquecerAprovado();
  aesPadMode.store((Flags & AES_ATTACH_PKCS7) ? kFormatoPkcs7 : kFormatoCabecalho);
  EscolherCaminhos();
  aesAttached.store(true);
  return AES_ATTACH_OK;
}

AES_API int32_t AES_CALL aesInitAES(const unsigned char* KeyBuf, const unsigned char* Vector, int32_t Mode,
                                    int32_t Direction, void* Control) {
  if (!aesAttached.load()) return AES_ERR_NOT_ATTACHED;
  AesControlBlock* bloco = aesResolveControl(Control);
  const bool padrao = bloco == &aesDefaultControl;

  const uint8_t direcao = uint8_t(Direction);
  if (direcao != AES_ENCRYPT && direcao != AES_DECRYPT) return AES_ERR_KEY_DIRECTION;
  if (!KeyBuf) return AES_ERR_KEY_DATA;
  EsquecerAprovado();
  uint32_t w[kPalavrasChave];
  int rodadas = direcao == AES_ENCRYPT ? aesExpandEncryptKey(KeyBuf, w) : aesExpandDecryptKey(KeyBuf, w);
  uint8_t* b = bloco->b;
  b[kDirecao] = direcao;
  GravarLe32(b + kTamanhoChave, 256);
  for (int i = 0; i < kPalavrasChave; ++i) GravarLe32(b + kChavesRodada + 4 * i, w[i]);
  Apagar(w, sizeof w);
  GravarLe32(b + kRodadas, uint32_t(rodadas));

  // A refused mode leaves the new key part unsealed: the block then reads as damaged.
  const uint8_t modo = uint8_t(Mode);
  if (modo != AES_ECB_MODE && modo != AES_CBC_MODE) return AES_ERR_CIPHER_MODE;
  b[kModo] = modo;
  if (Vector)
    std::memcpy(b + kVetor, Vector, 16);
  else
    std::memset(b + kVetor, 0, 16);

  b[kMarcador] = kSelado;
  b[1] = 3;
  b[2] = 0;
  b[3] = 1;
  b[252] = 0;
  b[256] = 0;
  b[257] = 0;
  b[kDono] = padrao ? 1 : 2;
  uint16_t v = aesControlCheckValue(b);
  b[kVerificacao] = uint8_t(v);
  b[kVerificacao + 1] = uint8_t(v >> 8);
  return AES_CONTROL_BLOCK_SIZE;
}

AES_API int32_t AES_CALL aesVerifyControl(void* Control) { return aesCheckControl(aesResolveControl(Control)); }

AES_API int32_t AES_CALL aesErrorText(int32_t ErrCode, char* Buffer, int32_t BufLen) {
  // A buffer said to hold no byte gets none, not even the NUL.
  if (BufLen < 1) return AES_ERR_BUFFER_SMALL;
  Buffer[0] = '\0';
  for (const LinhaErro& linha : aesErrorTable) {
    if (linha.codigo == AES_ATTACH_OK) return 0;
    if (linha.codigo == ErrCode) {
      size_t n = std::strlen(linha.texto);
      if (n > size_t(BufLen - 1)) n = size_t(BufLen - 1);
      std::memcpy(Buffer, linha.texto, n);
      Buffer[n] = '\0';
      return int32_t(n);
    }
  }
  return 0;
}

AES_API int32_t AES_CALL aesGetInteger(void* /*Control*/, int32_t ParamName) {
  switch (ParamName) {
    case AES_GET_VERSION: return 0x0301;
    case AES_GET_CONTROL_SIZE: return AES_CONTROL_BLOCK_SIZE;
    case AES_GET_MARKED_VERSION: return aesParseHexDigits(aesVersionMarker + 5, 4);
    case AES_GET_MARKED_BUILD: return aesParseHexDigits(aesVersionMarker + 14, 4);
    default: return -1;
  }
}

AES_API int32_t AES_CALL aesSleep(int32_t MilliSecs) {
  if (MilliSecs < 0) return 0;
  plataforma::Dormir(MilliSecs);
  return 1;
}

}  // extern "C"
