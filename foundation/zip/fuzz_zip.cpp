// libFuzzer entry: any bytes as an archive, every entry extracted into a
// sink that only counts.
#include <cstddef>
#include <cstdint>

#include "foundation/zip/leitor_zip.h"

namespace {
class Contador : public zip::Destino {
public:
  bool escrever(const uint8_t*, size_t n) override {
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  zip::FonteMemoria fonte(dados, n);
  zip::Preparado p;
  if (zip::Preparar(fonte, 64ull << 20, p) != zip::Erro::Nenhum) return 0;
  for (const zip::Entrada& e : p.entradas) {
    if (e.pasta) continue;  // folders carry no data
    Contador c;
    const zip::Erro r = zip::Extrair(fonte, e, c);
    if (c.bytes > e.tamanho) __builtin_trap();  // never past the declared size
    if (r == zip::Erro::Nenhum && c.bytes != e.tamanho) __builtin_trap();
  }
  return 0;
}
