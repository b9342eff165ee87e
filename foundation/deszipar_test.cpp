/*
 * Exercises DesZiparArquivo through the DesZipar fixture, checking each run by the set of paths
 * left under the test root and by the log text. Valid archives from several producers must extract
 * exactly what their listing files name. Hostile names, name collisions, unsupported methods,
 * contradicting end records, oversized declarations, overlong paths and links already planted in
 * the destination must refuse the whole archive before anything is written. Corrupt entry data
 * must fail without replacing the file of that name. Every loop clears the log and deletes the
 * destination between cases, so each case starts from an empty tree. Sparse files let archives of
 * several GiB be built without their bytes on disk.
 */
#include "foundation/deszipar.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "foundation/arquivos.h"
#include "foundation/handle.h"
#include "foundation/teste_log.h"
#include "foundation/teste_extracao.h"
#include "foundation/teste_pastas.h"
#include "foundation/teste_zip.h"
#include "foundation/texto.h"

using teste_extracao::DesZipar;
using teste_extracao::Listar;
using teste_extracao::Zip_Armazenado;

namespace {
// Maps a sample name written with forward slashes onto the samples folder as a Windows path, so
// "sub/x.zip" becomes that folder followed by "sub\x.zip".
std::wstring Amostra(const std::string& nome) {
  std::wstring r = std::wstring(TY_ZIP_AMOSTRAS) + Texto_De_UTF8(nome);
  for (wchar_t& c : r)
    if (c == L'/') c = L'\\';
  return r;
}

// The archive as a sparse file: its bytes written where they lie, holes
// between them.
void Escrever_Esparso(const std::wstring& caminho, const teste_zip::Esparso& z) {
  // CREATE_ALWAYS truncates any archive left by an earlier case, and sharing 0 keeps the file to
  // this handle while it is being laid out.
  KernelHandle h(CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(h) << GetLastError();
  DWORD n = 0;
  // The file is marked sparse before any write, so the ranges the loop seeks over become holes
  // rather than allocated zeros.
  ASSERT_TRUE(DeviceIoControl(h.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &n, nullptr)) << GetLastError();
  for (const auto& [em, bytes] : z.pedacos) {
    LARGE_INTEGER p;
    // Seeking past the current end and writing there extends the file, leaving the skipped gap as
    // a hole.
    p.QuadPart = static_cast<LONGLONG>(em);
    ASSERT_TRUE(SetFilePointerEx(h.get(), p, nullptr, FILE_BEGIN)) << GetLastError();
    ASSERT_TRUE(WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) << GetLastError();
    ASSERT_EQ(n, bytes.size());
  }
  // The loop only extends the file as far as the end of the last piece, so the final size equals
  // z.tamanho only when that piece ends exactly there.
  LARGE_INTEGER tamanho;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &tamanho));
  ASSERT_EQ(static_cast<uint64_t>(tamanho.QuadPart), z.tamanho);
}
}  // namespace

