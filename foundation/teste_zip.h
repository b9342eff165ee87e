// A small ZIP writer for the extraction's tests and bench: one archive of
// (name, content) pairs, in their order, stored or deflated; and archives
// of some gigabytes as their few bytes and the holes between them.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// An archive too large to hold or to write out whole: its bytes where they
// lie, zeros everywhere else (a sparse file), and its size.
struct Esparso {
  uint64_t tamanho = 0;
  std::vector<std::pair<uint64_t, std::string>> pedacos;  // in order, apart

  void Por(uint64_t em, const std::string& bytes) {
    pedacos.emplace_back(em, bytes);
    tamanho = std::max(tamanho, em + bytes.size());
  }
  // n bytes from em, within the size.
  void Ler(uint64_t em, char* dados, size_t n) const {
    std::memset(dados, 0, n);
    for (const auto& [de, bytes] : pedacos) {
      const uint64_t inicio = std::max(em, de), fim = std::min(em + n, de + bytes.size());
      if (inicio < fim) std::memcpy(dados + (inicio - em), bytes.data() + (inicio - de), fim - inicio);
    }
  }
};

// An entry whose local header starts at em.
struct Colocada {
  std::string nome, dados;
  bool deflate = false;
  uint64_t em = 0;
};

// The entries where they are placed, in their order and apart, with
// nothing that the directory names between them, and their central
// directory at diretorio_em, past the last. The end records tell the
// directory's size as declarado and count contar entries when those are
// given (what lies between its real headers and the end records is zeros).
// Values too large for the plain fields go to ZIP64 ones, with the marker
// in the plain field, as zipfile writes them.
inline Esparso Colocar(const std::vector<Colocada>& entradas, uint64_t diretorio_em,
                       uint64_t declarado = UINT64_MAX, uint64_t contar = UINT64_MAX) {
  const auto L = [](std::string& s, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> 8 * i & 0xFF);
  };
  Esparso z;
  std::string central;
  for (const Colocada& e : entradas) {
    const std::string gravado = e.deflate ? Deflate(e.dados) : e.dados;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(e.dados.data()), static_cast<uInt>(e.dados.size()));
    const bool zip64 = e.em >= 0xFFFFFFFF;
    std::string local;
    L(local, 0x04034b50, 4);
    L(central, 0x02014b50, 4), L(central, 45, 2);
    for (std::string* s : {&local, &central}) {  // version, flags, method, time, date, CRC, sizes, name, extra
      L(*s, zip64 ? 45 : 20, 2), L(*s, 0, 2), L(*s, e.deflate ? 8 : 0, 2), L(*s, 0, 2), L(*s, 0x21, 2);
      L(*s, crc, 4), L(*s, gravado.size(), 4), L(*s, e.dados.size(), 4), L(*s, e.nome.size(), 2);
      L(*s, s == &central && zip64 ? 12 : 0, 2);
    }
    L(central, 0, 2), L(central, 0, 2), L(central, 0, 2), L(central, 0, 4), L(central, zip64 ? 0xFFFFFFFF : e.em, 4);
    central += e.nome;
    if (zip64) L(central, 1, 2), L(central, 8, 2), L(central, e.em, 8);
    z.Por(e.em, local + e.nome + gravado);
  }
  z.Por(diretorio_em, central);
  const uint64_t tamanho = declarado == UINT64_MAX ? central.size() : declarado;
  const uint64_t total = contar == UINT64_MAX ? entradas.size() : contar;
  const uint64_t fim = diretorio_em + tamanho;
  std::string r;
  if (total >= 0xFFFF || tamanho >= 0xFFFFFFFF || diretorio_em >= 0xFFFFFFFF) {
    L(r, 0x06064b50, 4), L(r, 44, 8), L(r, 45, 2), L(r, 45, 2), L(r, 0, 4), L(r, 0, 4);
    L(r, total, 8), L(r, total, 8), L(r, tamanho, 8), L(r, diretorio_em, 8);
    L(r, 0x07064b50, 4), L(r, 0, 4), L(r, fim, 8), L(r, 1, 4);
  }
  L(r, 0x06054b50, 4), L(r, 0, 2), L(r, 0, 2);
  L(r, std::min<uint64_t>(total, 0xFFFF), 2), L(r, std::min<uint64_t>(total, 0xFFFF), 2);
  L(r, std::min<uint64_t>(tamanho, 0xFFFFFFFF), 4), L(r, std::min<uint64_t>(diretorio_em, 0xFFFFFFFF), 4), L(r, 0, 2);
  z.Por(fim, r);
  return z;
}

// One stored entry, "um.txt" holding "1", then a central directory declared
// tamanho bytes long, from its one real header on, counting entradas.
// tamanho 52 and entradas 1 make the valid archive.
inline Esparso Diretorio_Declarado(uint64_t tamanho, uint64_t entradas) {
  return Colocar({{"um.txt", "1", false, 0}}, 37, tamanho, entradas);
}

// Bytes that compress a little, like an executable's.
inline std::string Conteudo(uint32_t semente, size_t n) {
  std::string r;
  for (uint32_t x = semente; r.size() < n;) {
    x = x * 1103515245 + 12345;
    r.append(1 + (x & 3), static_cast<char>(x >> 16));
  }
  r.resize(n);
  return r;
}

// A valid archive of some 4 GiB with little more than a hundred kilobytes
// of data: entries whose local headers lie above 2 GiB (a plain offset with
// its top bit set), across 4 GiB (the header below, the data above) and
// above 4 GiB (a ZIP64 offset), and its directory above 4 GiB. Only holes
// lie between them.
inline std::vector<Colocada> Acima_De_4GiB() {
  return {
      {"primeiro.txt", "antes de 2 GiB\r\n", false, 0},
      {"acima_2g/dados.bin", Conteudo(7, 100000), true, (1ull << 31) + 4096},
      {"cruza_4g.bin", Conteudo(8, 5000), false, (1ull << 32) - 1000},
      {"acima_4g.txt", "depois de 4 GiB\r\n", true, (1ull << 32) + (1 << 20)},
  };
}
constexpr uint64_t DIRETORIO_ACIMA_DE_4GIB = (1ull << 32) + (2 << 20);
}  // namespace teste_zip
