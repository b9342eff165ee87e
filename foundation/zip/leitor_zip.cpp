#include "leitor_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "maiusculas.h"
#include "nome_zip.h"

namespace zip {
namespace {
constexpr uint32_t ASSINATURA_LOCAL = 0x04034b50, ASSINATURA_CENTRAL = 0x02014b50,
                   ASSINATURA_FIM = 0x06054b50, ASSINATURA_FIM64 = 0x06064b50,
                   ASSINATURA_LOCALIZADOR64 = 0x07064b50;
constexpr size_t FIM = 22, CENTRAL = 46, LOCAL = 30, LOCALIZADOR64 = 20, FIM64 = 56;
constexpr size_t BLOCO = 256 * 1024;
constexpr uint16_t BIT_CIFRADA = 1, BIT_DESCRITOR = 8, BIT_CIFRA_FORTE = 0x40, BIT_UTF8 = 0x800;
constexpr uint16_t METODO_AES = 99;

uint16_t L16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t L32(const uint8_t* p) { return static_cast<uint32_t>(L16(p)) | static_cast<uint32_t>(L16(p + 2)) << 16; }
uint64_t L64(const uint8_t* p) { return static_cast<uint64_t>(L32(p)) | static_cast<uint64_t>(L32(p + 4)) << 32; }

// a + b <= limite, without overflow.
bool Cabe(uint64_t a, uint64_t b, uint64_t limite) { return a <= limite && b <= limite - a; }

// The ZIP64 field among the extra fields, if any.
bool Procurar_Zip64(const uint8_t* extra, size_t n, const uint8_t*& campo, size_t& tamanho) {
  for (size_t i = 0; i + 4 <= n;) {
    const uint16_t id = L16(extra + i), tam = L16(extra + i + 2);
    if (i + 4 + tam > n) break;
    if (id == 0x0001) {
      campo = extra + i + 4;
      tamanho = tam;
      return true;
    }
    i += 4 + tam;
  }
  return false;
}

// The values of the ZIP64 extra field replace those the header marks as
// too large, in their fixed order.
bool Aplicar_Zip64(const uint8_t* extra, size_t n, Entrada& e, bool u, bool c, bool d) {
  const uint8_t* p = nullptr;
  size_t resto = 0;
  if (!Procurar_Zip64(extra, n, p, resto)) return !(u || c || d);
  const auto tomar = [&](uint64_t& v) {
    if (resto < 8) return false;
    v = L64(p);
    p += 8;
    resto -= 8;
    return true;
  };
  if (u && !tomar(e.tamanho)) return false;
  if (c && !tomar(e.comprimido)) return false;
  if (d && !tomar(e.deslocamento)) return false;
  return true;
}

// The local header must tell the entry as the central one does: the same
// name, byte for byte, and method, and the same CRC-32 and sizes unless
// bit 3 leaves them to a data descriptor. One read per entry, into a
// buffer kept across entries; the extra fields only when a size points
// into them.
Erro Conferir_Local(Fonte& f, const Entrada& e, std::vector<uint8_t>& b) {
  const size_t nome = e.nome_bruto.size();
  if (!Cabe(e.deslocamento, LOCAL + nome, f.tamanho())) return Erro::CabecalhoLocalInvalido;
  b.resize(LOCAL + nome);
  if (!f.ler(e.deslocamento, b.data(), b.size())) return Erro::FalhaDeLeitura;
  if (L32(b.data()) != ASSINATURA_LOCAL) return Erro::CabecalhoLocalInvalido;
  const uint16_t bandeiras = L16(&b[6]);
  if (bandeiras & (BIT_CIFRADA | BIT_CIFRA_FORTE)) return Erro::Cifrada;
  if (L16(&b[8]) != e.metodo || L16(&b[26]) != nome ||
      (nome != 0 && std::memcmp(&b[LOCAL], e.nome_bruto.data(), nome) != 0))
    return Erro::CabecalhoLocalDiferente;
  // The data lie within the archive, wherever the sizes come from.
  if (!Cabe(e.deslocamento + LOCAL + nome + L16(&b[28]), e.comprimido, f.tamanho())) return Erro::DadosTruncados;
  if (bandeiras & BIT_DESCRITOR) return Erro::Nenhum;
  if (L32(&b[14]) != e.crc32) return Erro::CabecalhoLocalDiferente;
  uint64_t comprimido = L32(&b[18]), tamanho = L32(&b[22]);
  const bool u = tamanho == 0xFFFFFFFF, c = comprimido == 0xFFFFFFFF;
  if (u || c) {
    // A local ZIP64 field holds both sizes, the uncompressed first; one
    // of 8 bytes holds the one size marked.
    const size_t extra = L16(&b[28]);
    if (!Cabe(e.deslocamento, LOCAL + nome + extra, f.tamanho())) return Erro::CabecalhoLocalInvalido;
    b.resize(LOCAL + nome + extra);
    // Pointers, not elements: with no extra field they stand at the end.
    uint8_t* const campos = b.data() + LOCAL + nome;
    if (!f.ler(e.deslocamento + LOCAL + nome, campos, extra)) return Erro::FalhaDeLeitura;
    const uint8_t* p = nullptr;
    size_t n = 0;
    if (Procurar_Zip64(campos, extra, p, n)) {
      if (n >= 16) {
        if (u) tamanho = L64(p);
        if (c) comprimido = L64(p + 8);
      } else if (n >= 8 && u != c) {
        (u ? tamanho : comprimido) = L64(p);
      } else {
        return Erro::CabecalhoLocalInvalido;
      }
    }
  }
  if (tamanho != e.tamanho || comprimido != e.comprimido) return Erro::CabecalhoLocalDiferente;
  return Erro::Nenhum;
}

struct Fim {
  uint64_t entradas = 0, tamanho = 0, deslocamento = 0, posicao = 0;
};

Erro Ler_Fim(Fonte& f, Fim& fim) {
  const uint64_t n = f.tamanho();
  if (n < FIM) return Erro::NaoEhZip;
  const size_t cauda = static_cast<size_t>(std::min<uint64_t>(n, FIM + 0xFFFF));
  std::vector<uint8_t> b(cauda);
  if (!f.ler(n - cauda, b.data(), cauda)) return Erro::FalhaDeLeitura;
  // The last record whose comment ends within the file.
  size_t achado = SIZE_MAX;
  for (size_t i = cauda - FIM + 1; i-- > 0;) {
    if (L32(&b[i]) == ASSINATURA_FIM && i + FIM + L16(&b[i + 20]) <= cauda) {
      achado = i;
      break;
    }
  }
  if (achado == SIZE_MAX) return Erro::NaoEhZip;
  const uint8_t* p = &b[achado];
  fim.posicao = n - cauda + achado;
  const uint16_t disco = L16(p + 4), disco_central = L16(p + 6);
  const uint16_t no_disco = L16(p + 8), total = L16(p + 10);
  fim.entradas = total;
  fim.tamanho = L32(p + 12);
  fim.deslocamento = L32(p + 16);
  const bool marcado = total == 0xFFFF || no_disco == 0xFFFF || fim.tamanho == 0xFFFFFFFF ||
                      fim.deslocamento == 0xFFFFFFFF;
  const auto simples = [&] {
    if (disco != 0 || disco_central != 0 || no_disco != total) return Erro::DiretorioInvalido;
    return Erro::Nenhum;
  };
  if (fim.posicao < LOCALIZADOR64) return simples();
  uint8_t loc[LOCALIZADOR64];
  if (!f.ler(fim.posicao - LOCALIZADOR64, loc, sizeof loc)) return Erro::FalhaDeLeitura;
  // A marker value with no locator before the record is the plain value:
  // zipfile and zip write exactly 65535 entries that way.
  if (L32(loc) != ASSINATURA_LOCALIZADOR64) return simples();
  const uint64_t pos64 = L64(loc + 8);
  uint8_t r[FIM64];
  const bool aponta = Cabe(pos64, FIM64, fim.posicao - LOCALIZADOR64);
  if (aponta && !f.ler(pos64, r, sizeof r)) return Erro::FalhaDeLeitura;
  if (!aponta || L32(r) != ASSINATURA_FIM64) {
    // Without a marker, the locator's bytes may be those of a comment.
    return marcado ? Erro::DiretorioInvalido : simples();
  }
  // A ZIP64 record beside plain values, as zip writes from a pipe and
  // bsdtar with zip64 on: read as the others read it, and where the plain
  // record holds a value, the ZIP64 record must hold the same.
  if (L32(loc + 4) != 0 || L32(loc + 16) > 1) return Erro::DiretorioInvalido;
  if (!marcado)
    if (Erro e = simples(); e != Erro::Nenhum) return e;
  if ((no_disco != 0xFFFF && no_disco != L64(r + 24)) || (total != 0xFFFF && total != L64(r + 32)) ||
      (fim.tamanho != 0xFFFFFFFF && fim.tamanho != L64(r + 40)) ||
      (fim.deslocamento != 0xFFFFFFFF && fim.deslocamento != L64(r + 48)))
    return Erro::Zip64Diferente;
  if (L32(r + 16) != 0 || L32(r + 20) != 0 || L64(r + 24) != L64(r + 32)) return Erro::DiretorioInvalido;
  fim.entradas = L64(r + 32);
  fim.tamanho = L64(r + 40);
  fim.deslocamento = L64(r + 48);
  fim.posicao = pos64;
  return Erro::Nenhum;
}

// Owns a raw-inflate stream.
struct Inflador {
  z_stream z{};
  bool iniciado = false;
  Inflador() { iniciado = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
  ~Inflador() {
    if (iniciado) inflateEnd(&z);
  }
};

// The accepted names as a tree of upper-cased components: a file may share
// its path with nothing, a folder with other folders only. Linear in the
// total length of the names, however deep they go.
Erro Procurar_Colisao(Preparado& pr) {
  struct No {
    std::map<std::u16string, size_t> filhos;
    size_t entrada;
    bool arquivo;
  };
  std::vector<No> nos(1, No{{}, SIZE_MAX, false});
  for (size_t i = 0; i < pr.entradas.size(); ++i) {
    const Entrada& e = pr.entradas[i];
    size_t no = 0;
    for (size_t k = 0; k < e.partes.size(); ++k) {
      const bool arquivo = !e.pasta && k + 1 == e.partes.size();
      const auto [it, inserido] = nos[no].filhos.try_emplace(Maiusculas(e.partes[k]), nos.size());
      const size_t filho = it->second;  // nos may grow below
      if (inserido) {
        nos.push_back(No{{}, i, arquivo});
      } else if (arquivo || nos[filho].arquivo) {
        pr.indice = i;
        pr.anterior = nos[filho].entrada;
        return arquivo && nos[filho].arquivo ? Erro::NomeRepetido : Erro::ArquivoEPasta;
      }
      no = filho;
    }
  }
  return Erro::Nenhum;
}

Erro Extrair_Dados(Fonte& f, uint64_t inicio, const Entrada& e, Destino& d, Memoria& m) {
  uint8_t* const entrada = m.entrada();
  uint8_t* const saida = m.saida();
  uint64_t lido = 0, escrito = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto emitir = [&](const uint8_t* p, size_t n) -> Erro {
    if (n == 0) return Erro::Nenhum;
    if (n > e.tamanho - escrito) return Erro::ExcedeTamanho;  // cut off: never past the declared size
    if (!d.escrever(p, n)) return Erro::FalhaDeEscrita;
    crc = crc32(crc, p, static_cast<uInt>(n));
    escrito += n;
    return Erro::Nenhum;
  };

  if (e.metodo == ARMAZENADO) {
    while (lido < e.comprimido) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(BLOCO, e.comprimido - lido));
      if (!f.ler(inicio + lido, entrada, n)) return Erro::FalhaDeLeitura;
      lido += n;
      if (Erro r = emitir(entrada, n); r != Erro::Nenhum) return r;
    }
  } else {
    Inflador inf;
    if (!inf.iniciado) return Erro::DadosInvalidos;
    for (bool fim = false; !fim;) {
      if (inf.z.avail_in == 0 && lido < e.comprimido) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(BLOCO, e.comprimido - lido));
        if (!f.ler(inicio + lido, entrada, n)) return Erro::FalhaDeLeitura;
        lido += n;
        inf.z.next_in = entrada;
        inf.z.avail_in = static_cast<uInt>(n);
      }
      inf.z.next_out = saida;
      inf.z.avail_out = static_cast<uInt>(BLOCO);
      const int rc = inflate(&inf.z, Z_NO_FLUSH);
      const size_t produzido = BLOCO - inf.z.avail_out;
      if (Erro r = emitir(saida, produzido); r != Erro::Nenhum) return r;
      if (rc == Z_STREAM_END) {
        fim = true;
      } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        // No input left and no way forward: the stream ends too early.
        if (inf.z.avail_in == 0 && lido >= e.comprimido && (rc == Z_BUF_ERROR || produzido == 0))
          return Erro::DadosTruncados;
        if (rc == Z_BUF_ERROR && inf.z.avail_in != 0) return Erro::DadosInvalidos;
      } else {
        return Erro::DadosInvalidos;
      }
    }
  }
  if (escrito != e.tamanho) return Erro::TamanhoDiferente;
  if (static_cast<uint32_t>(crc) != e.crc32) return Erro::CrcDiferente;
  return Erro::Nenhum;
}
}  // namespace