TEST_F(DesZipar, ArquivosValidosDeZipfileInfoZipEBsdtar) {
  for (const char* nome : {"py_armazenado", "py_deflate", "py_descritor", "py_zip64", "montado_zip64",
                           "infozip", "infozip_armazenado", "infozip_descritor", "infozip_zip64",
                           "infozip_entrada_padrao", "bsdtar", "bsdtar_zip64"}) {
    SCOPED_TRACE(nome);
    // The path is padded with a space on each side, so the call is expected to trim the archive
    // name before opening it.
    ASSERT_TRUE(DesZiparArquivo(L" " + Amostra(std::string(nome) + ".zip") + L" ", destino_)) << log_.log();
    // Each listing line is a type and a path; "F" lines also carry the size and the CRC-32 as hex,
    // read at 70.
    std::istringstream lista(LogIsolado::Ler(Amostra(std::string(nome) + ".lista")));
    // The destination folder itself always shows in Tudo().
    std::set<std::string> esperado{"destino/"};
    std::string tipo, caminho;
    while (lista >> tipo >> caminho) {
      // Every parent folder shows too.
      for (size_t b = caminho.find('/'); b != std::string::npos && b + 1 < caminho.size(); b = caminho.find('/', b + 1))
        esperado.insert("destino/" + caminho.substr(0, b + 1));
      esperado.insert("destino/" + caminho);
      // Folder lines stop here; only files carry a size and a CRC to check.
      if (tipo != "F") continue;
      size_t tamanho;
      std::string crc;
      lista >> tamanho >> crc;
      const std::string dados = Ler(caminho);
      EXPECT_EQ(dados.size(), tamanho) << caminho;
      char hex[9];
      // zlib's crc32 seeded with 0 gives the standard CRC-32, printed as eight lowercase digits so
      // that 0x1a2b compares as "00001a2b".
      snprintf(hex, sizeof hex, "%08lx", crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
      EXPECT_EQ(hex, crc) << caminho;
    }
    EXPECT_EQ(Tudo(), esperado);  // nothing else, no temporary file left behind
    EXPECT_EQ(log_.log(), "");
    // Clearing the tree keeps files from this sample out of the next sample's Tudo() comparison.
    Apagar_Arvore(destino_);
  }
}

TEST_F(DesZipar, SubstituiArquivosDoMesmoNomeEGuardaADataDaEntrada) {
  // The old text is longer than the entry's, so the check at 87 also shows the file was truncated
  // and not overwritten in place.
  Escrever("leia.txt", "conteudo antigo e mais longo que o novo");
  Escrever("outro.txt", "fica");
  // The destination is given without its trailing backslash, so the call must add the separator
  // itself.
  ASSERT_TRUE(DesZiparArquivo(Amostra("py_deflate.zip"), destino_.substr(0, destino_.size() - 1)));
  EXPECT_EQ(Ler("leia.txt"), "TellurYvo\r\nlinha dois\r\n");
  EXPECT_EQ(Ler("outro.txt"), "fica");
  // An entry whose folder and file names are UTF-8 with non-ASCII letters must land under those
  // names.
  EXPECT_EQ(Ler("a\xc3\xa7\xc3\xa3o/\xc3\xb1.txt"), "nome em UTF-8");

  // The entry's time, 2021-05-27 11:49:00 local.
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExW((destino_ + L"leia.txt").c_str(), GetFileExInfoStandard, &a));
  FILETIME local;
  SYSTEMTIME st;
  // The check converts to local time before comparing the fields.
  FileTimeToLocalFileTime(&a.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &st);
  EXPECT_EQ(st.wYear, 2021);
  EXPECT_EQ(st.wMonth, 5);
  EXPECT_EQ(st.wDay, 27);
  EXPECT_EQ(st.wHour, 11);
  EXPECT_EQ(st.wMinute, 49);
}

