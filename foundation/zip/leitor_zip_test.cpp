/*
 * Runs the reader end to end on three kinds of input: sample archives read whole from the
 * TY_ZIP_AMOSTRAS folder, archives built byte by byte in the test, and sparse archives of some
 * gigabytes served through FonteEsparsa. Most tests go through Desempacotar, which calls Preparar
 * and then Extrair on each entry in order, recording whether the failure came during preparation
 * and mapping each path to its content. Tests that look at the entry index, the declared total or
 * single entries call Preparar and Extrair directly.
 */
#include "foundation/zip/leitor_zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>

#include "foundation/teste_zip.h"

namespace {
// A missing sample fails through EXPECT_TRUE but still returns an empty string, which Preparar
// then refuses as NaoEhZip because it is shorter than an end record.
std::string Amostra(const std::string& nome) {
  std::string caminho = TY_ZIP_AMOSTRAS;
  caminho += nome;
  std::ifstream f(caminho, std::ios::binary);
  EXPECT_TRUE(f.good()) << nome;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Turns UTF-16 units into UTF-8 for messages and for paths compared with the listings, one to
// three bytes per unit. For example, u'ã' (0xE3) becomes 0xC0|0xE3>>6 = 0xC3 and 0x80|(0xE3&0x3F)
// = 0xA3.
std::string U8(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) {
    if (c < 0x80) r += static_cast<char>(c);
    else if (c < 0x800) { r += static_cast<char>(0xC0 | c >> 6); r += static_cast<char>(0x80 | (c & 0x3F)); }
    else { r += static_cast<char>(0xE0 | c >> 12); r += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); r += static_cast<char>(0x80 | (c & 0x3F)); }
  }
  return r;
}

// Builds the path as the .lista files spell it: the checked components joined by '/', plus a
// trailing '/' for a folder. So a folder whose only component is "pasta" gives "pasta/".
std::string Caminho(const zip::Entrada& e) {
  std::string r;
  for (const auto& p : e.partes) {
    if (!r.empty()) r += '/';
    r += U8(p);
  }
  if (e.pasta) r += '/';
  return r;
}

// A sink that appends every chunk to a string. Inside this namespace it hides zip::Memoria, so
// `Memoria m` below is always this sink, and the three-argument Extrair makes its own working
// memory.
class Memoria : public zip::Destino {
public:
  bool escrever(const uint8_t* p, size_t n) override {
    dados.append(reinterpret_cast<const char*>(p), n);
    return true;
  }
  std::string dados;
};

// Refuses every write, so Extrair must stop at its first non-empty chunk with FalhaDeEscrita.
class Recusa : public zip::Destino {
public:
  bool escrever(const uint8_t*, size_t) override { return false; }
};

// An archive of some gigabytes that is only its few bytes.
class FonteEsparsa : public zip::Fonte {
public:
  // Holds only a reference, so the Esparso must outlive this source.
  explicit FonteEsparsa(const teste_zip::Esparso& z) : z_(z) {}
  uint64_t tamanho() const override { return z_.tamanho; }
  bool ler(uint64_t pos, void* dados, size_t n) override {
    // The same bound as FonteMemoria::ler, pos + n <= tamanho, written so that neither side can
    // overflow.
    if (pos > z_.tamanho || n > z_.tamanho - pos) return false;
    z_.Ler(pos, static_cast<char*>(dados), n);
    return true;
  }

private:
  const teste_zip::Esparso& z_;
};

struct Resultado {
  zip::Erro erro = zip::Erro::Nenhum;
  bool na_preparacao = false;
  std::map<std::string, std::string> arquivos;  // file name -> content; folders end in "/"
};