bool FonteMemoria::ler(uint64_t pos, void* dados, size_t n) {
  if (!Cabe(pos, n, n_)) return false;
  if (n != 0) std::memcpy(dados, dados_ + pos, n);
  return true;
}

const char16_t* Texto(Erro e) {
  switch (e) {
    case Erro::Nenhum: return u"sem erro";
    case Erro::FalhaDeLeitura: return u"falha de leitura do arquivo";
    case Erro::NaoEhZip: return u"não é um arquivo ZIP (fim do diretório central não encontrado)";
    case Erro::DiretorioInvalido: return u"diretório central inválido ou truncado";
    case Erro::Zip64Diferente: return u"registro ZIP64 do fim do diretório central difere do registro comum";
    case Erro::DiretorioGrande: return u"tamanho declarado do diretório central acima do limite";
    case Erro::CabecalhoLocalInvalido: return u"cabeçalho local da entrada inválido";
    case Erro::CabecalhoLocalDiferente: return u"cabeçalho local difere do diretório central";
    case Erro::NomeInvalido: return u"nome de entrada inválido";
    case Erro::NomePerigoso: return u"nome de entrada fora da pasta de destino ou reservado";
    case Erro::NomeRepetido: return u"nome de entrada repetido (sem distinguir maiúsculas)";
    case Erro::ArquivoEPasta: return u"nome de entrada usado como arquivo e como pasta";
    case Erro::Cifrada: return u"entrada cifrada não suportada";
    case Erro::MetodoNaoSuportado: return u"método de compressão não suportado";
    case Erro::LimiteExcedido: return u"tamanho descompactado declarado acima do limite";
    case Erro::DadosInvalidos: return u"dados compactados inválidos";
    case Erro::DadosTruncados: return u"dados da entrada truncados";
    case Erro::ExcedeTamanho: return u"dados excedem o tamanho declarado";
    case Erro::TamanhoDiferente: return u"tamanho difere do declarado";
    case Erro::CrcDiferente: return u"CRC-32 difere do declarado";
    case Erro::FalhaDeEscrita: return u"falha de escrita";
  }
  return u"erro desconhecido";
}

