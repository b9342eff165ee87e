// The installation proper: the product key, the install folder, the agent
// program, its service and the service's start.
#include <windows.h>

#include "forms/instalacao_fluxo.h"
#include "forms/instalacao_textos.h"
#include "foundation/arquivos.h"
#include "foundation/caminho.h"
#include "foundation/chave_tellur.h"
#include "foundation/deszipar.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/globais.h"
#include "foundation/identidade.h"
#include "foundation/log.h"
#include "foundation/processos.h"
#include "foundation/texto.h"
#include "services/instalar_servico.h"
#include "services/nome_servico.h"
#include "services/servicos.h"
#include "webservices/download.h"
#include "webservices/eventos.h"

namespace {
void Apagar_Se_Existe(const std::wstring& arquivo, bool logar) {
  if (Existe_Arquivo(arquivo)) ApagarArquivo(arquivo, logar);
}

// What a package step works on, from its executable's file name.
struct Pacote {
  std::wstring fnExe, fnZip, zip_local, exe_local, destino;
  explicit Pacote(const std::wstring& exe)
      : fnExe(exe),
        fnZip(Trocar_Extensao(exe, L".zip")),
        zip_local(DIR_DADOS_EMPRESA_U + fnZip),
        exe_local(DIR_DADOS_EMPRESA_U + fnExe),
        destino(DIR_PROGRAMA_U + fnExe) {}
};

// The first failure of a package step: its code, its reason line and its
// log line. Once recorded, the step answers false whatever follows.
class Falha_Do_Passo {
public:
  explicit Falha_Do_Passo(bool& resultado) : resultado_(resultado) {}
  Falha_Do_Passo(const Falha_Do_Passo&) = delete;
  Falha_Do_Passo& operator=(const Falha_Do_Passo&) = delete;
  bool houve() const { return !codigo.empty(); }
  void registrar(const std::wstring& c, const std::wstring& m, const std::wstring& texto) {
    codigo = c;
    motivo = m;
    resultado_ = false;
    Logar(L"Erro [" + c + texto);
  }
  std::wstring codigo, motivo;

private:
  bool& resultado_;
};

const wchar_t* const SEM_DOWNLOAD = L"N\u00E3o foi poss\u00EDvel realizar download de arquivo.";

// The support codes of one package step along its road, and the reason
// line of a failed copy.
struct Codigos_Do_Pacote {
  const wchar_t* download;
  const wchar_t* sem_zip;
  const wchar_t* deszipar;
  const wchar_t* sem_exe;
  const wchar_t* copia;
  const wchar_t* motivo_da_copia;
};

constexpr Codigos_Do_Pacote CODIGOS_DO_AGENTE{.download = L"89274",
                                              .sem_zip = L"49245",
                                              .deszipar = L"64223",
                                              .sem_exe = L"62211",
                                              .copia = L"17722",
                                              .motivo_da_copia = L""};
// Both download failures of the service step share one code.
constexpr Codigos_Do_Pacote CODIGOS_DO_SERVICO{.download = L"42912",
                                               .sem_zip = L"42912",
                                               .deszipar = L"25729",
                                               .sem_exe = L"73452",
                                               .copia = L"83522",
                                               .motivo_da_copia = L"N\u00E3o foi poss\u00EDvel copiar arquivo."};

// The message of a failed installation step, its reason line only when
// there is one.
void Mostrar_Erro(Janela_Do_Fluxo& janela, const std::wstring& codigo, const std::wstring& motivo) {
  janela.Mensagem(instalacao_textos::Erro_De_Instalacao(codigo, motivo));
}

// The installation proper's own failures: logged and sent as events.
void Falhar(const std::wstring& linha) {
  Logar(linha);
  Enviar_Evento(linha, true);
}

// Download, unpack and copy, with a progress step before each check; the
// first failure is recorded and ends the road. antes_da_copia runs just
// before the copy.
template <typename AntesDaCopia>
void Baixar_E_Copiar(Janela_Do_Fluxo& janela, const Pacote& p, const std::wstring& operacao,
                     const std::wstring& passo, const Codigos_Do_Pacote& c, Falha_Do_Passo& falha,
                     AntesDaCopia antes_da_copia) {
  const std::wstring em = L") em " + passo;
  if (!Download_arquivo_u(TELLURYVO_Servidor_U(), L"/" + operacao + L"/" + p.fnZip, p.zip_local)) {
    falha.registrar(c.download, SEM_DOWNLOAD, L"] NOT Download_arquivo_u em " + passo);
    return;
  }
  janela.Passo(L"Instalando");
  if (!Existe_Arquivo(p.zip_local)) {
    falha.registrar(c.sem_zip, L"", L"] NOT FileExists(" + DIR_DADOS_EMPRESA_U + p.fnZip + em);
    return;
  }
  janela.Passo(L"Descompactando");
  Apagar_Se_Existe(p.exe_local, false);
  if (!DesZiparArquivo(p.zip_local, DIR_DADOS_EMPRESA_U)) {
    falha.registrar(c.deszipar, L"", L"] NOT DesZiparArquivo(" + DIR_DADOS_EMPRESA_U + p.fnZip + em);
    return;
  }
  janela.Passo(L"Instalando");
  if (!Existe_Arquivo(p.exe_local)) {
    falha.registrar(c.sem_exe, L"", L"] NOT FileExists(" + DIR_DADOS_EMPRESA_U + p.fnExe + em);
    return;
  }
  janela.Passo(L"Copiando arquivo");
  antes_da_copia();
  if (!CopiarArquivo(p.exe_local, p.destino, false, true, false))
    falha.registrar(c.copia, c.motivo_da_copia,
                    L"] NOT CopiarArquivo para [" + DIR_PROGRAMA_U + p.fnExe + L"] em " + passo);
}

// The end of a package step whatever its outcome: the failure's message,
// the data folder cleaned, the last line. Answers the step's result.
bool Encerrar_Pacote(Janela_Do_Fluxo& janela, const Pacote& p, const std::wstring& passo,
                     const Falha_Do_Passo& falha) {
  const bool resultado = !falha.houve();
  if (falha.houve()) Mostrar_Erro(janela, falha.codigo, falha.motivo);
  Apagar_Se_Existe(p.exe_local, true);
  Apagar_Se_Existe(p.zip_local, true);
  Logar(L"FINAL result=" + Texto_Booleano(resultado) + L" " + passo);
  return resultado;
}

void Parar_Servico_Se_Rodando(const std::wstring& servico) {
  if (ServicoRodando(servico)) {
    Logar(L"ServicoRodando em Instalar_srvTellurYvo");
    PararServico(servico);
  } else {
    Logar(L"NOT ServicoRodando em Instalar_srvTellurYvo");
  }
}

void Logar_Automatico(const std::wstring& servico) {
  Logar(L"automatico=" + Texto_Booleano(Servico_Start_ssAutomatic(servico)) + L" em Instalar_srvTellurYvo");
}

// A service from an earlier installation: stopped, set to start
// automatically, its program deleted.
void Preparar_Servico_Existente(const std::wstring& servico) {
  if (!ExisteServico(servico)) {
    Logar(L"NOT ExisteServico em Instalar_srvTellurYvo");
    return;
  }
  Logar(L"ExisteServico em Instalar_srvTellurYvo");
  Parar_Servico_Se_Rodando(servico);
  Logar_Automatico(servico);
  Servico_AUTO_START(servico);
  Logar_Automatico(servico);
  ApagarArquivo(CAMINHO_SRVTELLURYVO_EXE_U, true);
}

// The service in place after the copy: installed when missing, then set to
// start automatically.
void Registrar_Servico(const Pacote& p, const std::wstring& servico, Falha_Do_Passo& falha) {
  if (ExisteServico(servico)) {
    Logar(L"ExisteServico em Instalar_srvTellurYvo");
  } else if (InstalarServico(DIR_PROGRAMA_U + p.fnExe)) {
    Logar(L"OK InstalarServico em Instalar_srvTellurYvo");
  } else {
    falha.registrar(L"42821", L"N\u00E3o foi poss\u00EDvel instalar servi\u00E7o.",
                    L"] NOT InstalarServico [" + DIR_PROGRAMA_U + p.fnExe + L"] em Instalar_srvTellurYvo");
    return;
  }
  Servico_AUTO_START(servico);
}
}  // namespace

