/*
 * Builds the installer's user messages as wide strings, each one a list of lines joined by
 * Juntar_Linhas with QUEBRA_LINHA_U between them. An empty entry in a list becomes a blank line.
 * The "not possible" sentence and the support line with its error code are shared pieces that
 * several messages reuse.
 */
#include "instalacao_textos.h"

#include "foundation/globais.h"

namespace instalacao_textos {

namespace {
// The support line; its first word as the sentence needs it ("Solicite"
// or "solicite").
std::wstring Suporte(const std::wstring& solicite, const std::wstring& codigo) {
  return solicite + L" suporte informando o c\u00F3digo de erro [" + codigo + L"]";
}
const wchar_t* const NAO_E_POSSIVEL = L"N\u00E3o \u00E9 poss\u00EDvel realizar a instala\u00E7\u00E3o.";
}  // namespace

// A separator goes only between entries, never after the last one. So {"a", "", "b"} gives a,
// separator, separator, b, which shows as a blank line between a and b. An empty list gives an
// empty string, and one entry comes back unchanged.
std::wstring Juntar_Linhas(std::initializer_list<std::wstring> linhas) {
  std::wstring r;
  bool primeira = true;
  for (const auto& l : linhas) {
    if (!primeira) r += QUEBRA_LINHA_U;
    r += l;
    primeira = false;
  }
  return r;
}

std::wstring Sem_Internet() {
  return Juntar_Linhas({L"Voc\u00EA est\u00E1 sem acesso a Internet.", L"", NAO_E_POSSIVEL});
}

std::wstring Sem_Servidor() {
  return Juntar_Linhas({L"Voc\u00EA est\u00E1 sem acesso ao servidor de instala\u00E7\u00E3o.", L"", NAO_E_POSSIVEL, L"",
                        Suporte(L"Solicite", L"62832")});
}

std::wstring Ja_Instalado(const std::wstring& usuario, const std::wstring& computador) {
  // The user and computer names are quoted inside a line of their own, after the support line.
  return Juntar_Linhas({L"KoLogin j\u00E1 est\u00E1 instalado.", L"", NAO_E_POSSIVEL, L"", L"Se precisa re-instalar,",
                        Suporte(L"solicite", L"12398"), L"",
                        L"Informe tamb\u00E9m seu usu\u00E1rio \"" + usuario + L"\" e \"" + computador + L"\""});
}

std::wstring Sucesso(bool eh_ko) {
  // eh_ko chooses which login name the closing line asks the user to use.
  return Juntar_Linhas({L"Instala\u00E7\u00E3o conclu\u00EDda com sucesso!", L"",
                        eh_ko ? L"Efetue login KoLogin para iniciar sua jornada"
                              : L"Efetue login TellurYvo para iniciar sua jornada"});
}

std::wstring Nao_Concluida(const std::wstring& usuario, const std::wstring& computador) {
  // The label, the quoted user name and the computer name each take a line of their own, so a long
  // user name starts a line.
  return Juntar_Linhas({L"Aten\u00E7\u00E3o! Instala\u00E7\u00E3o n\u00E3o conclu\u00EDda", L"",
                        L"N\u00E3o ser\u00E1 poss\u00EDvel logar", L"", Suporte(L"Solicite", L"14821"), L"",
                        L"Informe tamb\u00E9m seu usu\u00E1rio: ", L"\"" + usuario + L"\" ",
                        L"e \"" + computador + L"\""});
}

std::wstring Erro_De_Instalacao(const std::wstring& codigo, const std::wstring& motivo) {
  // With no reason, the reason line and its following blank are both dropped, so the text never
  // shows two blank lines in a row.
  if (motivo.empty()) return Juntar_Linhas({L"Erro de instala\u00E7\u00E3o.", L"", Suporte(L"Solicite", codigo)});
  return Juntar_Linhas({L"Erro de instala\u00E7\u00E3o.", L"", motivo, L"", Suporte(L"Solicite", codigo)});
}

}  // namespace instalacao_textos