TEST_F(DesZipar, RecusaInteiroAntesDeEscreverQualquerCoisa) {
  struct Caso {
    const char* arquivo;
    const char* motivo;  // within the log line
  } casos[] = {
      {"nome_pontos", "nome de entrada fora da pasta de destino ou reservado [../fora_ty.txt]"},
      {"nome_pontos_meio", "[pasta/../../fora_ty.txt]"},
      {"nome_pontos_barra_invertida", "[..\\fora_ty.txt]"},
      {"nome_pontos_meio_invertida", "[pasta\\..\\..\\fora_ty.txt]"},
      {"nome_pontos_misturados", "[pasta/..\\..\\fora_ty.txt]"},
      {"nome_absoluto", "[/fora_ty.txt]"},
      {"nome_enraizado", "[\\fora_ty.txt]"},
      {"nome_unidade", "[C:/fora_ty.txt]"},
      {"nome_unidade_relativa", "[C:fora_ty.txt]"},
      {"nome_unidade_invertida", "[c:\\fora_ty.txt]"},
      {"nome_unc", "[\\\\servidor\\c$\\fora_ty.txt]"},
      {"nome_unc_barras", "[//servidor/c$/fora_ty.txt]"},
      {"nome_dispositivo_unc", "[\\\\?\\C:\\fora_ty.txt]"},
      {"nome_fluxo", "[dados.txt:fluxo]"},
      {"nome_con", "[CON]"},
      {"nome_nul_extensao", "[pasta/nul.txt]"},
      {"nome_com1", "[com1.log]"},
      {"nome_lpt9", "[LPT9]"},
      {"nome_aux_branco", "[AUX .txt]"},
      {"nome_pontos_branco", "[.. /fora_ty.txt]"},
      {"nome_tres_pontos", "[.../fora_ty.txt]"},
      {"nome_ponto_final", "[fora_ty.txt.]"},
      {"nome_nul_no_nome", "nome de entrada inv\xc3\xa1lido [fora_ty\\x00.txt]"},
      {"nome_controle", "nome de entrada inv\xc3\xa1lido [fora\\x07ty.txt]"},
      {"nome_del", "nome de entrada inv\xc3\xa1lido [fora\\x7Fty.txt]"},
      {"nome_c1", "nome de entrada inv\xc3\xa1lido [fora\\xC2\\x85ty.txt]"},
      {"colisao_repetido", "nome de entrada repetido (sem distinguir mai\xc3\xbasculas) [dup.txt] colide com [dup.txt]"},
      {"colisao_maiusculas", "repetido (sem distinguir mai\xc3\xbasculas) [PASTA\\leia.txt] colide com [pasta/Leia.TXT]"},
      {"colisao_maiusculas_utf8", "[Pasta/A\xc3\x87\xc3\x83O.TXT] colide com [pasta/a\xc3\xa7\xc3\xa3o.txt]"},
      {"colisao_normalizado", "repetido (sem distinguir mai\xc3\xbasculas) [./pasta/./x.txt] colide com [pasta//x.txt]"},
      {"colisao_arquivo_e_pasta", "nome de entrada usado como arquivo e como pasta [Dados/a.txt] colide com [dados]"},
      {"colisao_pasta_e_arquivo", "usado como arquivo e como pasta [DADOS/SUB] colide com [dados/sub/a.txt]"},
      {"colisao_pasta_explicita_e_arquivo", "usado como arquivo e como pasta [DADOS] colide com [dados/]"},
      {"nome_vazio", "nome de entrada inv\xc3\xa1lido []"},
      {"nome_utf8_longo", "nome de entrada inv\xc3\xa1lido [\\xC0\\xAE\\xC0\\xAE/fora_ty.txt]"},
      {"cifrado", "entrada cifrada n\xc3\xa3o suportada [primeiro.txt]"},
      {"bandeira_cifrada", "entrada cifrada n\xc3\xa3o suportada [segundo.txt]"},
      {"metodo_aes", "entrada cifrada n\xc3\xa3o suportada [segundo.txt]"},
      {"bzip2", "m\xc3\xa9todo de compress\xc3\xa3o n\xc3\xa3o suportado [segundo.txt] m\xc3\xa9todo[12]"},
      {"armazenado_mentira", "tamanho difere do declarado [segundo.txt]"},
      {"acima_limite", "tamanho descompactado declarado acima do limite total[1610612768] limite[1073741824]"},
      {"dados_alem_do_fim", "dados da entrada truncados [segundo.txt]]"},
      {"dados_alem_do_fim_zip64", "dados da entrada truncados [segundo.txt]]"},
      {"dados_alem_do_fim_extra", "dados da entrada truncados [segundo.txt]]"},
      {"truncado", "n\xc3\xa3o \xc3\xa9 um arquivo ZIP"},
      {"sem_fim", "n\xc3\xa3o \xc3\xa9 um arquivo ZIP"},
  };
  // Each archive is rejected at validation, so not even the destination folder may appear (161)
  // and the log must carry the "recusado, nada foi extraído" prefix plus the case's reason.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    // Clearing the log makes find() see only this case's lines, not a reason from an earlier case.
    log_.limpar();
    EXPECT_FALSE(DesZiparArquivo(Amostra(std::string(c.arquivo) + ".zip"), destino_));
    EXPECT_EQ(Tudo(), std::set<std::string>{});  // not even the destination folder
    const std::string log = log_.log();
    EXPECT_NE(log.find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi extra\xc3\xad"
                       "do: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.motivo), std::string::npos) << log;
    // The error must also reach the separate error stream, not only the general log.
    EXPECT_NE(log_.erros().find("Erro em DesZiparArquivo"), std::string::npos);
    Apagar_Arvore(destino_);  // what one case wrote is not the next one's failure
  }
  // None of the outside targets the hostile names aim at may exist at the drive root or under
  // windows or users.
  for (const wchar_t* fora : {L"C:\\fora_ty.txt", L"C:\\windows\\fora_ty.txt", L"C:\\users\\fora_ty.txt"})
    EXPECT_EQ(GetFileAttributesW(fora), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DesZipar, EntradaCorrompidaNaoFicaSobNomeReal) {
  struct Caso {
    const char* arquivo;
    const char* motivo;
  } casos[] = {
      {"crc_errado", "CRC-32 difere do declarado [segundo.txt]"},
      {"tamanho_menor", "dados excedem o tamanho declarado [segundo.txt]"},
      {"bomba", "dados excedem o tamanho declarado [segundo.bin]"},
      {"tamanho_maior", "tamanho difere do declarado [segundo.txt]"},
      {"fluxo_cortado", "dados da entrada truncados [segundo.txt]"},
      {"deflate_lixo", "dados compactados inv\xc3\xa1lidos [segundo.txt]"},
  };
  // Here validation passes and a later entry fails while being written: primeiro.txt stays, and
  // segundo.txt keeps the content written before the call.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    log_.limpar();
    // Rewritten on every case because Apagar_Arvore at 201 removed it.
    Escrever("segundo.txt", "original");
    EXPECT_FALSE(DesZiparArquivo(Amostra(std::string(c.arquivo) + ".zip"), destino_));
    // The entry before the failure stays; the failing one never replaced
    // the file of its name, and no temporary file is left.
    EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/primeiro.txt", "destino/segundo.txt"}));
    EXPECT_EQ(Ler("segundo.txt"), "original");
    EXPECT_EQ(Ler("primeiro.txt"), "entrada valida antes da hostil\r\n");
    const std::string log = log_.log();
    // "inválido" rather than "recusado" marks a failure found during extraction, after the first
    // entry was already written.
    EXPECT_NE(log.find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP inv\xc3\xa1lido: "), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.motivo), std::string::npos) << log;
    Apagar_Arvore(destino_);
  }
}

TEST_F(DesZipar, ArquivoAusente) {
  // A missing archive names its own full path in the message and creates nothing, not even the
  // destination.
  EXPECT_FALSE(DesZiparArquivo(raiz_ + L"falta.zip", destino_));
  EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP [" +
                            Para_std_string_UTF8(raiz_) + "falta.zip]: "),
            std::string::npos)
      << log_.log();
  EXPECT_EQ(Tudo(), std::set<std::string>{});
}

