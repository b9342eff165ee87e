// The message window's handlers catch their failures from their first step
// on: the first allocation inside each one is made to fail, and the failure
// must end in the handler's own error line, never reach the caller.
// The program replaces the global allocation functions: alone in its binary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "forms/janelas.h"
#include "forms/mensagem_f.h"
#include "forms/ui/form.h"
#include "foundation/teste_falha_alocacao.h"
#include "foundation/teste_log.h"

namespace {

TEST(Mensagem_PrimeiroPasso, FalhaNoPrimeiroPassoFicaNaLinhaDeErroDoHandler) {
  Iniciar_Janelas();
  // The main form comes first, as in the product: the message window is
  // then an owned window that its clicks only hide.
  ui::Form principal(L"Principal", 40, 40);
  TfrmMensagem mensagem;
  struct Caso {
    const char* handler;
    std::function<void()> chamar;
  } casos[] = {
      {"FormCreate", [&] { mensagem.FormCreate(); }},
      {"imOkClick", [&] { mensagem.imOkClick(); }},
      {"imSimClick", [&] { mensagem.imSimClick(); }},
      {"imNaoClick", [&] { mensagem.imNaoClick(); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.handler);
    LogIsolado iso;
    const Efeito_Da_Falha efeito = Chamar_Com_Falha_Na_Primeira(c.chamar);
    EXPECT_TRUE(efeito.alocou) << "no allocation was made";
    EXPECT_FALSE(efeito.escapou);
    const std::string linha = std::string("**ERRO** Erro em TfrmMensagem::") + c.handler + " E.Message[";
    EXPECT_NE(iso.log().find(linha), std::string::npos) << iso.log();
    // Without the failure the handler writes its entry line.
    iso.limpar();
    c.chamar();
    EXPECT_NE(iso.log().find(std::string("TfrmMensagem.") + c.handler), std::string::npos) << iso.log();
  }
  EXPECT_TRUE(IsWindow(principal.handle())) << "a click only hides the message window";
}

}  // namespace