bool Fluxo_Instalacao::Instalar_TellurYvo(const std::wstring& operacao_dada) {
  bool resultado = false;
  try {
    Logar(L"Instalar_TellurYvo");
    const std::wstring operacao = AnsiLowerCase(operacao_dada);
    Gravar_Operacao(operacao);
    if (TELLURYVO_Operacao_U() != operacao) {
      // What was written did not take: no rights on the product key.
      Falhar(L"Erro 35128 not GravarChaveTELLUR operacao em Instalar_TellurYvo");
      Mostrar_Erro(janela_, L"35128", L"Sem direitos de administrador local.");
    } else {
      resultado = true;
      Instalar_Na_Pasta(operacao, resultado);
    }
    Logar(L"FINAL result=" + Texto_Booleano(resultado) + L" Instalar_TellurYvo");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Instalar_TellurYvo", e);
  }
  return resultado;
}

void Fluxo_Instalacao::Gravar_Operacao(const std::wstring& operacao) {
  GravarChaveTELLUR(L"TELLURYVO_OPERACAO_U", operacao, true);
  Logar(L"operacao[" + operacao + L"][" + Criptografar_Chave_Tellur_uD_AES(operacao) + L"] em Instalar_TellurYvo");
  Logar(L"[TELLURYVO_Operacao_U]=[" + Criptografar_Chave_Tellur_uD_AES(L"TELLURYVO_OPERACAO_U") +
        L"] em Instalar_TellurYvo");
  Logar(L"TELLURYVO_Operacao_U[" + TELLURYVO_Operacao_U() + L"] em Instalar_TellurYvo");
  GravarChaveTELLUR(L"TELLURYVO_SERVIDOR_U", TELLURYVO_Servidor_U(), true);
  janela_.Passo(L"");
}

