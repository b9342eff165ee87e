// A small ZIP writer for the extraction's tests and bench: one archive of
// (name, content) pairs, in their order, stored or deflated.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace teste_zip {
inline std::string Deflate(const std::string& dados) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string r(deflateBound(&z, static_cast<uLong>(dados.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(r.data());
  z.avail_out = static_cast<uInt>(r.size());
  deflate(&z, Z_FINISH);
  r.resize(z.total_out);
  deflateEnd(&z);
  return r;
}

// Empty contents are always stored.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& entradas, bool deflate = false) {
  std::string locais, central;
  const auto L16 = [](std::string& z, uint32_t v) {
    z += static_cast<char>(v & 0xFF);
    z += static_cast<char>(v >> 8 & 0xFF);
  };
  const auto L32 = [&](std::string& z, uint32_t v) {
    L16(z, v & 0xFFFF);
    L16(z, v >> 16);
  };
  for (const auto& [nome, dados] : entradas) {
    const bool compactar = deflate && !dados.empty();
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
    const std::string gravado = compactar ? Deflate(dados) : dados;
    const auto deslocamento = static_cast<uint32_t>(locais.size());
    L32(locais, 0x04034b50);
    L32(central, 0x02014b50);
    L16(central, 20);
    for (std::string* z : {&locais, &central}) {
      L16(*z, 20), L16(*z, 0), L16(*z, compactar ? 8 : 0), L16(*z, 0), L16(*z, 0x21);  // version, flags, method, time, date
      L32(*z, crc), L32(*z, static_cast<uint32_t>(gravado.size())), L32(*z, static_cast<uint32_t>(dados.size()));
      L16(*z, static_cast<uint32_t>(nome.size())), L16(*z, 0);
    }
    L16(central, 0), L16(central, 0), L16(central, 0), L32(central, 0), L32(central, deslocamento);
    locais += nome + gravado;
    central += nome;
  }
  std::string z = locais + central;
  const auto total = static_cast<uint32_t>(entradas.size());
  L32(z, 0x06054b50), L16(z, 0), L16(z, 0), L16(z, total), L16(z, total);
  L32(z, static_cast<uint32_t>(central.size())), L32(z, static_cast<uint32_t>(locais.size())), L16(z, 0);
  return z;
}

// The four values of an end record that a ZIP64 end record repeats, in
// their order: entries on this disk, entries in all, the directory's size
// and its offset.
struct Fim {
  uint64_t no_disco = 0, total = 0, tamanho = 0, deslocamento = 0;
};

// The values of the plain end record that ends z (no comment).
inline Fim Fim_De(const std::string& z) {
  const auto L = [&](size_t em, size_t n) {
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = v << 8 | static_cast<uint8_t>(z[z.size() - 22 + em + i]);
    return v;
  };
  return {L(8, 2), L(10, 2), L(12, 4), L(16, 4)};
}

// z, an archive that Zip made, with a ZIP64 end record holding zip64 and
// its locator put before the plain end record, as writers that do not know
// the sizes ahead put them. The plain record holds the marker (0xFFFF,
// 0xFFFFFFFF) in place of the values whose bit is set in marcados (1, 2, 4,
// 8 in Fim's order), its own value elsewhere. The locator points desvio
// bytes past the ZIP64 record.
inline std::string Com_Fim64(const std::string& z, const Fim& zip64, unsigned marcados = 0, int64_t desvio = 0) {
  const auto L = [](std::string& s, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> 8 * i & 0xFF);
  };
  const Fim simples = Fim_De(z);
  std::string r = z.substr(0, z.size() - 22);
  const uint64_t pos64 = r.size();
  L(r, 0x06064b50, 4), L(r, 44, 8), L(r, 45, 2), L(r, 45, 2), L(r, 0, 4), L(r, 0, 4);
  L(r, zip64.no_disco, 8), L(r, zip64.total, 8), L(r, zip64.tamanho, 8), L(r, zip64.deslocamento, 8);
  L(r, 0x07064b50, 4), L(r, 0, 4), L(r, pos64 + static_cast<uint64_t>(desvio), 8), L(r, 1, 4);
  L(r, 0x06054b50, 4), L(r, 0, 2), L(r, 0, 2);
  L(r, marcados & 1 ? 0xFFFF : simples.no_disco, 2), L(r, marcados & 2 ? 0xFFFF : simples.total, 2);
  L(r, marcados & 4 ? 0xFFFFFFFF : simples.tamanho, 4), L(r, marcados & 8 ? 0xFFFFFFFF : simples.deslocamento, 4);
  L(r, 0, 2);
  return r;
}
}  // namespace teste_zip