namespace {
// declarado: the directory's size as the end records tell it.
Erro Ler_Central(Fonte& f, std::vector<Entrada>& entradas, uint64_t& declarado) {
  entradas.clear();
  Fim fim;
  if (Erro r = Ler_Fim(f, fim); r != Erro::Nenhum) return r;
  declarado = fim.tamanho;
  // The headers fill the directory, and the directory reaches the record
  // after it: no header hides past the count, in bytes left over, or in a
  // gap before the end records.
  if (fim.deslocamento > fim.posicao || fim.tamanho != fim.posicao - fim.deslocamento)
    return Erro::DiretorioInvalido;
  // Within the archive, then within what is read whole: the buffer and the
  // room for the entries, made from the size and the count, stay far inside
  // what the process can address, on every build.
  static_assert(DIRETORIO_MAXIMO <= PTRDIFF_MAX / sizeof(Entrada) * CENTRAL);
  if (fim.tamanho > DIRETORIO_MAXIMO) return Erro::DiretorioGrande;
  if (fim.entradas > fim.tamanho / CENTRAL) return Erro::DiretorioInvalido;
  std::vector<uint8_t> c(static_cast<size_t>(fim.tamanho));
  if (!f.ler(fim.deslocamento, c.data(), c.size())) return Erro::FalhaDeLeitura;
  entradas.reserve(static_cast<size_t>(fim.entradas));
  for (size_t i = 0; i < c.size();) {
    if (entradas.size() == fim.entradas) return Erro::DiretorioInvalido;
    if (c.size() - i < CENTRAL || L32(&c[i]) != ASSINATURA_CENTRAL) return Erro::DiretorioInvalido;
    const uint8_t* p = &c[i];
    const size_t nome = L16(p + 28), extra = L16(p + 30), comentario = L16(p + 32);
    if (c.size() - i - CENTRAL < nome + extra + comentario) return Erro::DiretorioInvalido;
    Entrada e;
    e.bandeiras = L16(p + 8);
    e.metodo = L16(p + 10);
    e.hora_dos = L16(p + 12);
    e.data_dos = L16(p + 14);
    e.crc32 = L32(p + 16);
    e.comprimido = L32(p + 20);
    e.tamanho = L32(p + 24);
    e.deslocamento = L32(p + 42);
    e.nome_utf8 = (e.bandeiras & BIT_UTF8) != 0;
    e.nome_bruto.assign(reinterpret_cast<const char*>(p + CENTRAL), nome);
    if (L16(p + 34) != 0 && L16(p + 34) != 0xFFFF) return Erro::DiretorioInvalido;  // another disk
    if (!Aplicar_Zip64(p + CENTRAL + nome, extra, e, e.tamanho == 0xFFFFFFFF, e.comprimido == 0xFFFFFFFF,
                       e.deslocamento == 0xFFFFFFFF))
      return Erro::DiretorioInvalido;
    entradas.push_back(std::move(e));
    i += CENTRAL + nome + extra + comentario;
  }
  if (entradas.size() != fim.entradas) return Erro::DiretorioInvalido;
  return Erro::Nenhum;
}
}  // namespace

