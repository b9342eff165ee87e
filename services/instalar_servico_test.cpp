// Installation by running the service program, under the real Service
// Control Manager. Each test owns a row of the family's table.
#include "services/instalar_servico.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/registro.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"
#include "services/servico_de_teste.h"
#include "services/servicos.h"

using teste::Tem;

namespace {
// Each test gets a fresh folder for its copies in pasta_ and a log of its own in iso_, so the
// assertions read only what that test's calls logged.
class Instalacao : public ::testing::Test {
protected:
  std::string log() const { return iso_.log(); }
  // Reads ImagePath straight from the service's registry key, not through the manager, so the
  // tests see exactly the text InstalarServico wrote; when the key does not open, the value is
  // never queried.
  std::wstring Imagem(const std::wstring& servico) const {
    RegKey k;
    win::RegistryValue v;
    if (win::open_key(HKEY_LOCAL_MACHINE, teste::Chave_Do_Servico(servico), KEY_READ, k) == ERROR_SUCCESS)
      win::query_value(k.get(), L"ImagePath", v);
    return v.text;
  }
  // The value names the service key holds.
  std::vector<std::wstring> Valores(const std::wstring& servico) const {
    std::vector<std::wstring> nomes;
    RegKey k;
    if (win::open_key(HKEY_LOCAL_MACHINE, teste::Chave_Do_Servico(servico), KEY_READ, k) != ERROR_SUCCESS)
      return nomes;
    wchar_t nome[256];
    for (DWORD i = 0;; ++i) {
      // Reset on every pass: the call replaces n with the length it wrote, without the terminator,
      // which emplace_back(nome, n) then uses.
      DWORD n = 256;
      if (RegEnumValueW(k.get(), i, nome, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      nomes.emplace_back(nome, n);
    }
    return nomes;
  }
  teste::PastaDoTeste pasta_;
  LogIsolado iso_;
};
// The closing part of the line logged when the wait ends without the service having appeared.
const std::wstring NAO_ENCONTRADO = L"] n\u00E3o encontrado ap\u00F3s instala\u00E7\u00E3o!!! em InstalarServico\r\n";
}  // namespace

// The file name has no row in the table, so NomeDoServico gives "?" and InstalarServico gives up
// before running anything or waiting.
TEST_F(Instalacao, ExecutavelForaDaTabela) {
  const std::wstring caminho = teste::Copiar_Fixture(L"TELLURYVO.EXE", pasta_(), L"Agente_X.exe");
  const std::wstring maiusculo = AnsiUpperCase(caminho);
  EXPECT_FALSE(InstalarServico(caminho));
  EXPECT_TRUE(Tem(log(), L" ERRO!!!! Nome do Servi\u00E7o [AGENTE_X.EXE] n\u00E3o indentificado em NomeDoServico\r\n"));
  EXPECT_TRUE(Tem(log(), L" fn[" + maiusculo + L"] nome_servico[?] em InstalarServico\r\n"));
  EXPECT_TRUE(Tem(log(), L" ERRO!!!!!!! Servi\u00E7o [" + maiusculo + L"] n\u00E3o identificado em InstalarServico\r\n"));
  EXPECT_TRUE(Tem(iso_.erros(), L"n\u00E3o identificado em InstalarServico"));
  // Nothing run, nothing waited for.
  EXPECT_EQ(log().find("WinExec"), std::string::npos);
  EXPECT_EQ(log().find("instalado"), std::string::npos);
  const std::string texto = log();
  // Three lines: one from NomeDoServico and two from InstalarServico.
  EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), 3);
}

// The copy registers itself first, with an unquoted path in a folder whose name has a space;
// InstalarServico finds the service at once and only adds the quotes.
TEST_F(Instalacao, ServicoExistenteComImagemSemAspas) {
  teste::ServicoDoTeste servico(L"W32WYQ");
  teste::PastaDoTeste pasta(pasta_() + L"Com Brancos\\");
  const std::wstring caminho =
      teste::Copiar_Fixture(L"SRVTELLURYVO.EXE", pasta(), L"W32wyqs.exe", "registro=sem_aspas\r\n");
  // The "registro=sem_aspas" switch written to the copy's .ini is what makes it store the path
  // unquoted, as the next assertion checks.
  ASSERT_EQ(teste::Rodar_E_Esperar(L"\"" + caminho + L"\" /INSTALL /SILENT"), 0u);
  ASSERT_EQ(Imagem(L"W32WYQ"), caminho);
  const std::wstring maiusculo = AnsiUpperCase(caminho);

  EXPECT_TRUE(InstalarServico(caminho));
  // One test: the service was already there at the first look.
  EXPECT_EQ(instalar_detalhe::Testes_Da_Ultima_Espera(), 1);
  EXPECT_TRUE(Tem(log(), L" Servi\u00E7o [W32WYQ] fn[" + maiusculo + L"] j\u00E1 existe em InstalarServico\r\n"));
  EXPECT_TRUE(Tem(log(), L" incluidas aspas no ImagePath do servi\u00E7o nome_servico[W32WYQ] em InstalarServico\r\n"));
  EXPECT_TRUE(Tem(log(), L" Gravada [ImagePath][\"" + maiusculo + L"\"] em Gravar_Chave_Registro\r\n"));
  // The quoted value holds the upper-cased path, not the case the file was copied with.
  EXPECT_EQ(Imagem(L"W32WYQ"), L"\"" + maiusculo + L"\"");
  EXPECT_EQ(log().find("WinExec"), std::string::npos);
  EXPECT_EQ(log().find("instalado"), std::string::npos);

  // Already quoted: left alone.
  iso_.limpar();
  // The second call finds the value already quoted and writes nothing.
  EXPECT_TRUE(InstalarServico(caminho));
  EXPECT_EQ(log().find("incluidas aspas"), std::string::npos);
  EXPECT_EQ(log().find("Gravada"), std::string::npos);
}

