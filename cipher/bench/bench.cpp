// Throughput of the library beside OpenSSL's libcrypto (EVP), same sizes,
// same run. Without arguments it measures the accelerated paths, then runs
// itself again with the table path forced and OpenSSL's AES and SHA
// instructions turned off (OPENSSL_ia32cap).
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cifrador.h"

namespace {

using Relogio = std::chrono::steady_clock;

// MB/s of `passo` over `bytes` per call, after a short warm-up.
double Medir(size_t bytes, const std::function<void()>& passo) {
  // The 16 untimed calls keep first-call costs out of the measured time.
  for (int i = 0; i < 16; ++i) passo();
  // The loop runs until at least 250 ms have passed. The clock is read only once every 64 calls,
  // so reading it weighs little even on 16-byte calls.
  const auto alvo = std::chrono::milliseconds(250);
  size_t chamadas = 0;
  const auto inicio = Relogio::now();
  auto agora = inicio;
  do {
    for (int i = 0; i < 64; ++i) passo();
    chamadas += 64;
    agora = Relogio::now();
  } while (agora - inicio < alvo);
  const double s = std::chrono::duration<double>(agora - inicio).count();
  // Decimal megabytes per second. For example, 1,000,000 calls of 4096 bytes in 0.25 s give 4096e6
  // / 0.25 / 1e6 = 16384 MB/s.
  return double(chamadas) * double(bytes) / s / 1e6;
}

void Linha(const char* nome, size_t n, double nosso, double deles) {
  // The last column is ours over theirs, so a value above 1 means the library was faster.
  std::printf("%-22s %6zu B  %9.2f MB/s  %9.2f MB/s  %5.2f\n", nome, n, nosso, deles, nosso / deles);
}

// Owns one EVP context and frees it when it leaves scope, so each mode in Blocos and each
// EvpArquivo call starts from a fresh context.
struct Evp {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~Evp() { EVP_CIPHER_CTX_free(ctx); }
};

const uint8_t kChave[32] = {7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0,
                            1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t kVetor[16] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};

void Blocos(size_t n) {
  // Decryption is timed over the same filler bytes, not over real ciphertext; only speed is
  // compared here.
  std::vector<uint8_t> in(n, 0x5A), out(n);
  for (bool cbc : {false, true})
    for (bool cifrar : {true, false}) {
      uint8_t bloco[AES_CONTROL_BLOCK_SIZE];
      aesInitAES(kChave, kVetor, cbc ? AES_CBC_MODE : AES_ECB_MODE, cifrar ? AES_ENCRYPT : AES_DECRYPT, bloco);
      auto f = cifrar ? aesEncryptBlocks : aesDecryptBlocks;
      // In CBC, aesEncryptBlocks/aesDecryptBlocks put the control block back after each call, so
      // every timed call starts from kVetor again.
      const double nosso = Medir(n, [&] { f(bloco, in.data(), int32_t(n), out.data()); });

      Evp e;
      const EVP_CIPHER* tipo = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
      EVP_CipherInit_ex(e.ctx, tipo, nullptr, kChave, kVetor, cifrar);
      // With padding on, EVP decryption would hold back the last block in Update, so fewer than n
      // bytes would come out per call.
      EVP_CIPHER_CTX_set_padding(e.ctx, 0);
      int len = 0;
      const double deles = Medir(n, [&] {
        if (cbc) EVP_CipherInit_ex(e.ctx, nullptr, nullptr, nullptr, kVetor, -1);  // each call from the IV, as ours
        EVP_CipherUpdate(e.ctx, out.data(), &len, in.data(), int(n));
      });
      std::string nome = std::string(cbc ? "CBC " : "ECB ") + (cifrar ? "encrypt" : "decrypt");
      Linha(nome.c_str(), n, nosso, deles);
    }
}

void Hash(size_t n) {
  std::vector<uint8_t> in(n, 0x33);
  uint8_t h[32];
  const double nosso = Medir(n, [&] { aesSha256Data(in.data(), int32_t(n), h); });
  unsigned tamanho = 0;
  // A one-shot digest over the whole buffer, matching the single call made on our side.
  const double deles = Medir(n, [&] { EVP_Digest(in.data(), n, h, &tamanho, EVP_sha256(), nullptr); });
  Linha("SHA-256", n, nosso, deles);
}

// The reference for the file exports: read, EVP with PKCS7 padding, write.
void EvpArquivo(bool cifrar, const char* de, const char* para, std::vector<uint8_t>& buffer) {
  // One read of at most buffer.size() - 32 bytes. Arquivos sizes the buffer at n + 64, so the
  // largest input fits: 4096 plain bytes encrypt to 4112, and 4112 ≤ 4128.
  FILE* f = std::fopen(de, "rb");
  size_t n = std::fread(buffer.data(), 1, buffer.size() - 32, f);
  std::fclose(f);
  std::vector<uint8_t> saida(n + 32);
  Evp e;
  EVP_CipherInit_ex(e.ctx, EVP_aes_256_cbc(), nullptr, kChave, kVetor, cifrar);
  int a = 0, b = 0;
  EVP_CipherUpdate(e.ctx, saida.data(), &a, buffer.data(), int(n));
  // On encryption Final appends the PKCS7 block; on decryption it checks the padding and strips
  // it. That is why saida has 32 spare bytes.
  EVP_CipherFinal_ex(e.ctx, saida.data() + a, &b);
  f = std::fopen(para, "wb");
  std::fwrite(saida.data(), 1, size_t(a + b), f);
  std::fclose(f);
}

void Arquivos(size_t n, const std::string& pasta) {
  const std::string claro = pasta + "/claro", cifrado = pasta + "/cifrado", volta = pasta + "/volta";
  const std::string evp = pasta + "/evp", evpVolta = pasta + "/evp-volta";
  std::vector<uint8_t> dados(n, 0x77), buffer(n + 64);
  FILE* f = std::fopen(claro.c_str(), "wb");
  std::fwrite(dados.data(), 1, n, f);
  std::fclose(f);
  // The attach flag here is the PKCS7 one, matching the padding EvpArquivo uses, so both sides
  // write files of the same shape.
  aesAttach(AES_ATTACH_PKCS7);
  uint8_t e[AES_CONTROL_BLOCK_SIZE], d[AES_CONTROL_BLOCK_SIZE];
  aesInitAES(kChave, kVetor, AES_CBC_MODE, AES_ENCRYPT, e);
  aesInitAES(kChave, kVetor, AES_CBC_MODE, AES_DECRYPT, d);
  // Encryption is timed before decryption because the decrypt steps read the files that these
  // encrypt steps wrote.
  const double cifraNossa = Medir(n, [&] { aesEncryptFile(e, claro.c_str(), cifrado.c_str()); });
  const double cifraDeles = Medir(n, [&] { EvpArquivo(true, claro.c_str(), evp.c_str(), buffer); });
  const double decifraNossa = Medir(n, [&] { aesDecryptFile(d, cifrado.c_str(), volta.c_str()); });
  const double decifraDeles = Medir(n, [&] { EvpArquivo(false, evp.c_str(), evpVolta.c_str(), buffer); });
  Linha("file encrypt (CBC)", n, cifraNossa, cifraDeles);
  Linha("file decrypt (CBC)", n, decifraNossa, decifraDeles);
  // The directory must be empty before main can rmdir it.
  for (const std::string& p : {claro, cifrado, volta, evp, evpVolta}) unlink(p.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Only the re-executed child gets --tabelas, which keeps it from executing itself again.
  const bool tabelas = argc > 1 && std::strcmp(argv[1], "--tabelas") == 0;
#if defined(__SANITIZE_ADDRESS__)
  std::printf("warning: built with sanitizers, figures mean little (use a Release build without TY_SANITIZE)\n");
#endif
  std::printf("\n%s\n", tabelas ? "table path; OpenSSL without its AES and SHA instructions"
                                  : "accelerated path; OpenSSL as it comes");
  std::printf("%-22s %8s  %14s  %14s  %5s\n", "operation", "size", "Cifrador", "OpenSSL", "ratio");
  // The plain attach is done before any export is timed.
  aesAttach(0);
  const size_t tamanhos[] = {16, 4096, 65536};
  for (size_t n : tamanhos) Blocos(n);
  for (size_t n : tamanhos) Hash(n);
  // mkdtemp replaces the trailing XXXXXX in place, so modelo then holds the real directory name.
  char modelo[] = "/tmp/cifrador-bench-XXXXXX";
  if (!mkdtemp(modelo)) return 1;
  for (size_t n : tamanhos) Arquivos(n, modelo);
  rmdir(modelo);
  // Output still in the buffer would be lost when exec replaces the process image.
  std::fflush(stdout);

  if (!tabelas) {
    setenv("CIFRADOR_SO_TABELAS", "1", 1);
    // OpenSSL reads OPENSSL_ia32cap when it starts up in the new image. Setting it and then
    // executing is what makes it take effect for the second run.
    setenv("OPENSSL_ia32cap", "~0x200000000000000:~0x20000000", 1);
    execl("/proc/self/exe", argv[0], "--tabelas", static_cast<char*>(nullptr));
    // Reached only if execl failed.
    std::perror("exec");
    return 1;
  }
  return 0;
}