TEST_F(DesZipar, PastasDoMesmoNomeSeJuntam) {
  // Two entries naming the same folder must merge into one folder holding both files.
  ASSERT_TRUE(DesZiparArquivo(Amostra("pastas_juntas.zip"), destino_)) << log_.log();
  EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/primeiro.txt", "destino/pasta/",
                                           "destino/pasta/a.txt", "destino/pasta/B.txt"}));
  EXPECT_EQ(Ler("pasta/a.txt"), "a");
  EXPECT_EQ(Ler("pasta/B.txt"), "b");
}

// Every path is bounded by what the Windows calls take, before anything is
// written: a file's path, the folder of its temporary file, a folder made.
TEST_F(DesZipar, CaminhosNoLimiteDoWindows) {
  // d counts the trailing backslash. Keeping it under 100 keeps every 247 - d style length
  // positive and keeps the 250-character folder case over any limit.
  const size_t d = destino_.size();  // full, with its backslash
  ASSERT_LT(d, 100u);
  // With d the destination's length, a file named with 259 - d letters gives a 259-character full
  // path, accepted, and 260 - d gives 260 against the limit 259. A folder of 248 - d letters gives
  // 248 against 247. A 245 - d folder plus a 14-letter file gives 260. For the 250-letter folder
  // the reported count is d + 250, the first level already above 247.
  const auto nome = [](char c, size_t n) { return std::string(n, c); };
  struct Caso {
    std::string entrada;
    size_t caracteres, limite;  // 0: accepted
  } casos[] = {
      {nome('a', 259 - d), 0, 0},
      {nome('a', 260 - d), 260, 259},
      {nome('p', 247 - d) + "/", 0, 0},
      {nome('p', 248 - d) + "/", 248, 247},
      {nome('p', 245 - d) + "/" + nome('f', 13), 0, 0},
      {nome('p', 245 - d) + "/" + nome('f', 14), 260, 259},
      {nome('p', 246 - d) + "/f", 247, 246},
      {nome('p', 248 - d) + "/f", 248, 247},
      // A folder path of 286 characters below the destination.
      {nome('A', 250) + "/" + nome('B', 20) + "/x.txt", d + 250, 247},
  };
  const std::wstring zip = raiz_ + L"longo.zip";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada.size());
    log_.limpar();
    {
      // The temporary stream is destroyed at the end of its statement, so the archive is complete
      // and closed before DesZiparArquivo opens it.
      std::ofstream(zip.c_str(), std::ios::binary) << Zip_Armazenado({{"primeiro.txt", "1"}, {c.entrada, "dados"}});
    }
    const bool ok = DesZiparArquivo(zip, destino_);
    const std::set<std::string> tudo = Tudo();
    if (c.limite == 0) {
      EXPECT_TRUE(ok) << log_.log();
      // Folder entries appear in Tudo() with their trailing slash, so the same key works for files
      // and folders.
      EXPECT_EQ(tudo.count("destino/" + c.entrada), 1u);
      if (c.entrada.back() != '/') {
        EXPECT_EQ(Ler(c.entrada), "dados");
      }
    } else {
      EXPECT_FALSE(ok);
      // Only the archive itself remains in the root.
      EXPECT_EQ(tudo, std::set<std::string>{"longo.zip"});  // not even the destination folder
      const std::string esperado = " **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi "
                                   "extra\xc3\xad" "do: caminho de destino longo demais [" + c.entrada +
                                   "] caracteres[" + std::to_string(c.caracteres) + "] limite[" +
                                   std::to_string(c.limite) + "]]";
      EXPECT_NE(log_.log().find(esperado), std::string::npos) << log_.log();
    }
    Apagar_Arvore(destino_);
  }
}