Erro Ler_Diretorio(Fonte& f, std::vector<Entrada>& entradas) {
  uint64_t declarado = 0;
  return Ler_Central(f, entradas, declarado);
}

Erro Preparar(Fonte& f, uint64_t limite, Preparado& pr) {
  pr = Preparado{};
  if (Erro r = Ler_Central(f, pr.entradas, pr.diretorio); r != Erro::Nenhum) return r;
  // Every name first: one hostile name refuses the whole archive.
  for (size_t i = 0; i < pr.entradas.size(); ++i) {
    Entrada& e = pr.entradas[i];
    pr.indice = i;
    if (!Decodificar_Nome(e.nome_bruto, e.nome_utf8, e.nome)) return Erro::NomeInvalido;
    switch (Verificar_Nome(e.nome, e.partes, e.pasta)) {
      case Nome::Seguro: break;
      case Nome::Invalido: return Erro::NomeInvalido;
      case Nome::Perigoso: return Erro::NomePerigoso;
    }
  }
  if (Erro r = Procurar_Colisao(pr); r != Erro::Nenhum) return r;
  for (size_t i = 0; i < pr.entradas.size(); ++i) {
    const Entrada& e = pr.entradas[i];
    pr.indice = i;
    if ((e.bandeiras & (BIT_CIFRADA | BIT_CIFRA_FORTE)) || e.metodo == METODO_AES) return Erro::Cifrada;
    if (e.pasta) continue;
    if (e.metodo != ARMAZENADO && e.metodo != DEFLATE) return Erro::MetodoNaoSuportado;
    if (e.metodo == ARMAZENADO && e.comprimido != e.tamanho) return Erro::TamanhoDiferente;
    pr.total = Cabe(pr.total, e.tamanho, UINT64_MAX) ? pr.total + e.tamanho : UINT64_MAX;
  }
  pr.indice = SIZE_MAX;
  if (pr.total > limite) return Erro::LimiteExcedido;
  // Folders too: another reader would write what their local header names.
  std::vector<uint8_t> local;
  for (size_t i = 0; i < pr.entradas.size(); ++i) {
    pr.indice = i;
    if (Erro r = Conferir_Local(f, pr.entradas[i], local); r != Erro::Nenhum) return r;
  }
  pr.indice = SIZE_MAX;
  return Erro::Nenhum;
}

