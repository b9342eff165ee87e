// The two encrypted file formats, written and read in runs of 65536 bytes.
#include "interno.h"
#include "plataforma.h"

using namespace cifrador;
using plataforma::Arquivo;

namespace {

constexpr int32_t kCorrida = 65536;
constexpr int32_t kCorridaComPad = kCorrida + 16;
// Results are 32-bit counts: a larger file could not be answered truthfully.
constexpr int64_t kMaiorArquivo = 0x7FFFFFFF - 16;

bool Pkcs7() { return aesPadMode.load() == kFormatoPkcs7; }

// One plaintext run of L bytes with 16 bytes of room behind it, encrypted
// into `saida`.
int32_t aesEncryptChunk(void* Control, uint8_t* corrida, int32_t L, bool ultima, uint8_t* saida) {
  const bool pkcs7 = Pkcs7();
  const int32_t n = (L % 16) ? 16 - L % 16 : 0;
  if (n > 0) {
    std::memset(corrida + L, pkcs7 ? n : 0, size_t(n));
    L += n;
  }
  if (pkcs7 && ultima && n == 0) {
    std::memset(corrida + L, 16, 16);
    L += 16;
  }
  int32_t r = aesEncryptBlocks(Control, corrida, L, saida);
  return r < 0 ? r : L;
}

int32_t aesDecryptChunk(void* Control, const uint8_t* corrida, int32_t L, bool ultima, uint8_t pad,
                        uint8_t* saida) {
  if (L % 16) return AES_ERR_NOT_MULTIPLE_16;
  int32_t r = aesDecryptBlocks(Control, corrida, L, saida);
  if (r < 0 || !ultima) return r;
  if (!Pkcs7()) {
    // A pad count beyond the run only comes from a damaged header.
    return pad > r ? AES_ERR_BLOCK_LENGTH : r - pad;
  }
  if (r == 0) return 0;
  const int32_t v = saida[r - 1];
  return r - v < 0 ? AES_ERR_PKCS7_PADDING : r - v;
}

// A PKCS7 file whose plaintext fills its last run exactly ends in one run of
// 65552 bytes (the run and its padding block, chained together). Its body is
// then k runs and 16 bytes, as is that of a file with a short last run; only
// the last block tells them apart: chained to the block before it, it gives
// sixteen bytes 16 in the first case.
bool UltimaCorridaUnida(Arquivo& entrada, AesControlBlock* bloco, int64_t corpo) {
  if (!Pkcs7() || corpo < kCorridaComPad || (corpo - 16) % kCorrida != 0) return false;
  uint8_t fim[32], claro[32];
  if (!entrada.IrPara(corpo - 32) || entrada.Ler(fim, 32) != 32) return false;
  AesControlBlock copia = *bloco;
  if (aesDecryptBlockRun(&copia, fim, 32 * 8, claro) != 32) return false;
  for (int i = 16; i < 32; ++i)
    if (claro[i] != 16) return false;
  return true;
}

// The start that the reading exports share: the block test, then the
// input and its size.
int32_t AbrirEntrada(AesControlBlock* bloco, const char* InputFile, Arquivo& entrada, int64_t& tamanho) {
  int32_t r = aesCheckControl(bloco);
  if (r < 0) return r;
  entrada = Arquivo::AbrirLeitura(InputFile);
  if (!entrada) return AES_ERR_OPEN_FILE;
  tamanho = entrada.Tamanho();
  return tamanho < 0 ? AES_ERR_READ_FILE : 0;
}

}  // namespace

