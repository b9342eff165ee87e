/*
 * Maps a path or bare file name to its service: the file name part, upper-cased, is looked up in
 * the family table and the row's service returned upper-cased; a miss is logged and, like an
 * exception, gives "?".
 */
#include "nome_servico.h"

#include "foundation/caminho.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "services/tabela_servicos.h"

std::wstring NomeDoServico(const std::wstring& caminho) {
  std::wstring resultado = L"?";
  try {
    const std::wstring nome = AnsiUpperCase(Nome_Do_Caminho(AnsiUpperCase(caminho)));
    if (const Linha_Servico* linha = Linha_Do_Executavel(nome))
      resultado = AnsiUpperCase(linha->servico);
    else
      Logar(L"ERRO!!!! Nome do Servi\u00E7o [" + nome + L"] n\u00E3o indentificado em NomeDoServico");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em NomeDoServico", e);
    resultado = L"?";
  }
  return resultado;
}