TEST_F(Instalacao, ImagemCurtaOuJaEntreAspasFicaComoEsta) {
  teste::ServicoDoTeste servico(L"SRVQUO");
  const std::wstring caminho = teste::Copiar_Fixture(L"SRVTELLURYVO.EXE", pasta_(), L"QUOSRV.EXE");
  ASSERT_EQ(teste::Rodar_E_Esperar(L"\"" + caminho + L"\" /INSTALL /SILENT"), 0u);
  // Each image is written directly into the key before the call: one short, one already quoted and
  // followed by an argument.
  for (const wchar_t* imagem : {L"C:\\Q", L"\"c:\\program files\\quosrv.exe\" -x"}) {
    iso_.limpar();
    {
      RegKey k;
      ASSERT_EQ(win::open_key(HKEY_LOCAL_MACHINE, teste::Chave_Do_Servico(L"SRVQUO"), KEY_SET_VALUE, k), 0);
      win::set_string(k.get(), L"ImagePath", imagem);
    }
    EXPECT_TRUE(InstalarServico(caminho));
    EXPECT_EQ(Imagem(L"SRVQUO"), imagem);
    EXPECT_EQ(log().find("incluidas aspas"), std::string::npos);
  }
}

TEST_F(Instalacao, ExecutavelAusente) {
  teste::ServicoDoTeste servico(L"SRVSENDA");
  // No file is created at this path, so the start fails; it is upper-cased so that it matches the
  // path in the logged lines.
  const std::wstring caminho = AnsiUpperCase(pasta_() + L"SENDA_SRV.EXE");
  EXPECT_FALSE(InstalarServico(caminho));
  // 31 is every test the wait can make: the service never appeared.
  EXPECT_EQ(instalar_detalhe::Testes_Da_Ultima_Espera(), 31);
  EXPECT_TRUE(Tem(log(), L" Erro de WinExec comando[\"" + caminho + L"\" /INSTALL /SILENT] em InstalarServico(" +
                             caminho + L")\r\n"))
      << log();
  EXPECT_TRUE(Tem(log(), L" The specified file was not found. em InstalarServico(" + caminho + L")\r\n"));
  EXPECT_TRUE(Tem(log(), L" Servi\u00E7o nome_servico[SRVSENDA" + NAO_ENCONTRADO));
  EXPECT_EQ(log().find("instalado"), std::string::npos);
  EXPECT_EQ(log().find("ImagePath"), std::string::npos);
  // The failed start left no key, or a key with no values.
  EXPECT_TRUE(Valores(L"SRVSENDA").empty());
}

// The "registro=recusar" switch makes the copy report itself installed and write the quoted
// ImagePath without registering the service, so the wait runs out.
TEST_F(Instalacao, ProgramaQueNuncaRegistra) {
  teste::ServicoDoTeste servico(L"SEFALO");
  const std::wstring caminho =
      teste::Copiar_Fixture(L"SRVTELLURYVO.EXE", pasta_(), L"FALOSRV.EXE", "registro=recusar\r\n");
  const std::wstring maiusculo = AnsiUpperCase(caminho);
  EXPECT_FALSE(InstalarServico(caminho));
  EXPECT_EQ(instalar_detalhe::Testes_Da_Ultima_Espera(), 31);
  EXPECT_TRUE(Tem(log(), L" Servi\u00E7o [" + maiusculo + L"] instalado\r\n"));
  EXPECT_TRUE(Tem(log(), L" Gravada [ImagePath][\"" + maiusculo + L"\"] em Gravar_Chave_Registro\r\n"));
  EXPECT_TRUE(Tem(log(), L" Servi\u00E7o nome_servico[SEFALO" + NAO_ENCONTRADO));
  EXPECT_FALSE(ExisteServico(L"SEFALO"));
  // Left behind: the key with only the quoted path.
  EXPECT_EQ(Valores(L"SEFALO"), std::vector<std::wstring>{L"ImagePath"});
  EXPECT_EQ(Imagem(L"SEFALO"), L"\"" + maiusculo + L"\"");
}
