// A ZIP reader over zlib's raw inflate, without any system header: it reads
// the central directory, checks everything that can be checked before a byte
// is written, and inflates one entry at a time into a sink, never beyond the
// entry's declared size, checking its size and CRC-32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zip {

// Where the archive's bytes come from.
class Fonte {
public:
  virtual ~Fonte() = default;
  virtual uint64_t tamanho() const = 0;
  // Exactly n bytes from position pos; false on a failure or a short read.
  virtual bool ler(uint64_t pos, void* dados, size_t n) = 0;
};

class FonteMemoria final : public Fonte {
public:
  FonteMemoria(const void* dados, size_t n) : dados_(static_cast<const uint8_t*>(dados)), n_(n) {}
  uint64_t tamanho() const override { return n_; }
  bool ler(uint64_t pos, void* dados, size_t n) override;

private:
  const uint8_t* dados_;
  size_t n_;
};

// Where an entry's bytes go.
class Destino {
public:
  virtual ~Destino() = default;
  virtual bool escrever(const uint8_t* dados, size_t n) = 0;
};

enum class Erro {
  Nenhum,
  FalhaDeLeitura,
  NaoEhZip,
  DiretorioInvalido,
  Zip64Diferente,  // the ZIP64 end record tells the directory otherwise than the plain one
  DiretorioGrande,  // declared above DIRETORIO_MAXIMO
  CabecalhoLocalInvalido,
  CabecalhoLocalDiferente,
  NomeInvalido,
  NomePerigoso,
  NomeRepetido,
  ArquivoEPasta,
  Cifrada,
  MetodoNaoSuportado,
  LimiteExcedido,
  DadosInvalidos,
  DadosTruncados,
  ExcedeTamanho,
  TamanhoDiferente,
  CrcDiferente,
  FalhaDeEscrita,
};
// A short Portuguese description for the log.
const char16_t* Texto(Erro e);

constexpr uint16_t ARMAZENADO = 0, DEFLATE = 8;

// The largest central directory read. It is read whole and its entries
// take several times its size in memory: far below what a 32-bit process
// can address, and the same on every build, so that an archive is taken or
// refused alike on both. Hundreds of thousands of entries, as tools write
// them, fit.
constexpr uint64_t DIRETORIO_MAXIMO = 64ull << 20;

struct Entrada {
  std::string nome_bruto;  // the bytes the central directory holds
  bool nome_utf8 = false;  // general-purpose flag bit 11
  uint16_t bandeiras = 0, metodo = 0, hora_dos = 0, data_dos = 0;
  uint32_t crc32 = 0;
  uint64_t comprimido = 0, tamanho = 0, deslocamento = 0;
  // Filled by Preparar from the checked name.
  std::u16string nome;
  std::vector<std::u16string> partes;
  bool pasta = false;
};

// The central directory, ZIP64 included; one archive on one disk.
Erro Ler_Diretorio(Fonte& fonte, std::vector<Entrada>& entradas);

struct Preparado {
  std::vector<Entrada> entradas;
  uint64_t total = 0;            // the declared uncompressed total
  uint64_t diretorio = 0;        // the central directory's declared size
  size_t indice = SIZE_MAX;      // the entry that refused the archive, if any
  size_t anterior = SIZE_MAX;    // the earlier entry it clashes with, if any
};
// Everything that can be refused before a byte is written: the directory
// (its headers fill its declared size, as many as the end record counts;
// a ZIP64 end record beside it must tell the values it holds alike; no
// larger than DIRETORIO_MAXIMO), a local header that tells an entry
// otherwise than the directory, an entry whose data reach past the end of
// the archive, every name, names that land on the same path as Windows
// compares them (upper-cased, either slash: two files, or a file and a
// folder, explicit or implied by a deeper name; folders merge), encrypted
// entries, methods other than stored and deflate, stored entries whose two
// sizes differ, and a declared total above limite.
Erro Preparar(Fonte& fonte, uint64_t limite, Preparado& preparado);

// The working memory of Extrair, made once for the entries of an archive:
// fresh zero-filled blocks for every entry cost more than a small entry's
// own writing.
class Memoria {
public:
  Memoria();
  uint8_t* entrada() { return entrada_.get(); }
  uint8_t* saida() { return saida_.get(); }

private:
  std::unique_ptr<uint8_t[]> entrada_, saida_;
};

// Writes one entry's data into the sink (nothing for a folder).
Erro Extrair(Fonte& fonte, const Entrada& entrada, Destino& destino, Memoria& memoria);
// The same with memory of its own.
Erro Extrair(Fonte& fonte, const Entrada& entrada, Destino& destino);

}  // namespace zip