extern "C" {

AES_API int32_t AES_CALL aesEncryptFile(void* Control, const char* InputFile, const char* OutputFile) {
  Arquivo entrada;
  int64_t tamanho = 0;
  int32_t r = AbrirEntrada(aesResolveControl(Control), InputFile, entrada, tamanho);
  if (r < 0) return r;
  if (tamanho > kMaiorArquivo) return AES_ERR_BLOCK_LENGTH;
  Arquivo saida = Arquivo::Criar(OutputFile);
  if (!saida) return AES_ERR_CREATE_FILE;
  if (!entrada.IrPara(0)) return AES_ERR_READ_FILE;
  const int64_t corridas = (tamanho + kCorrida - 1) / kCorrida;

  if (!Pkcs7()) {
    const uint8_t pad = uint8_t((16 - tamanho % 16) % 16);
    if (!saida.Escrever(&pad, 1)) return AES_ERR_WRITE_FILE;
  }
  uint8_t buffer[kCorridaComPad];
  int32_t total = 0;
  for (int64_t i = 1; i <= corridas; ++i) {
    int32_t n = entrada.Ler(buffer, kCorrida);
    if (n < 0) return AES_ERR_READ_FILE;  // never a short file reported as whole
    if (n == 0) break;
    r = aesEncryptChunk(Control, buffer, n, i == corridas, buffer);
    if (r < 0) return r;
    if (!saida.Escrever(buffer, r)) return AES_ERR_WRITE_FILE;
    total += r;
  }
  return total;
}

AES_API int32_t AES_CALL aesDecryptFile(void* Control, const char* InputFile, const char* OutputFile) {
  AesControlBlock* bloco = aesResolveControl(Control);
  Arquivo entrada;
  int64_t tamanho = 0;
  int32_t r = AbrirEntrada(bloco, InputFile, entrada, tamanho);
  if (r < 0) return r;
  if (tamanho > kMaiorArquivo) return AES_ERR_BLOCK_LENGTH;
  int64_t corpo = tamanho;
  int64_t inicio = 0;
  uint8_t pad = 0;
  if (!Pkcs7()) {
    if (!entrada.IrPara(0) || entrada.Ler(&pad, 1) != 1) return AES_ERR_READ_FILE;
    corpo = tamanho - 1;
    inicio = 1;
  }
  int64_t corridas = (corpo + kCorrida - 1) / kCorrida;
  const bool unida = UltimaCorridaUnida(entrada, bloco, corpo);
  if (unida) --corridas;
  if (!entrada.IrPara(inicio)) return AES_ERR_READ_FILE;
  Arquivo saida = Arquivo::Criar(OutputFile);
  if (!saida) return AES_ERR_CREATE_FILE;

  uint8_t buffer[kCorridaComPad];
  int32_t total = 0;
  for (int64_t i = 1; i <= corridas; ++i) {
    const bool ultima = i == corridas;
    int32_t n = entrada.Ler(buffer, ultima && unida ? kCorridaComPad : kCorrida);
    if (n < 0) return AES_ERR_READ_FILE;
    if (n == 0) break;
    r = aesDecryptChunk(Control, buffer, n, ultima, pad, buffer);
    if (r < 0) return r;
    if (r > 0) {
      if (!saida.Escrever(buffer, r)) return AES_ERR_WRITE_FILE;
      total += r;
    }
  }
  return total;
}

AES_API int32_t AES_CALL aesEncryptWrite(void* Control, const unsigned char* Data, int32_t DataLen,
                                         const char* OutputFile) {
  int32_t r = aesCheckControl(aesResolveControl(Control));
  if (r < 0) return r;
  if (DataLen > kCorrida) return AES_ERR_BUFFER_64K;
  if (DataLen < 0) return AES_ERR_BLOCK_LENGTH;
  Arquivo saida = Arquivo::Criar(OutputFile);
  if (!saida) return AES_ERR_CREATE_FILE;
  if (!Pkcs7()) {
    const uint8_t pad = uint8_t((16 - DataLen % 16) % 16);
    if (!saida.Escrever(&pad, 1)) return AES_ERR_WRITE_FILE;
  }
  // The caller's buffer has room for the padding, which is written there.
  uint8_t buffer[kCorridaComPad];
  r = aesEncryptChunk(Control, const_cast<unsigned char*>(Data), DataLen, true, buffer);
  if (r < 0) return r;
  // An empty run in the header format is the complete one-byte file.
  if (r > 0 && !saida.Escrever(buffer, r)) return AES_ERR_WRITE_FILE;
  return r;
}

AES_API int32_t AES_CALL aesReadDecrypt(void* Control, const char* InputFile, unsigned char* Buffer,
                                        int32_t BufLen) {
  Arquivo entrada;
  int64_t tamanho = 0;
  int32_t r = AbrirEntrada(aesResolveControl(Control), InputFile, entrada, tamanho);
  if (r < 0) return r;
  int64_t corpo = tamanho;
  uint8_t pad = 0;
  if (!Pkcs7()) {
    if (entrada.Ler(&pad, 1) != 1) return AES_ERR_READ_FILE;
    corpo = tamanho - 1;
  }
  if (corpo > kCorrida) return AES_ERR_BUFFER_64K;
  if (corpo % 16) return AES_ERR_NOT_MULTIPLE_16;
  // A negative BufLen is no room at all, not a huge one.
  if (BufLen < 0 || BufLen < corpo) return AES_ERR_BUFFER_SMALL;
  int32_t n = entrada.Ler(Buffer, int32_t(corpo));
  if (n < 0) return AES_ERR_READ_FILE;
  if (n == 0) return 0;
  return aesDecryptChunk(Control, Buffer, n, true, pad, Buffer);
}

}  // extern "C"
