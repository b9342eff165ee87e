// Routines that catch their own failures catch them from their first step
// on: the first allocation inside each one is made to fail, and the failure
// must end in the routine's own error line, never reach the caller.
// The program replaces the global allocation functions: alone in its binary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "foundation/arquivos.h"
#include "foundation/chave_tellur.h"
#include "foundation/processos.h"
#include "foundation/registro.h"
#include "foundation/teste_falha_alocacao.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"
#include "foundation/versao_exe.h"

namespace {
// Long enough that every copy of it is an allocation of its own.
const std::wstring NOME = L"NOME_BEM_MAIS_LONGO_QUE_UM_TEXTO_CURTO";
const std::wstring COM_BRANCOS = L"  " + NOME + L"  ";

struct Caso {
  const char* rotina;
  std::function<void()> chamar;
  std::string linha;  // how the error line begins
};

TEST(PrimeiroPasso, FalhaNoPrimeiroPassoFicaNaLinhaDeErroDaRotina) {
  const std::string nome = Para_std_string_UTF8(NOME);
  const std::string brancos = Para_std_string_UTF8(COM_BRANCOS);
  double lido = 0;
  bool parado = true;
  std::wstring versao, reduzido;
  const Caso casos[] = {
      {"GravarChaveTELLUR", [] { GravarChaveTELLUR(NOME, L"valor", false); },
       "**ERRO** Erro em GravarChaveTELLUR(" + nome + ",valor) WINDOWS7="},
      {"LerChaveTELLUR2_Float", [&] { lido = LerChaveTELLUR2_Float(COM_BRANCOS, 2.5); },
       "**ERRO** Erro em LerChaveTELLUR2_Float(" + brancos + ") E.Message["},
      {"GravarChaveMIREL", [] { GravarChaveMIREL(NOME, L"valor", false); },
       "**ERRO** Erro em GravarChaveMIREL(" + nome + ",valor) E.Message["},
      {"ApagarArquivos", [] { ApagarArquivos(COM_BRANCOS, false); },
       "**ERRO** Erro em ApagarArquivos mfn[" + brancos + "] E.Message["},
      {"PararProcesso", [&] { parado = PararProcesso(NOME); },
       "**ERRO** Erro em PararProcesso(" + nome + ") E.Message["},
      {"VersaoDoExeEqo", [&] { versao = VersaoDoExeEqo(NOME, L"EQO", false); },
       "**ERRO** Erro em VersaoDoExeEqo E.Message["},
      {"SomenteLetraseNumeros", [&] { reduzido = SomenteLetraseNumeros(NOME, L""); },
       "**ERRO** Erro em SomenteLetraseNumeros() E.Message["},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rotina);
    LogIsolado iso;
    const Efeito_Da_Falha efeito = Chamar_Com_Falha_Na_Primeira(c.chamar);
    EXPECT_TRUE(efeito.alocou) << "no allocation was made";
    EXPECT_FALSE(efeito.escapou);
    const std::string log = iso.log();
    EXPECT_NE(log.find(" " + c.linha), std::string::npos) << log;
    EXPECT_NE(iso.erros().find(c.linha), std::string::npos);
  }
  EXPECT_EQ(lido, 2.5);
  EXPECT_FALSE(parado);
  EXPECT_EQ(versao, L"?");
  EXPECT_EQ(reduzido, NOME);
}
}  // namespace
