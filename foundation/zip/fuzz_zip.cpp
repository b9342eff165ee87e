// libFuzzer entry: any bytes as an archive, every entry extracted into a
// sink that only counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// An accepted archive: no control character in a name, and no file that
// shares its path (ASCII case folded) with another entry or with a folder
// implied by a deeper name.
void Conferir_Nomes(const std::vector<zip::Entrada>& entradas) {
  struct Chave {
    std::u16string caminho;
    bool pasta;
  };
  std::vector<Chave> chaves;
  for (const zip::Entrada& e : entradas) {
    std::u16string c;
    for (const std::u16string& p : e.partes) {
      if (!c.empty()) c += u'\\';
      for (char16_t x : p) {
        if (x < 0x20 || (x >= 0x7F && x <= 0x9F)) __builtin_trap();
        c += x >= u'a' && x <= u'z' ? static_cast<char16_t>(x - 32) : x;
      }
    }
    chaves.push_back({c, e.pasta});
  }
  std::sort(chaves.begin(), chaves.end(), [](const Chave& a, const Chave& b) { return a.caminho < b.caminho; });
  for (size_t i = 0; i < chaves.size(); ++i) {
    if (chaves[i].pasta) continue;
    if (i > 0 && chaves[i - 1].caminho == chaves[i].caminho) __builtin_trap();
    if (i + 1 < chaves.size() && chaves[i + 1].caminho == chaves[i].caminho) __builtin_trap();
    // Names below this file as a folder sort right after its "\".
    const std::u16string abaixo = chaves[i].caminho + u'\\';
    const auto it = std::lower_bound(chaves.begin(), chaves.end(), abaixo,
                                     [](const Chave& a, const std::u16string& b) { return a.caminho < b; });
    if (it != chaves.end() && it->caminho.compare(0, abaixo.size(), abaixo) == 0) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  zip::FonteMemoria fonte(dados, n);
  zip::Preparado p;
  if (zip::Preparar(fonte, 64ull << 20, p) != zip::Erro::Nenhum) return 0;
  Conferir_Nomes(p.entradas);
  for (const zip::Entrada& e : p.entradas) {
    if (e.pasta) continue;  // folders carry no data
    Contador c;
    const zip::Erro r = zip::Extrair(fonte, e, c);
    if (c.bytes > e.tamanho) __builtin_trap();  // never past the declared size
    if (r == zip::Erro::Nenhum && c.bytes != e.tamanho) __builtin_trap();
  }
  return 0;
}