Erro Extrair(Fonte& f, const Entrada& e, Destino& d, Memoria& m) {
  if (e.pasta) return Erro::Nenhum;
  uint8_t h[LOCAL];
  if (!Cabe(e.deslocamento, LOCAL, f.tamanho())) return Erro::CabecalhoLocalInvalido;
  if (!f.ler(e.deslocamento, h, sizeof h)) return Erro::FalhaDeLeitura;
  if (L32(h) != ASSINATURA_LOCAL) return Erro::CabecalhoLocalInvalido;
  if (L16(h + 6) & (BIT_CIFRADA | BIT_CIFRA_FORTE)) return Erro::Cifrada;
  if (L16(h + 8) != e.metodo) return Erro::CabecalhoLocalInvalido;
  const uint64_t inicio = e.deslocamento + LOCAL + L16(h + 26) + L16(h + 28);
  if (inicio > f.tamanho() || e.comprimido > f.tamanho() - inicio) return Erro::DadosTruncados;
  return Extrair_Dados(f, inicio, e, d, m);
}

Erro Extrair(Fonte& f, const Entrada& e, Destino& d) {
  Memoria m;
  return Extrair(f, e, d, m);
}

// Not value-initialised: nothing reads a byte before it is written.
Memoria::Memoria() : entrada_(new uint8_t[BLOCO]), saida_(new uint8_t[BLOCO]) {}

}  // namespace zip