TEST_F(DesZipar, PastaDeDestinoLongaDemais) {
  // The destination becomes exactly 248 characters long. The message shows it with a backslash
  // added, yet counts 248 against the limit 247.
  const std::wstring longa = destino_ + std::wstring(248 - destino_.size(), L'p');
  EXPECT_FALSE(DesZiparArquivo(Amostra("py_deflate.zip"), longa));
  EXPECT_NE(log_.log().find("recusado, nada foi extra\xc3\xad" "do: pasta de destino longa demais [" +
                            Para_std_string_UTF8(longa) + "\\] caracteres[248] limite[247]]"),
            std::string::npos)
      << log_.log();
  EXPECT_EQ(Tudo(), std::set<std::string>{});
  // Relative to the current folder, the full path counts.
  std::wstring antes(GetCurrentDirectoryW(0, nullptr), L'\0');
  antes.resize(GetCurrentDirectoryW(static_cast<DWORD>(antes.size()), antes.data()));
  ASSERT_TRUE(SetCurrentDirectoryW(raiz_.c_str()));
  log_.limpar();
  // The same folder given relative to raiz_ must be resolved against the current folder and
  // refused with the same count.
  EXPECT_FALSE(DesZiparArquivo(Amostra("py_deflate.zip"), longa.substr(raiz_.size())));
  // The current folder is restored before the remaining checks, so later tests run where they
  // started.
  SetCurrentDirectoryW(antes.c_str());
  EXPECT_NE(log_.log().find("caracteres[248] limite[247]]"), std::string::npos) << log_.log();
  EXPECT_EQ(Tudo(), std::set<std::string>{});
}

