// The user's messages of an installation, their lines joined by
// QUEBRA_LINHA_U.
#pragma once
#include <initializer_list>
#include <string>

namespace instalacao_textos {

std::wstring Juntar_Linhas(std::initializer_list<std::wstring> linhas);

std::wstring Sem_Internet();
// Support code 62832.
std::wstring Sem_Servidor();
// An agent already runs: support code 12398, with the user and computer names.
std::wstring Ja_Instalado(const std::wstring& usuario, const std::wstring& computador);
std::wstring Sucesso(bool eh_ko);
// The installation proper failed: support code 14821.
std::wstring Nao_Concluida(const std::wstring& usuario, const std::wstring& computador);
// A failed installation step; the reason line only when there is one.
std::wstring Erro_De_Instalacao(const std::wstring& codigo, const std::wstring& motivo);

}  // namespace instalacao_textos