// Each failure settles the result false at once, before anything else can
// break off.
void Fluxo_Instalacao::Instalar_Na_Pasta(const std::wstring& operacao, bool& resultado) {
  janela_.Passo(L"Instalando");
  const std::wstring pasta = DIR_PROGRAM_FILES_TELLUR_U();
  Logar(L"DIR_PROGRAM_FILES_TELLUR_U()[" + pasta + L"] em Instalar_TellurYvo");
  Forcar_Pastas(pasta);
  if (!Existe_Pasta(pasta)) {
    resultado = false;
    Falhar(L"Erro 28877 not DirectoryExists DIR_PROGRAM_FILES_TELLUR_U(" + pasta + L") em Instalar_TellurYvo");
    Mostrar_Erro(janela_, L"28877", L"");
    return;
  }
  janela_.Passo(L"Instalando");
  if (!Instalar_TellurYvo_EXE(operacao)) {
    resultado = false;
    Falhar(L"Erro 84245 NOK Instalar_KoLogin em Instalar_TellurYvo");
    return;
  }
  Logar(L"OK Instalar_KoLogin em Instalar_TellurYvo");
  janela_.Passo(L"Instalando");
  if (!Instalar_srvTellurYvo(operacao)) {
    resultado = false;
    Falhar(L"Erro 46212 NOK Instalar_srvKoLogin em Instalar_TellurYvo");
    return;
  }
  Logar(L"OK Instalar_srvKoLogin em Instalar_TellurYvo");
  janela_.Passo(L"Iniciando");
  const std::wstring servico = NomeDoServico(NOME_SRVTELLURYVO_EXE_U);
  Servico_AUTO_START(servico);
  if (AnsiUpperCase(IniciarServico(servico)) == L"OK") {
    Logar(L"OK IniciarServico em Instalar_TellurYvo");
  } else {
    resultado = false;
    Falhar(L"Erro 78878 NOK IniciarServico em Instalar_TellurYvo");
  }
}