// A folder that stands already in the destination as a link to elsewhere
// refuses the archive whole: nothing is written there, nor through it.
TEST_F(DesZipar, RecusaLigacaoJaPlantadaNoDestino) {
  const std::wstring fora = raiz_ + L"fora\\";
  const std::wstring zip = raiz_ + L"ligacao.zip";
  struct Caso {
    const char* ligacao;  // below the destination; "" for the destination itself
    std::vector<std::pair<std::string, std::string>> entradas;
  } casos[] = {
      {"sub", {{"primeiro.txt", "1"}, {"sub/x.txt", "fora"}}},
      {"a\\b", {{"primeiro.txt", "1"}, {"a/b/c/x.txt", "fora"}}},
      {"sub", {{"primeiro.txt", "1"}, {"sub/nova/", ""}}},
      {"", {{"x.txt", "fora"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ligacao);
    log_.limpar();
    std::ofstream(zip.c_str(), std::ios::binary) << Zip_Armazenado(c.entradas);
    ASSERT_TRUE(CreateDirectoryW(fora.c_str(), nullptr));
    const std::wstring ligacao = destino_ + Texto_De_UTF8(c.ligacao);
    // For "a\b" the destination and "a" are created so the link can be planted as "b". For "" the
    // destination itself becomes the link, so nothing is created first.
    if (*c.ligacao) {
      CreateDirectoryW(destino_.c_str(), nullptr);
      const size_t barra = ligacao.rfind(L'\\');
      CreateDirectoryW(ligacao.substr(0, barra).c_str(), nullptr);
    }
    // The destination path ends in a backslash; the link is planted at the name without it.
    const std::wstring sem_barra = ligacao.back() == L'\\' ? ligacao.substr(0, ligacao.size() - 1) : ligacao;
    ASSERT_TRUE(Plantar_Ligacao(sem_barra, fora.substr(0, fora.size() - 1)));

    EXPECT_FALSE(DesZiparArquivo(zip, destino_));
    std::set<std::string> escrito;
    // The link's target must stay empty, and primeiro.txt, an entry outside the link, must be
    // absent too, so the refusal came before any write.
    Listar(fora, "", escrito);
    EXPECT_EQ(escrito, std::set<std::string>{});
    EXPECT_EQ(GetFileAttributesW((destino_ + L"primeiro.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string esperado = " **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi "
                                 "extra\xc3\xad" "do: pasta \xc3\xa9 um link, jun\xc3\xa7\xc3\xa3o ou ponto de "
                                 "montagem [" + Para_std_string_UTF8(*c.ligacao ? ligacao : destino_) + "]]";
    EXPECT_NE(log_.log().find(esperado), std::string::npos) << log_.log();

    ASSERT_TRUE(Remover_Ligacao(sem_barra));
    Apagar_Arvore(destino_);
    Apagar_Arvore(fora);
  }
  // The same archives extract where those folders are plain.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ligacao);
    std::ofstream(zip.c_str(), std::ios::binary) << Zip_Armazenado(c.entradas);
    CreateDirectoryW(destino_.c_str(), nullptr);
    // Forcar_Pastas creates the same folders plainly, so the archives that were refused above must
    // now extract.
    if (*c.ligacao) Forcar_Pastas(destino_ + Texto_De_UTF8(c.ligacao));
    EXPECT_TRUE(DesZiparArquivo(zip, destino_)) << log_.log();
    const auto& [nome, dados] = c.entradas.back();
    // The case's last entry is either a folder, checked to exist, or a file, checked by content.
    if (nome.back() == '/')
      EXPECT_TRUE(Existe_Pasta(destino_ + Texto_De_UTF8(nome)));
    else
      EXPECT_EQ(Ler(nome), dados);
    Apagar_Arvore(destino_);
  }
}

// A directory that hides an entry, or a local header that names another
// file, refuses the archive before anything is written.
TEST_F(DesZipar, DiretorioQueEscondeEntradaOuNomeLocalDiferenteRecusados) {
  struct Caso {
    const char* arquivo;
    const char* motivo;
  } casos[] = {
      {"diretorio_conta_menos", "diret\xc3\xb3rio central inv\xc3\xa1lido ou truncado]"},
      {"local_nome", "cabe\xc3\xa7" "alho local difere do diret\xc3\xb3rio central [segundo.txt]]"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    log_.limpar();
    // Both archives are refused at validation, so nothing, not even the destination, may be
    // created.
    EXPECT_FALSE(DesZiparArquivo(Amostra(std::string(c.arquivo) + ".zip"), destino_));
    EXPECT_EQ(Tudo(), std::set<std::string>{});
    EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi "
                              "extra\xc3\xad" "do: " + std::string(c.motivo)),
              std::string::npos)
        << log_.log();
  }
}

// A ZIP64 end record that tells the directory otherwise than the plain end
// record beside it, whichever of the four values differs, refuses the
// archive before anything is written; in agreement, it extracts.
TEST_F(DesZipar, FimZip64QueContradizOComumRecusado) {
  using F = teste_zip::Fim;
  // Builds a plain stored archive and reads back its ordinary end record; each case raises one
  // field by one and appends a ZIP64 end record with that value.
  const std::string z = Zip_Armazenado({{"primeiro.txt", "1"}, {"pasta/segundo.txt", "dois"}});
  const F fim = teste_zip::Fim_De(z);
  const std::wstring zip = raiz_ + L"zip64.zip";
  const std::pair<const char*, uint64_t F::*> campos[] = {
      {"no disco", &F::no_disco}, {"total", &F::total}, {"tamanho", &F::tamanho}, {"deslocamento", &F::deslocamento}};
  for (const auto& [nome, campo] : campos) {
    SCOPED_TRACE(nome);
    log_.limpar();
    F zip64 = fim;
    // The pointer to member picks which of the four fields disagrees in this case.
    ++(zip64.*campo);
    std::ofstream(zip.c_str(), std::ios::binary | std::ios::trunc) << teste_zip::Com_Fim64(z, zip64);
    EXPECT_FALSE(DesZiparArquivo(zip, destino_));
    EXPECT_EQ(Tudo(), std::set<std::string>{"zip64.zip"});  // not even the destination folder
    EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi extra\xc3\xad"
                              "do: registro ZIP64 do fim do diret\xc3\xb3rio central difere do registro comum]"),
              std::string::npos)
        << log_.log();
  }
  log_.limpar();
  // With the unchanged record appended, the two end records agree and the archive must extract
  // cleanly.
  std::ofstream(zip.c_str(), std::ios::binary | std::ios::trunc) << teste_zip::Com_Fim64(z, fim);
  ASSERT_TRUE(DesZiparArquivo(zip, destino_)) << log_.log();
  EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/pasta/", "destino/pasta/segundo.txt",
                                           "destino/primeiro.txt", "zip64.zip"}));
  EXPECT_EQ(Ler("primeiro.txt"), "1");
  EXPECT_EQ(Ler("pasta/segundo.txt"), "dois");
  EXPECT_EQ(log_.log(), "");
}

