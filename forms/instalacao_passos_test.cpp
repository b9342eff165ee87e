// The installation steps on a recording window, against the local
// installation server, without a display.
#include <gtest/gtest.h>

#include <string>

#include "forms/instalacao_fluxo.h"
#include "forms/testes/janela_gravada.h"
#include "foundation/falha.h"
#include "foundation/teste_chave.h"
#include "foundation/texto.h"
#include "webservices/tabela_exec.h"
#include "webservices/testes/rede.h"

namespace {

class Passos : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    globais_ = std::make_unique<rede::Globais>();
    ASSERT_TRUE(Conecta_no_TELLURYVO_u1(rede::SERVIDOR));
    iso_.limpar();
  }
  void TearDown() override {
    globais_.reset();
    ChaveIsolada::TearDown();
  }
  std::wstring log() const { return Texto_De_UTF8(iso_.log()); }
  bool Tem_Linha(const std::wstring& texto) const { return Contem(log(), L" " + texto + L"\r\n"); }

  std::unique_ptr<rede::Globais> globais_;
};

// A package step that has recorded a failure answers false, even when what
// follows breaks off with an exception (here the failure's message).
TEST_F(Passos, FalhaRegistradaValeMesmoComExcecaoDepois) {
  struct Caso {
    const wchar_t* passo;
    bool (Fluxo_Instalacao::*executar)(const std::wstring&);
    const wchar_t* codigo;
  } casos[] = {
      {L"Instalar_TellurYvo_EXE", &Fluxo_Instalacao::Instalar_TellurYvo_EXE, L"89274"},
      {L"Instalar_srvTellurYvo", &Fluxo_Instalacao::Instalar_srvTellurYvo, L"42912"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Para_std_string_UTF8(c.passo));
    iso_.limpar();
    Janela_Gravada janela;
    janela.ao_mostrar = [](const std::wstring&) { throw Falha(L"mensagem interrompida"); };
    Fluxo_Instalacao fluxo(janela);
    // The server has no package for this operation.
    EXPECT_FALSE((fluxo.*c.executar)(L"operacao_sem_pacote"));
    const std::wstring passo = c.passo;
    EXPECT_TRUE(Tem_Linha(L"Erro [" + std::wstring(c.codigo) + L"] NOT Download_arquivo_u em " + passo));
    ASSERT_EQ(janela.mensagens.size(), 1u);
    EXPECT_TRUE(Contem(janela.mensagens[0], L"[" + std::wstring(c.codigo) + L"]"));
    EXPECT_TRUE(Contem(log(), L"Erro em " + passo));
    // It broke off before its end.
    EXPECT_FALSE(Contem(log(), L"FINAL result=TRUE " + passo));
    EXPECT_FALSE(Contem(log(), L"FINAL result=FALSE " + passo));
  }
}

}  // namespace