bool Fluxo_Instalacao::Instalar_TellurYvo_EXE(const std::wstring& operacao_dada) {
  bool resultado = false;
  try {
    Logar(L"Instalar_TellurYvo_EXE");
    Falha_Do_Passo falha(resultado);
    const std::wstring operacao = AnsiLowerCase(operacao_dada);
    const Pacote p(Nome_Do_Caminho(Caminho_TELLURYVO_EXE()));
    Logar(L"fnExe[" + p.fnExe + L"] em Instalar_TellurYvo_EXE");
    Logar(L"fnZip[" + p.fnZip + L"] em Instalar_TellurYvo_EXE");
    Apagar_Se_Existe(p.exe_local, true);
    Apagar_Se_Existe(p.zip_local, true);

    janela_.Passo(L"Baixando arquivo");
    // From here an exception leaves the step answering true, unless a
    // failure was recorded.
    resultado = true;
    Logar(L"Download_arquivo_u [" + p.fnZip + L"] em Instalar_TellurYvo_EXE");
    Apagar_Se_Existe(p.zip_local, true);
    Baixar_E_Copiar(janela_, p, operacao, L"Instalar_TellurYvo_EXE", CODIGOS_DO_AGENTE, falha, [&p] {
      // A running agent holds its executable: it cannot be replaced.
      if (Tem_Em_ActiveTasks(p.fnExe)) PararProcesso_Garantido(p.fnExe);
    });
    resultado = Encerrar_Pacote(janela_, p, L"Instalar_TellurYvo_EXE", falha);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Instalar_TellurYvo_EXE", e);
  }
  return resultado;
}

bool Fluxo_Instalacao::Instalar_srvTellurYvo(const std::wstring& operacao_dada) {
  bool resultado = false;
  try {
    Logar(L"Instalar_srvTellurYvo");
    Falha_Do_Passo falha(resultado);
    const std::wstring operacao = AnsiLowerCase(operacao_dada);
    const Pacote p(Nome_Do_Caminho(NOME_SRVTELLURYVO_EXE_U));
    Apagar_Se_Existe(p.exe_local, true);
    Apagar_Se_Existe(p.zip_local, true);
    const std::wstring servico = NomeDoServico(p.fnExe);
    Preparar_Servico_Existente(servico);

    janela_.Passo(L"Instalando");
    Parar_Servico_Se_Rodando(servico);

    // From the test below an exception leaves the step answering true,
    // unless a failure was recorded.
    resultado = true;
    if (ServicoRodando(servico)) {
      janela_.Passo(L"Instalando");
      falha.registrar(L"91721", L"", L"] NOK Instalar_Servico em Instalar_srvTellurYvo");
    }
    if (!falha.houve()) {
      Logar(L"NOT ServicoRodando em Instalar_srvTellurYvo");
      janela_.Passo(L"Baixando arquivo");
      Apagar_Se_Existe(p.zip_local, true);
      Baixar_E_Copiar(janela_, p, operacao, L"Instalar_srvTellurYvo", CODIGOS_DO_SERVICO, falha, [] {});
    }
    if (!falha.houve()) {
      janela_.Passo(L"Instalando");
      Registrar_Servico(p, servico, falha);
    }
    resultado = Encerrar_Pacote(janela_, p, L"Instalar_srvTellurYvo", falha);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Instalar_srvTellurYvo", e);
  }
  return resultado;
}