// A central directory declared larger than the reader takes, in a sparse
// file as large as it declares, refuses the archive before anything is
// written, with its size and the limit in the log; the same archive with
// its directory's real size extracts.
TEST_F(DesZipar, DiretorioDeclaradoAcimaDoLimiteRecusado) {
  const struct Caso {
    uint64_t tamanho, entradas;
  } casos[] = {{(1ull << 32) + 52, 1}, {(1ull << 32) + 52, 93'000'000}, {3ull << 29, 1}};
  const std::wstring zip = raiz_ + L"grande.zip";
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tamanho) + " bytes, " + std::to_string(c.entradas) + " entradas");
    log_.limpar();
    // A sparse file is as large as its declaration, so the size check cannot be skipped for
    // running past the end of the file.
    Escrever_Esparso(zip, teste_zip::Diretorio_Declarado(c.tamanho, c.entradas));
    EXPECT_FALSE(DesZiparArquivo(zip, destino_));
    EXPECT_EQ(Tudo(), std::set<std::string>{"grande.zip"});  // not even the destination folder
    EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi extra\xc3\xad"
                              "do: tamanho declarado do diret\xc3\xb3rio central acima do limite tamanho[" +
                              std::to_string(c.tamanho) + "] limite[67108864]]"),
              std::string::npos)
        << log_.log();
  }
  log_.limpar();
  // The directory declared at its real 52 bytes with one entry must extract um.txt.
  Escrever_Esparso(zip, teste_zip::Diretorio_Declarado(52, 1));
  ASSERT_TRUE(DesZiparArquivo(zip, destino_)) << log_.log();
  EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/um.txt", "grande.zip"}));
  EXPECT_EQ(Ler("um.txt"), "1");
  EXPECT_EQ(log_.log(), "");
}

// A sparse archive of some 4 GiB whose entries lie above 2 GiB, across
// 4 GiB and above it extracts byte for byte.
TEST_F(DesZipar, EntradasAcimaDe2E4GiBExtraidas) {
  const std::vector<teste_zip::Colocada> entradas = teste_zip::Acima_De_4GiB();
  const std::wstring zip = raiz_ + L"grande.zip";
  // Colocar places each entry's bytes at its offset and the directory at DIRETORIO_ACIMA_DE_4GIB;
  // written sparse, only those bytes occupy disk.
  Escrever_Esparso(zip, teste_zip::Colocar(entradas, teste_zip::DIRETORIO_ACIMA_DE_4GIB));
  ASSERT_TRUE(DesZiparArquivo(zip, destino_)) << log_.log();
  // The entries' names lie under the acima_2g folder, which must appear as well.
  std::set<std::string> esperado{"destino/", "destino/acima_2g/", "grande.zip"};
  for (const teste_zip::Colocada& e : entradas) {
    SCOPED_TRACE(e.nome);
    esperado.insert("destino/" + e.nome);
    EXPECT_TRUE(Ler(e.nome) == e.dados);  // not printed: 100 kB
  }
  // Tudo() must equal exactly the listed paths: no extra file or folder and no temporary file left
  // behind.
  EXPECT_EQ(Tudo(), esperado);
  EXPECT_EQ(log_.log(), "");
}
