// libFuzzer target: arbitrary files given to aesDecryptFile and
// aesReadDecrypt, in both formats, both modes and both cipher paths.
// Input: byte 0 chooses format (bit 0), mode (bit 1) and path (bit 2);
// bytes 1 and 2 choose BufLen; the rest is the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cifrador.h"

namespace {

std::string pasta;

void Limpar() {
  unlink((pasta + "/entrada").c_str());
  unlink((pasta + "/saida").c_str());
  rmdir(pasta.c_str());
}

void Gravar(const std::string& caminho, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(caminho.c_str(), "wb");
  if (!f) abort();
  if (n && std::fwrite(p, 1, n, f) != n) abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char modelo[] = "/tmp/cifrador-fuzz-XXXXXX";
  if (!mkdtemp(modelo)) abort();
  pasta = modelo;
  atexit(Limpar);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho < 3) return 0;
  const uint8_t escolha = dados[0];
  // BufLen from -32 to 65503: every size around a body, negative ones too.
  const int32_t bufLen = int32_t((dados[1] << 8 | dados[2]) % 65536) - 32;
  const std::string entrada = pasta + "/entrada", saida = pasta + "/saida";
  Gravar(entrada, dados + 3, tamanho - 3);

  if (escolha & 4)
    setenv("CIFRADOR_SO_TABELAS", "1", 1);
  else
    unsetenv("CIFRADOR_SO_TABELAS");
  aesAttach(escolha & 1);
  static const uint8_t chave[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  static const uint8_t vetor[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
  uint8_t bloco[AES_CONTROL_BLOCK_SIZE] = {};
  if (aesInitAES(chave, vetor, (escolha & 2) ? AES_CBC_MODE : AES_ECB_MODE, AES_DECRYPT, bloco) != 284) abort();

  const int32_t r = aesDecryptFile(bloco, entrada.c_str(), saida.c_str());
  if (r > int32_t(tamanho)) abort();  // never more plaintext than file

  // Exactly BufLen bytes, so that the sanitizer sees any write past them.
  std::vector<uint8_t> buffer(bufLen > 0 ? size_t(bufLen) : 0);
  const int32_t n = aesReadDecrypt(bloco, entrada.c_str(), buffer.data(), bufLen);
  if (n > 0 && n > bufLen) abort();
  if (aesVerifyControl(bloco) != 284) abort();  // the runs leave the block as it was
  return 0;
}