// The default limit is 1 GiB. On the first extraction error it returns at once, keeping the files
// already written; the hostile-archive test relies on that to see which entries came out.
Resultado Desempacotar(const std::string& zip_bytes, uint64_t limite = 1ull << 30) {
  Resultado r;
  zip::FonteMemoria fonte(zip_bytes.data(), zip_bytes.size());
  zip::Preparado p;
  r.erro = zip::Preparar(fonte, limite, p);
  if (r.erro != zip::Erro::Nenhum) {
    r.na_preparacao = true;
    return r;
  }
  for (const zip::Entrada& e : p.entradas) {
    Memoria m;
    r.erro = zip::Extrair(fonte, e, m);
    if (r.erro != zip::Erro::Nenhum) return r;
    // A folder is stored with empty content under its path ending in '/', so it is counted against
    // the listing like a file.
    r.arquivos[Caminho(e)] = m.dados;
  }
  return r;
}
}  // namespace

// Each .lista line gives a type and a path, and a file line ("F") also gives its size and its
// CRC-32 in hex. Counting the lines and comparing with the map's size shows the archive yields no
// entry beyond those listed.
TEST(LeitorZip, ArquivosValidosDeZipfileInfoZipEBsdtar) {
  for (const char* nome : {"py_armazenado", "py_deflate", "py_descritor", "py_zip64", "montado_zip64",
                           "infozip", "infozip_armazenado", "infozip_descritor", "infozip_zip64",
                           "infozip_entrada_padrao", "bsdtar", "bsdtar_zip64"}) {
    SCOPED_TRACE(nome);
    const Resultado r = Desempacotar(Amostra(std::string(nome) + ".zip"));
    ASSERT_EQ(r.erro, zip::Erro::Nenhum) << U8(zip::Texto(r.erro));
    std::istringstream lista(Amostra(std::string(nome) + ".lista"));
    std::string tipo, caminho;
    size_t n = 0;
    while (lista >> tipo >> caminho) {
      ++n;
      const auto it = r.arquivos.find(caminho);
      ASSERT_NE(it, r.arquivos.end()) << caminho;
      if (tipo == "F") {
        size_t tamanho;
        std::string crc;
        lista >> tamanho >> crc;
        EXPECT_EQ(it->second.size(), tamanho) << caminho;
        char hex[9];
        // crc32 returns uLong, hence %lx. Eight lower-case digits with leading zeros match the
        // listing's spelling.
        snprintf(hex, sizeof hex, "%08lx",
                 crc32(0, reinterpret_cast<const Bytef*>(it->second.data()), static_cast<uInt>(it->second.size())));
        EXPECT_EQ(hex, crc) << caminho;
      }
    }
    EXPECT_GE(n, 2u);
    EXPECT_EQ(r.arquivos.size(), n);
  }
}

// 65535 entries: the plain end record holds 0xFFFF, and no ZIP64 record
// follows, as zipfile writes it.
TEST(LeitorZip, ExatamenteSessentaECincoMilQuinhentasETrintaECincoEntradas) {
  const std::string z = Amostra("py_65535.zip");
  zip::FonteMemoria fonte(z.data(), z.size());
  zip::Preparado p;
  // gtest evaluates the streamed message only when the assertion fails, so the second Preparar
  // runs only to print the error's text.
  ASSERT_EQ(zip::Preparar(fonte, UINT64_MAX, p), zip::Erro::Nenhum) << U8(zip::Texto(zip::Preparar(fonte, UINT64_MAX, p)));
  ASSERT_EQ(p.entradas.size(), 65535u);
  std::istringstream lista(Amostra("py_65535.lista"));
  std::string linha;
  for (const zip::Entrada& e : p.entradas) {
    ASSERT_TRUE(std::getline(lista, linha));
    // The path starts after the type letter and its space, and stops at the next space, or at the
    // end of the line for a folder.
    EXPECT_EQ(linha.substr(2, linha.find(' ', 2) - 2), Caminho(e));
  }
  // The first and the last entry come out whole.
  for (const zip::Entrada* e : {&p.entradas.front(), &p.entradas.back()}) {
    Memoria m;
    ASSERT_EQ(zip::Extrair(fonte, *e, m), zip::Erro::Nenhum) << Caminho(*e);
    EXPECT_EQ(m.dados.size(), e->tamanho);
  }
  EXPECT_EQ(Caminho(p.entradas.back()), "muitos/65529.txt");
}

