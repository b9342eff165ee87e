// The agent's own service program, installed as the installation does it:
// under Program Files, in a folder with blanks. It owns the agent's service
// name, so this program runs alone.
#include <gtest/gtest.h>

#include "foundation/processos.h"
#include "foundation/texto.h"
#include "services/instalar_servico.h"
#include "services/nome_servico.h"
#include "services/servico_de_teste.h"
#include "services/servicos.h"

using teste::Tem;

TEST(InstalacaoDoAgente, NovaComBrancosNoCaminho) {
  LogIsolado iso;
  teste::ServicoDoTeste servico(L"TELLURYVOSERVICE");
  teste::PastaDoTeste pasta(L"C:\\Program Files (x86)\\Tellur Teste\\");
  // A program where an unquoted path would be cut at its first blank.
  const std::wstring isca = L"C:\\Program.exe";
  ASSERT_TRUE(CopyFileW((teste::Pasta_Fixtures() + L"TELLURYVO.EXE").c_str(), isca.c_str(), FALSE));
  struct Apagar {
    std::wstring f;
    ~Apagar() { DeleteFileW(f.c_str()); }
  } apagar{isca};

  const std::wstring caminho = teste::Copiar_Fixture(L"SRVTELLURYVO.EXE", pasta(), L"SrvTellurYvo.exe");
  const std::wstring maiusculo = AnsiUpperCase(caminho);
  ASSERT_EQ(NomeDoServico(caminho), L"TELLURYVOSERVICE");

  EXPECT_TRUE(InstalarServico(caminho));
  EXPECT_TRUE(ExisteServico(L"TELLURYVOSERVICE"));
  EXPECT_LT(instalar_detalhe::Testes_Da_Ultima_Espera(), 31);
  EXPECT_TRUE(Tem(iso.log(), L" fn[" + maiusculo + L"] nome_servico[TELLURYVOSERVICE] em InstalarServico\r\n"));
  EXPECT_TRUE(Tem(iso.log(), L" Servi\u00E7o [" + maiusculo + L"] instalado\r\n"));
  EXPECT_EQ(iso.erros(), "");
  {
    RegKey k;
    win::RegistryValue v;
    ASSERT_EQ(win::open_key(HKEY_LOCAL_MACHINE, teste::Chave_Do_Servico(L"TellurYvoService"), KEY_READ, k), 0);
    win::query_value(k.get(), L"ImagePath", v);
    // The program's own value or ours, whichever came last: quoted either way.
    EXPECT_EQ(AnsiUpperCase(v.text), L"\"" + maiusculo + L"\"");
  }

  // The service the installation goes on to configure and start.
  Servico_AUTO_START(L"TELLURYVOSERVICE");
  EXPECT_TRUE(Servico_Start_ssAutomatic(L"TELLURYVOSERVICE"));
  EXPECT_EQ(IniciarServico(L"TELLURYVOSERVICE"), L"OK");
  EXPECT_TRUE(ServicoRodando(L"TELLURYVOSERVICE"));
  EXPECT_EQ(PararServico(L"TELLURYVOSERVICE"), L"OK");
  EXPECT_FALSE(ServicoRodando(L"TELLURYVOSERVICE"));

  // Never run from a prefix of the path.
  EXPECT_FALSE(Tem_Em_ActiveTasks(L"PROGRAM.EXE"));
  PararProcesso(L"PROGRAM.EXE");
}
