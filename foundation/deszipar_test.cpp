#include "foundation/deszipar.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "foundation/teste_log.h"
#include "foundation/teste_pastas.h"
#include "foundation/texto.h"

namespace {
std::wstring Amostra(const std::string& nome) {
  std::wstring r = std::wstring(TY_ZIP_AMOSTRAS) + Texto_De_UTF8(nome);
  for (wchar_t& c : r)
    if (c == L'/') c = L'\\';
  return r;
}

// Every file and folder under a folder, relative, "/"-separated, UTF-8;
// folders end in "/".
void Listar(const std::wstring& pasta, const std::string& rel, std::set<std::string>& r) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((pasta + L"*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring n = d.cFileName;
    if (n == L"." || n == L"..") continue;
    const std::string nome = rel + Para_std_string_UTF8(n);
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      r.insert(nome + "/");
      Listar(pasta + n + L"\\", nome + "/", r);
    } else {
      r.insert(nome);
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
}


class DesZipar : public ::testing::Test {
protected:
  void SetUp() override {
    raiz_ = LogIsolado::Pasta_Temporaria_Unica(L"zip");
    destino_ = raiz_ + L"destino\\";
  }
  void TearDown() override { Apagar_Arvore(raiz_); }

  std::set<std::string> Tudo() const {
    std::set<std::string> r;
    Listar(raiz_, "", r);
    return r;
  }
  std::string Ler(const std::string& rel) const {
    return LogIsolado::Ler(destino_ + Texto_De_UTF8(rel));
  }
  void Escrever(const std::string& rel, const std::string& conteudo) const {
    CreateDirectoryW(destino_.c_str(), nullptr);
    std::ofstream((destino_ + Texto_De_UTF8(rel)).c_str(), std::ios::binary) << conteudo;
  }

  LogIsolado log_;
  std::wstring raiz_, destino_;
};
}  // namespace

TEST_F(DesZipar, ArquivosValidosDeZipfileEInfoZip) {
  for (const char* nome : {"py_armazenado", "py_deflate", "py_descritor", "py_zip64", "montado_zip64",
                           "infozip", "infozip_armazenado", "infozip_descritor"}) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(DesZiparArquivo(L" " + Amostra(std::string(nome) + ".zip") + L" ", destino_)) << log_.log();
    std::istringstream lista(LogIsolado::Ler(Amostra(std::string(nome) + ".lista")));
    std::set<std::string> esperado{"destino/"};
    std::string tipo, caminho;
    while (lista >> tipo >> caminho) {
      // Every parent folder shows too.
      for (size_t b = caminho.find('/'); b != std::string::npos && b + 1 < caminho.size(); b = caminho.find('/', b + 1))
        esperado.insert("destino/" + caminho.substr(0, b + 1));
      esperado.insert("destino/" + caminho);
      if (tipo != "F") continue;
      size_t tamanho;
      std::string crc;
      lista >> tamanho >> crc;
      const std::string dados = Ler(caminho);
      EXPECT_EQ(dados.size(), tamanho) << caminho;
      char hex[9];
      snprintf(hex, sizeof hex, "%08lx", crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
      EXPECT_EQ(hex, crc) << caminho;
    }
    EXPECT_EQ(Tudo(), esperado);  // nothing else, no temporary file left behind
    EXPECT_EQ(log_.log(), "");
    Apagar_Arvore(destino_);
  }
}

TEST_F(DesZipar, SubstituiArquivosDoMesmoNomeEGuardaADataDaEntrada) {
  Escrever("leia.txt", "conteudo antigo e mais longo que o novo");
  Escrever("outro.txt", "fica");
  ASSERT_TRUE(DesZiparArquivo(Amostra("py_deflate.zip"), destino_.substr(0, destino_.size() - 1)));
  EXPECT_EQ(Ler("leia.txt"), "TellurYvo\r\nlinha dois\r\n");
  EXPECT_EQ(Ler("outro.txt"), "fica");
  EXPECT_EQ(Ler("a\xc3\xa7\xc3\xa3o/\xc3\xb1.txt"), "nome em UTF-8");

  // The entry's time, 2021-05-27 11:49:00 local.
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExW((destino_ + L"leia.txt").c_str(), GetFileExInfoStandard, &a));
  FILETIME local;
  SYSTEMTIME st;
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
      {"nome_vazio", "nome de entrada inv\xc3\xa1lido []"},
      {"nome_utf8_longo", "nome de entrada inv\xc3\xa1lido [\\xC0\\xAE\\xC0\\xAE/fora_ty.txt]"},
      {"cifrado", "entrada cifrada n\xc3\xa3o suportada [primeiro.txt]"},
      {"bandeira_cifrada", "entrada cifrada n\xc3\xa3o suportada [segundo.txt]"},
      {"metodo_aes", "entrada cifrada n\xc3\xa3o suportada [segundo.txt]"},
      {"bzip2", "m\xc3\xa9todo de compress\xc3\xa3o n\xc3\xa3o suportado [segundo.txt] m\xc3\xa9todo[12]"},
      {"armazenado_mentira", "tamanho difere do declarado [segundo.txt]"},
      {"acima_limite", "tamanho descompactado declarado acima do limite total[1610612768] limite[1073741824]"},
      {"truncado", "n\xc3\xa3o \xc3\xa9 um arquivo ZIP"},
      {"sem_fim", "n\xc3\xa3o \xc3\xa9 um arquivo ZIP"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    log_.limpar();
    EXPECT_FALSE(DesZiparArquivo(Amostra(std::string(c.arquivo) + ".zip"), destino_));
    EXPECT_EQ(Tudo(), std::set<std::string>{});  // not even the destination folder
    const std::string log = log_.log();
    EXPECT_NE(log.find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP recusado, nada foi extra\xc3\xad"
                       "do: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.motivo), std::string::npos) << log;
    EXPECT_NE(log_.erros().find("Erro em DesZiparArquivo"), std::string::npos);
  }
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
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    log_.limpar();
    Escrever("segundo.txt", "original");
    EXPECT_FALSE(DesZiparArquivo(Amostra(std::string(c.arquivo) + ".zip"), destino_));
    // The entry before the failure stays; the failing one never replaced
    // the file of its name, and no temporary file is left.
    EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/primeiro.txt", "destino/segundo.txt"}));
    EXPECT_EQ(Ler("segundo.txt"), "original");
    EXPECT_EQ(Ler("primeiro.txt"), "entrada valida antes da hostil\r\n");
    const std::string log = log_.log();
    EXPECT_NE(log.find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP inv\xc3\xa1lido: "), std::string::npos)
        << log;
    EXPECT_NE(log.find(c.motivo), std::string::npos) << log;
    Apagar_Arvore(destino_);
  }
}

TEST_F(DesZipar, ArquivoAusente) {
  EXPECT_FALSE(DesZiparArquivo(raiz_ + L"falta.zip", destino_));
  EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[Arquivo ZIP [" +
                            Para_std_string_UTF8(raiz_) + "falta.zip]: "),
            std::string::npos)
      << log_.log();
  EXPECT_EQ(Tudo(), std::set<std::string>{});
}
