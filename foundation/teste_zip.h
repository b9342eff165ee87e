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
}  // namespace teste_zip
