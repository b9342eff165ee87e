// The folders of an extraction, checked by their handles, against links
// made and folders moved while DesZiparArquivo runs.
#include "foundation/pastas_seguras.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <set>

#include "foundation/arquivos.h"
#include "foundation/deszipar.h"
#include "foundation/teste_deszipar.h"
#include "foundation/teste_extracao.h"
#include "foundation/teste_pastas.h"
#include "foundation/texto.h"

using teste_extracao::Listar;
using teste_extracao::Zip_Armazenado;

namespace {
class PastasSeguras : public teste_extracao::DesZipar {};
}  // namespace

namespace {
// Runs a test's code between two entries of the extractions made while it
// lives.
class Entre_Entradas {
public:
  explicit Entre_Entradas(std::function<void(size_t)> f) {
    atual() = std::move(f);
    deszipar_teste::entre_entradas = [](size_t feitas) { atual()(feitas); };
  }
  ~Entre_Entradas() {
    deszipar_teste::entre_entradas = nullptr;
    atual() = nullptr;
  }
  Entre_Entradas(const Entre_Entradas&) = delete;
  Entre_Entradas& operator=(const Entre_Entradas&) = delete;

private:
  static std::function<void(size_t)>& atual() {
    static std::function<void(size_t)> f;
    return f;
  }
};

std::wstring Sem_Barra(const std::wstring& p) { return p.back() == L'\\' ? p.substr(0, p.size() - 1) : p; }
}  // namespace

// A link made while the extraction runs, after the check made before it,
// where a later entry goes: the archive is refused there and nothing is
// written through the link; the entries before it stay.
TEST_F(PastasSeguras, RecusaLigacaoFeitaDuranteAExtracao) {
  const std::wstring fora = raiz_ + L"fora\\";
  const std::wstring zip = raiz_ + L"ligacao.zip";
  const std::string ligacao_feita = "Arquivo ZIP recusado durante a extra\xc3\xa7\xc3\xa3o: pasta \xc3\xa9 um link, "
                                    "jun\xc3\xa7\xc3\xa3o ou ponto de montagem [";
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> entradas;
    const char* antes;    // a folder below the destination that stands before the extraction, or ""
    size_t depois_de;     // entries in place when the link is made
    const char* ligacao;  // below the destination
    std::string falha;    // the message after "E.Message[", with the destination as "@"
    std::set<std::string> ficam;
  } casos[] = {
      {"pasta que surge no caminho",
       {{"a/grande.bin", std::string(100000, 'g')}, {"b/x.txt", "fora"}},
       "",
       1,
       "b",
       ligacao_feita + "@b]]",
       {"destino/", "destino/a/", "destino/a/grande.bin", "destino/b/"}},
      {"abaixo de uma pasta que a extracao fez",
       {{"a/1.txt", "1"}, {"a/b/c/x.txt", "fora"}},
       "",
       1,
       "a\\b",
       ligacao_feita + "@a\\b]]",
       {"destino/", "destino/a/", "destino/a/1.txt", "destino/a/b/"}},
      {"pasta que existia trocada depois da verificacao",
       {{"primeiro.txt", "1"}, {"sub/x.txt", "fora"}},
       "sub",
       1,
       "sub",
       ligacao_feita + "@sub]]",
       {"destino/", "destino/primeiro.txt", "destino/sub/"}},
      {"entrada de pasta",
       {{"primeiro.txt", "1"}, {"nova/", ""}},
       "",
       1,
       "nova",
       ligacao_feita + "@nova]]",
       {"destino/", "destino/primeiro.txt", "destino/nova/"}},
      // The rename into place replaces names, never follows them.
      {"nome do arquivo",
       {{"primeiro.txt", "1"}, {"x.txt", "fora"}},
       "",
       1,
       "x.txt",
       "Arquivo [@x.txt]: ",
       {"destino/", "destino/primeiro.txt", "destino/x.txt/"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    log_.limpar();
    std::ofstream(zip.c_str(), std::ios::binary) << Zip_Armazenado(c.entradas);
    ASSERT_TRUE(CreateDirectoryW(fora.c_str(), nullptr));
    if (*c.antes) Forcar_Pastas(destino_ + Texto_De_UTF8(c.antes));
    const std::wstring ligacao = destino_ + Texto_De_UTF8(c.ligacao);
    bool plantada = false;
    {
      Entre_Entradas gancho([&](size_t feitas) {
        if (feitas != c.depois_de) return;
        if (*c.antes) RemoveDirectoryW(ligacao.c_str());  // not in use yet: nothing holds it
        plantada = Plantar_Ligacao(ligacao, Sem_Barra(fora));
      });
      EXPECT_FALSE(DesZiparArquivo(zip, destino_));
    }
    ASSERT_TRUE(plantada);
    std::set<std::string> escrito;
    Listar(fora, "", escrito);
    EXPECT_EQ(escrito, std::set<std::string>{});
    // The link shows as a folder, empty as the one it names.
    std::set<std::string> tudo = c.ficam;
    tudo.insert({"fora/", "ligacao.zip"});
    EXPECT_EQ(Tudo(), tudo);
    std::string falha = c.falha;
    falha.replace(falha.find('@'), 1, Para_std_string_UTF8(destino_));
    EXPECT_NE(log_.log().find(" **ERRO** Erro em DesZiparArquivo E.Message[" + falha), std::string::npos) << log_.log();
    EXPECT_EQ(Ler(c.entradas.front().first), c.entradas.front().second);

    ASSERT_TRUE(Remover_Ligacao(ligacao));
    Apagar_Arvore(destino_);
    Apagar_Arvore(fora);
  }
}

// The folders the extraction holds, the destination among them, cannot be
// renamed away while it runs to put a link in their place.
TEST_F(PastasSeguras, PastasEmUsoNaoSaemDoLugar) {
  const std::wstring fora = raiz_ + L"fora\\";
  const std::wstring zip = raiz_ + L"em_uso.zip";
  std::ofstream(zip.c_str(), std::ios::binary)
      << Zip_Armazenado({{"sub/1.txt", "1"}, {"primeiro.txt", "2"}, {"sub/x.txt", "3"}});
  ASSERT_TRUE(CreateDirectoryW(fora.c_str(), nullptr));
  std::vector<std::pair<std::wstring, DWORD>> tentativas;
  {
    Entre_Entradas gancho([&](size_t feitas) {
      if (feitas != 2) return;
      for (const std::wstring& p : {Sem_Barra(destino_), destino_ + L"sub"}) {
        const bool movida = MoveFileExW(p.c_str(), (p + L"_antes").c_str(), 0);
        tentativas.emplace_back(p, movida ? ERROR_SUCCESS : GetLastError());
        if (movida) Plantar_Ligacao(p, Sem_Barra(fora));  // what a moved folder would allow
      }
    });
    EXPECT_TRUE(DesZiparArquivo(zip, destino_)) << log_.log();
  }
  EXPECT_EQ(tentativas, (std::vector<std::pair<std::wstring, DWORD>>{
                            {Sem_Barra(destino_), ERROR_SHARING_VIOLATION},
                            {destino_ + L"sub", ERROR_SHARING_VIOLATION}}));
  EXPECT_EQ(Tudo(), (std::set<std::string>{"destino/", "destino/primeiro.txt", "destino/sub/", "destino/sub/1.txt",
                                           "destino/sub/x.txt", "em_uso.zip", "fora/"}));
  EXPECT_EQ(Ler("sub/x.txt"), "3");
}