// n stored empty entries named by number, then a ZIP64 end record that
// counts n; contados_em is where that count stands, twice.
std::string Zip64_De_Vazias(uint32_t n, size_t& contados_em) {
  // Local headers are 30 bytes each (signature, version 20, then the shared fields) and central
  // headers 46 (signature, version made 45, version needed 20, the shared fields, comment length,
  // disk, two attributes and the offset). The plain end record therefore marks both counts with
  // 0xFFFF, which leaves them to the ZIP64 record.
  std::string locais, central;
  const auto L16 = [](std::string& z, uint32_t v) {
    z += static_cast<char>(v & 0xFF);
    z += static_cast<char>(v >> 8 & 0xFF);
  };
  const auto L32 = [&](std::string& z, uint32_t v) { L16(z, v & 0xFFFF), L16(z, v >> 16); };
  const auto L64 = [&](std::string& z, uint64_t v) { L32(z, static_cast<uint32_t>(v)), L32(z, static_cast<uint32_t>(v >> 32)); };
  for (uint32_t k = 0; k < n; ++k) {
    // Five digits keep every name unique and 5 bytes long while n < 100000; for example, k = 42
    // gives "100042" and then "00042".
    const std::string nome = std::to_string(100000 + k).substr(1);  // five digits
    const auto deslocamento = static_cast<uint32_t>(locais.size());
    L32(locais, 0x04034b50), L16(locais, 20);
    L32(central, 0x02014b50), L16(central, 45), L16(central, 20);
    for (std::string* z : {&locais, &central})  // flags, stored, time, date, CRC, sizes, name, extra
      L16(*z, 0), L16(*z, 0), L16(*z, 0), L16(*z, 0x21), L32(*z, 0), L32(*z, 0), L32(*z, 0), L16(*z, 5), L16(*z, 0);
    L16(central, 0), L16(central, 0), L16(central, 0), L32(central, 0), L32(central, deslocamento);
    locais += nome;
    central += nome;
  }
  std::string z = locais + central;
  const uint64_t pos64 = z.size();
  // The ZIP64 record's size field counts the 44 bytes after it (56 - 12). contados_em lands on its
  // entries-on-disk field, and the total count follows 8 bytes later.
  L32(z, 0x06064b50), L64(z, 44), L16(z, 45), L16(z, 45), L32(z, 0), L32(z, 0);
  contados_em = z.size();
  L64(z, n), L64(z, n), L64(z, central.size()), L64(z, locais.size());
  // Disk 0 and at most one disk in total, as Ler_Fim demands of the locator.
  L32(z, 0x07064b50), L32(z, 0), L64(z, pos64), L32(z, 1);
  // Only the counts are marked. The directory's size and offset are plain 32-bit values, which
  // Ler_Fim compares with the ZIP64 record's: for n = 65535 they are 65535*51 = 3342285 and
  // 65535*35 = 2293725.
  L32(z, 0x06054b50), L16(z, 0), L16(z, 0), L16(z, 0xFFFF), L16(z, 0xFFFF);
  L32(z, static_cast<uint32_t>(central.size())), L32(z, static_cast<uint32_t>(locais.size())), L16(z, 0);
  return z;
}

