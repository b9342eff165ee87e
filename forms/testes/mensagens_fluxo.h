// The installation flow's messages as the tests expect them, spelt out here
// rather than taken from the product, lines joined by "\n".
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include <windows.h>

#include "foundation/globais.h"

// How many whole lines of this process in the log `log` read `texto`.
inline size_t Vezes_No_Log(const std::wstring& log, const std::wstring& texto) {
  const std::wstring linha = L" " + std::to_wstring(GetCurrentProcessId()) + L" " + texto + L"\r\n";
  size_t n = 0;
  for (size_t i = log.find(linha); i != std::wstring::npos; i = log.find(linha, i + 1)) ++n;
  return n;
}

// While it lives, the programs go where the installer itself (of the agent
// family) puts them, under Program Files.
class Programas_No_Program_Files {
public:
  Programas_No_Program_Files() : programa_(DIR_PROGRAMA_U), servico_(CAMINHO_SRVTELLURYVO_EXE_U) {
    DIR_PROGRAMA_U = DIR_PROGRAM_FILES_TELLUR_U();
    CAMINHO_SRVTELLURYVO_EXE_U = DIR_PROGRAMA_U + NOME_SRVTELLURYVO_EXE_U;
  }
  ~Programas_No_Program_Files() {
    DIR_PROGRAMA_U = programa_;
    CAMINHO_SRVTELLURYVO_EXE_U = servico_;
  }
  Programas_No_Program_Files(const Programas_No_Program_Files&) = delete;
  Programas_No_Program_Files& operator=(const Programas_No_Program_Files&) = delete;

private:
  std::wstring programa_, servico_;
};

inline std::wstring Juntar(std::initializer_list<std::wstring> linhas) {
  std::wstring r;
  bool primeira = true;
  for (const auto& l : linhas) {
    if (!primeira) r += L"\n";
    r += l;
    primeira = false;
  }
  return r;
}

inline const std::wstring PREENCHA = L"Preencha seu usu\u00E1rio e senha";
inline const std::wstring NAO_E_POSSIVEL = L"N\u00E3o \u00E9 poss\u00EDvel realizar a instala\u00E7\u00E3o.";
inline const std::wstring SEM_INTERNET = Juntar({L"Voc\u00EA est\u00E1 sem acesso a Internet.", L"", NAO_E_POSSIVEL});
inline const std::wstring SEM_SERVIDOR =
    Juntar({L"Voc\u00EA est\u00E1 sem acesso ao servidor de instala\u00E7\u00E3o.", L"", NAO_E_POSSIVEL, L"",
            L"Solicite suporte informando o c\u00F3digo de erro [62832]"});
inline const std::wstring INVALIDO = L"Usu\u00E1rio inv\u00E1lido.";
inline const std::wstring SEM_OPERACAO = L"Usu\u00E1rio n\u00E3o possue opera\u00E7\u00E3o.";

inline std::wstring Nao_Concluida(const std::wstring& usuario) {
  return Juntar({L"Aten\u00E7\u00E3o! Instala\u00E7\u00E3o n\u00E3o conclu\u00EDda", L"", L"N\u00E3o ser\u00E1 poss\u00EDvel logar",
                 L"", L"Solicite suporte informando o c\u00F3digo de erro [14821]", L"",
                 L"Informe tamb\u00E9m seu usu\u00E1rio: ", L"\"" + usuario + L"\" ", L"e \"" + HOSTNAME_U + L"\""});
}

// The messages of an installation whose agent package the server does not
// have: the step's 89274, then the flow's 14821.
inline std::vector<std::wstring> Mensagens_Sem_Pacote(const std::wstring& usuario) {
  return {Juntar({L"Erro de instala\u00E7\u00E3o.", L"", L"N\u00E3o foi poss\u00EDvel realizar download de arquivo.", L"",
                  L"Solicite suporte informando o c\u00F3digo de erro [89274]"}),
          Nao_Concluida(usuario)};
}

inline std::wstring Sucesso_TellurYvo() {
  return Juntar({L"Instala\u00E7\u00E3o conclu\u00EDda com sucesso!", L"", L"Efetue login TellurYvo para iniciar sua jornada"});
}