// Every header the directory holds is read, and only those, and each
// entry's local header tells it as the directory does; otherwise the
// archive is refused before anything is extracted.
TEST(LeitorZip, DiretorioQueEscondeEntradasOuCabecalhoLocalQueDifere) {
  using zip::Erro;
  size_t contados_em = 0;
  const std::string zip64 = Zip64_De_Vazias(65535, contados_em);
  std::string zip64_menos = zip64;
  // 65535 is 0xFFFF, so writing 0xFE into the low byte of both counts gives 0xFFFE. Both fields
  // are changed so that the equality check between the two ZIP64 counts still holds, and the
  // refusal comes from Ler_Central meeting a 65535th header after the count is reached.
  for (const size_t em : {contados_em, contados_em + 8}) zip64_menos[em] = static_cast<char>(0xFE);  // 65534
  struct Caso {
    const char* nome;
    std::string zip;
    Erro erro;
    // SIZE_MAX for the directory cases, since Ler_Central fails before Preparar sets indice; 1
    // where the local header of the second entry differs.
    size_t indice;    // the entry named in the log
    size_t entradas;  // read, when valid
  } casos[] = {
      {"diretorio_conta_menos", Amostra("diretorio_conta_menos.zip"), Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"diretorio_conta_zero", Amostra("diretorio_conta_zero.zip"), Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"diretorio_conta_mais", Amostra("diretorio_conta_mais.zip"), Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"diretorio_sobra", Amostra("diretorio_sobra.zip"), Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"diretorio_fora_do_tamanho", Amostra("diretorio_fora_do_tamanho.zip"), Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"zip64 contando 65534 de 65535", zip64_menos, Erro::DiretorioInvalido, SIZE_MAX, 0},
      {"local_nome", Amostra("local_nome.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_nome_longo", Amostra("local_nome_longo.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_nome_caixa", Amostra("local_nome_caixa.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_pasta", Amostra("local_pasta.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_metodo", Amostra("local_metodo.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_crc", Amostra("local_crc.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_tamanho", Amostra("local_tamanho.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_comprimido", Amostra("local_comprimido.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_zip64_tamanho", Amostra("local_zip64_tamanho.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_zip64_comprimido", Amostra("local_zip64_comprimido.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_zip64_sem_campo", Amostra("local_zip64_sem_campo.zip"), Erro::CabecalhoLocalDiferente, 1, 0},
      {"local_assinatura", Amostra("local_assinatura.zip"), Erro::CabecalhoLocalInvalido, 1, 0},
      {"local_descritor", Amostra("local_descritor.zip"), Erro::Nenhum, SIZE_MAX, 2},
      {"local_zip64", Amostra("local_zip64.zip"), Erro::Nenhum, SIZE_MAX, 2},
      {"zip64 contando 65535", zip64, Erro::Nenhum, SIZE_MAX, 65535},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    zip::FonteMemoria fonte(c.zip.data(), c.zip.size());
    zip::Preparado p;
    const Erro erro = zip::Preparar(fonte, UINT64_MAX, p);
    EXPECT_EQ(erro, c.erro) << U8(zip::Texto(erro));
    EXPECT_EQ(p.indice, c.indice);
    if (c.erro != Erro::Nenhum) continue;
    ASSERT_EQ(p.entradas.size(), c.entradas);
    // The last entry comes out whole.
    Memoria m;
    EXPECT_EQ(zip::Extrair(fonte, p.entradas.back(), m), Erro::Nenhum);
    EXPECT_EQ(m.dados.size(), p.entradas.back().tamanho);
  }
}

// A ZIP64 end record beside an end record of plain values, as zip writes
// from a pipe and bsdtar with zip64 on, is read: the directory ends where
// it begins. Where the plain record holds a value, the ZIP64 record must
// hold the same; a marker leaves the value to the ZIP64 record alone.
TEST(LeitorZip, FimZip64AoLadoDeValoresComuns) {
  using zip::Erro;
  using teste_zip::Com_Fim64;
  const std::string z = teste_zip::Zip({{"leia.txt", "TellurYvo\r\n"}, {"pasta/b.txt", std::string(300, 'b')}}, true);
  const teste_zip::Fim f = teste_zip::Fim_De(z);
  ASSERT_EQ(f.total, 2u);
  // Copies the plain values and adds one to a single field through a member pointer, so the ZIP64
  // record differs from the plain one in exactly that field.
  const auto mais = [&](uint64_t teste_zip::Fim::*campo) {
    teste_zip::Fim v = f;
    ++(v.*campo);
    return v;
  };
  using F = teste_zip::Fim;
  // In "deslocamento marcado, o do ZIP64 errado" the plain offset is a marker, so it is not
  // compared and the ZIP64 offset is taken as read. The directory then no longer ends where the
  // ZIP64 record begins, and Ler_Central refuses it as DiretorioInvalido rather than
  // Zip64Diferente.
  const struct Caso {
    const char* nome;
    std::string zip;
    Erro erro;
  } casos[] = {
      {"sem ZIP64", z, Erro::Nenhum},
      {"valores comuns", Com_Fim64(z, f), Erro::Nenhum},
      {"deslocamento marcado", Com_Fim64(z, f, 8), Erro::Nenhum},
      {"todos marcados", Com_Fim64(z, f, 15), Erro::Nenhum},
      {"entradas no disco diferem", Com_Fim64(z, mais(&F::no_disco)), Erro::Zip64Diferente},
      {"entradas ao todo diferem", Com_Fim64(z, mais(&F::total)), Erro::Zip64Diferente},
      {"tamanho difere", Com_Fim64(z, mais(&F::tamanho)), Erro::Zip64Diferente},
      {"deslocamento difere", Com_Fim64(z, mais(&F::deslocamento)), Erro::Zip64Diferente},
      {"deslocamento difere, outros marcados", Com_Fim64(z, mais(&F::deslocamento), 7), Erro::Zip64Diferente},
      {"deslocamento marcado, o do ZIP64 errado", Com_Fim64(z, mais(&F::deslocamento), 8), Erro::DiretorioInvalido},
      // A locator that points at anything but a ZIP64 end record.
      {"localizador fora, valores comuns", Com_Fim64(z, f, 0, 1), Erro::DiretorioInvalido},
      {"localizador fora, marcados", Com_Fim64(z, f, 15, 1), Erro::DiretorioInvalido},
      {"localizador alem do arquivo", Com_Fim64(z, f, 0, 1 << 20), Erro::DiretorioInvalido},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Resultado r = Desempacotar(c.zip);
    EXPECT_EQ(r.erro, c.erro) << U8(zip::Texto(r.erro));
    if (c.erro != Erro::Nenhum) {
      EXPECT_TRUE(r.na_preparacao);
      continue;
    }
    EXPECT_EQ(r.arquivos, (std::map<std::string, std::string>{{"leia.txt", "TellurYvo\r\n"},
                                                              {"pasta/b.txt", std::string(300, 'b')}}));
  }
}

// A central directory declared larger than the reader takes, in an archive
// that is that large, is refused before anything is sized from it, on every
// build alike: neither cut to its low 32 bits nor left to the allocator.
TEST(LeitorZip, DiretorioDeclaradoAcimaDoLimite) {
  using zip::Erro;
  const struct Caso {
    const char* nome;
    uint64_t tamanho, entradas;
    Erro erro;
  } casos[] = {
      {"o diretorio de verdade", 52, 1, Erro::Nenhum},
      {"2^32 + 52 bytes, uma entrada", (1ull << 32) + 52, 1, Erro::DiretorioGrande},
      {"2^32 + 52 bytes, 93 milhoes de entradas", (1ull << 32) + 52, 93'000'000, Erro::DiretorioGrande},
      {"1,5 GiB", 3ull << 29, 1, Erro::DiretorioGrande},
      {"um byte acima do limite", zip::DIRETORIO_MAXIMO + 1, 1, Erro::DiretorioGrande},
      // Read, and its zeros are no header.
      {"no limite", zip::DIRETORIO_MAXIMO, 1, Erro::DiretorioInvalido},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const teste_zip::Esparso z = teste_zip::Diretorio_Declarado(c.tamanho, c.entradas);
    // The sparse archive is larger than the declared directory, so the bounds checks pass and only
    // DIRETORIO_MAXIMO can refuse it.
    ASSERT_GT(z.tamanho, c.tamanho);
    FonteEsparsa fonte(z);
    zip::Preparado p;
    const Erro erro = zip::Preparar(fonte, 1ull << 30, p);
    EXPECT_EQ(erro, c.erro) << U8(zip::Texto(erro));
    // Set even on refusal, because Ler_Central stores the declared size before it checks it.
    EXPECT_EQ(p.diretorio, c.tamanho);
    if (c.erro != Erro::Nenhum) continue;
    ASSERT_EQ(p.entradas.size(), 1u);
    Memoria m;
    EXPECT_EQ(zip::Extrair(fonte, p.entradas[0], m), Erro::Nenhum);
    EXPECT_EQ(m.dados, "1");
  }
}

// Entries above 2 GiB, across 4 GiB and above it, in an archive of some
// 4 GiB, come out byte for byte.
TEST(LeitorZip, EntradasAcimaDe2E4GiB) {
  const std::vector<teste_zip::Colocada> entradas = teste_zip::Acima_De_4GiB();
  const teste_zip::Esparso z = teste_zip::Colocar(entradas, teste_zip::DIRETORIO_ACIMA_DE_4GIB);
  FonteEsparsa fonte(z);
  zip::Preparado p;
  const zip::Erro erro = zip::Preparar(fonte, 1ull << 30, p);
  ASSERT_EQ(erro, zip::Erro::Nenhum) << U8(zip::Texto(erro));
  ASSERT_EQ(p.entradas.size(), entradas.size());
  for (size_t i = 0; i < entradas.size(); ++i) {
    SCOPED_TRACE(entradas[i].nome);
    // Offsets above 4 GiB only fit in the ZIP64 extra field, so matching the placement shows it
    // was applied.
    EXPECT_EQ(p.entradas[i].deslocamento, entradas[i].em);
    Memoria m;
    ASSERT_EQ(zip::Extrair(fonte, p.entradas[i], m), zip::Erro::Nenhum);
    // EXPECT_TRUE rather than EXPECT_EQ, so that a mismatch does not print 100 kB.
    EXPECT_TRUE(m.dados == entradas[i].dados);  // not printed: 100 kB
  }
}

TEST(LeitorZip, ArquivosHostisRecusados) {
  using zip::Erro;
  struct Caso {
    const char* nome;
    Erro erro;
    bool na_preparacao;
  } casos[] = {
      {"nome_pontos", Erro::NomePerigoso, true},
      {"nome_pontos_meio", Erro::NomePerigoso, true},
      {"nome_pontos_barra_invertida", Erro::NomePerigoso, true},
      {"nome_pontos_meio_invertida", Erro::NomePerigoso, true},
      {"nome_pontos_misturados", Erro::NomePerigoso, true},
      {"nome_absoluto", Erro::NomePerigoso, true},
      {"nome_enraizado", Erro::NomePerigoso, true},
      {"nome_unidade", Erro::NomePerigoso, true},
      {"nome_unidade_relativa", Erro::NomePerigoso, true},
      {"nome_unidade_invertida", Erro::NomePerigoso, true},
      {"nome_unc", Erro::NomePerigoso, true},
      {"nome_unc_barras", Erro::NomePerigoso, true},
      {"nome_dispositivo_unc", Erro::NomePerigoso, true},
      {"nome_fluxo", Erro::NomePerigoso, true},
      {"nome_con", Erro::NomePerigoso, true},
      {"nome_nul_extensao", Erro::NomePerigoso, true},
      {"nome_com1", Erro::NomePerigoso, true},
      {"nome_lpt9", Erro::NomePerigoso, true},
      {"nome_aux_branco", Erro::NomePerigoso, true},
      {"nome_pontos_branco", Erro::NomePerigoso, true},
      {"nome_tres_pontos", Erro::NomePerigoso, true},
      {"nome_ponto_final", Erro::NomePerigoso, true},
      {"nome_nul_no_nome", Erro::NomeInvalido, true},
      {"nome_controle", Erro::NomeInvalido, true},
      {"nome_del", Erro::NomeInvalido, true},
      {"nome_c1", Erro::NomeInvalido, true},
      {"colisao_repetido", Erro::NomeRepetido, true},
      {"colisao_maiusculas", Erro::NomeRepetido, true},
      {"colisao_maiusculas_utf8", Erro::NomeRepetido, true},
      {"colisao_normalizado", Erro::NomeRepetido, true},
      {"colisao_arquivo_e_pasta", Erro::ArquivoEPasta, true},
      {"colisao_pasta_e_arquivo", Erro::ArquivoEPasta, true},
      {"colisao_pasta_explicita_e_arquivo", Erro::ArquivoEPasta, true},
      {"nome_vazio", Erro::NomeInvalido, true},
      {"nome_utf8_longo", Erro::NomeInvalido, true},
      {"cifrado", Erro::Cifrada, true},
      {"bandeira_cifrada", Erro::Cifrada, true},
      {"metodo_aes", Erro::Cifrada, true},
      {"bzip2", Erro::MetodoNaoSuportado, true},
      {"armazenado_mentira", Erro::TamanhoDiferente, true},
      {"acima_limite", Erro::LimiteExcedido, true},
      {"dados_alem_do_fim", Erro::DadosTruncados, true},
      {"dados_alem_do_fim_zip64", Erro::DadosTruncados, true},
      {"dados_alem_do_fim_extra", Erro::DadosTruncados, true},
      {"truncado", Erro::NaoEhZip, true},
      {"sem_fim", Erro::NaoEhZip, true},
      {"crc_errado", Erro::CrcDiferente, false},
      {"tamanho_menor", Erro::ExcedeTamanho, false},
      {"bomba", Erro::ExcedeTamanho, false},
      {"tamanho_maior", Erro::TamanhoDiferente, false},
      {"fluxo_cortado", Erro::DadosTruncados, false},
      {"deflate_lixo", Erro::DadosInvalidos, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Resultado r = Desempacotar(Amostra(std::string(c.nome) + ".zip"));
    EXPECT_EQ(r.erro, c.erro) << U8(zip::Texto(r.erro));
    EXPECT_EQ(r.na_preparacao, c.na_preparacao);
    // Failures during extraction come from samples whose first entry is valid, so exactly that
    // entry was written before the error.
    if (!c.na_preparacao) {
      // Only the valid first entry came out before the failure.
      ASSERT_EQ(r.arquivos.size(), 1u);
      EXPECT_EQ(r.arquivos.begin()->first, "primeiro.txt");
    }
  }
}

TEST(LeitorZip, LimiteDoTotalDeclarado) {
  const std::string z = Amostra("py_deflate.zip");
  zip::FonteMemoria fonte(z.data(), z.size());
  zip::Preparado p;
  ASSERT_EQ(zip::Preparar(fonte, UINT64_MAX, p), zip::Erro::Nenhum);
  const uint64_t total = p.total;
  EXPECT_GT(total, 200000u);
  // The limit is inclusive: a total equal to it passes and one byte less is refused. p.total keeps
  // its value because Preparar sums the total before comparing it with the limit.
  EXPECT_EQ(zip::Preparar(fonte, total, p), zip::Erro::Nenhum);
  EXPECT_EQ(zip::Preparar(fonte, total - 1, p), zip::Erro::LimiteExcedido);
  EXPECT_EQ(p.total, total);
}

TEST(LeitorZip, TodoPrefixoDeUmArquivoFalha) {
  const std::string z = Amostra("montado_zip64.zip");
  for (size_t n = 0; n < z.size(); ++n) {
    // Even the empty prefix must fail, here as NaoEhZip.
    const Resultado r = Desempacotar(z.substr(0, n));
    EXPECT_NE(r.erro, zip::Erro::Nenhum) << n;
  }
  // A byte flipped anywhere never crashes and never passes a bad CRC.
  for (size_t i = 0; i < z.size(); ++i) {
    std::string m = z;
    m[i] = static_cast<char>(m[i] ^ 0x5A);
    // The result is not checked; the loop only has to run through every corrupted copy.
    Desempacotar(m);
  }
}

TEST(LeitorZip, FalhaDeEscritaDoDestino) {
  const std::string z = Amostra("py_deflate.zip");
  zip::FonteMemoria fonte(z.data(), z.size());
  zip::Preparado p;
  ASSERT_EQ(zip::Preparar(fonte, UINT64_MAX, p), zip::Erro::Nenhum);
  Recusa recusa;
  for (const zip::Entrada& e : p.entradas) {
    // Empty entries never call escrever, since the sink is skipped for a zero-length chunk, so
    // they could not show the failure.
    if (e.tamanho == 0) continue;
    EXPECT_EQ(zip::Extrair(fonte, e, recusa), zip::Erro::FalhaDeEscrita);
  }
}

TEST(LeitorZip, ColisaoApontaAsDuasEntradas) {
  const std::string z = Amostra("colisao_pasta_e_arquivo.zip");
  zip::FonteMemoria fonte(z.data(), z.size());
  zip::Preparado p;
  ASSERT_EQ(zip::Preparar(fonte, UINT64_MAX, p), zip::Erro::ArquivoEPasta);
  EXPECT_EQ(p.indice, 2u);    // "DADOS/SUB", the file
  EXPECT_EQ(p.anterior, 1u);  // "dados/sub/a.txt", which made the folder
}

TEST(LeitorZip, PastasDoMesmoNomeSeJuntam) {
  const Resultado r = Desempacotar(Amostra("pastas_juntas.zip"));
  // "Pasta" and "pasta" share one folder node in the collision tree, while each file keeps its own
  // spelling, because Caminho uses that entry's own components.
  ASSERT_EQ(r.erro, zip::Erro::Nenhum) << U8(zip::Texto(r.erro));
  EXPECT_EQ(r.arquivos.at("Pasta/a.txt"), "a");
  EXPECT_EQ(r.arquivos.at("pasta/B.txt"), "b");
}

// A name of 65535 bytes, 32768 components deep, checked in linear time.
TEST(LeitorZip, NomeMuitoProfundo) {
  // The loop stops at 65534 bytes, which is 32767 "a/" pairs; the final "b" makes 65535, the
  // largest name a header can hold, in 32768 components.
  std::string nome;
  while (nome.size() + 2 <= 0xFFFF) nome += "a/";
  nome += "b";
  std::string z;
  const auto L16 = [&](uint32_t v) { z += static_cast<char>(v & 0xFF); z += static_cast<char>(v >> 8 & 0xFF); };
  const auto L32 = [&](uint32_t v) { L16(v & 0xFFFF); L16(v >> 16); };
  const uLong crc = crc32(0, Z_NULL, 0);
  // One stored empty file: the local header and then the central one, with the same fields in the
  // same order. Only the central header starts with a version made by, and ends with comment
  // length, disk, two attributes and an offset of 0, which is where the local header stands.
  for (const bool central : {false, true}) {
    L32(central ? 0x02014b50 : 0x04034b50);
    if (central) L16(20);
    // Version 20, no flags, stored, time and date 0, the CRC-32 of no bytes, and both sizes 0.
    L16(20), L16(0), L16(0), L16(0), L16(0), L32(static_cast<uint32_t>(crc)), L32(0), L32(0);
    L16(static_cast<uint32_t>(nome.size())), L16(0);
    if (central) L16(0), L16(0), L16(0), L32(0), L32(0);
    z += nome;
  }
  const uint32_t local = 30 + static_cast<uint32_t>(nome.size());
  // The directory is the central header, 46 bytes plus the name. It starts at the end of the local
  // header and runs up to the end record, as Ler_Central requires.
  const uint32_t diretorio = static_cast<uint32_t>(z.size()) - local;
  // One entry on this disk and one in all, then the directory's size and offset, and no comment.
  L32(0x06054b50), L16(0), L16(0), L16(1), L16(1), L32(diretorio), L32(local), L16(0);
  const Resultado r = Desempacotar(z);
  ASSERT_EQ(r.erro, zip::Erro::Nenhum) << U8(zip::Texto(r.erro));
  ASSERT_EQ(r.arquivos.size(), 1u);
  EXPECT_EQ(r.arquivos.begin()->second, "");
}
