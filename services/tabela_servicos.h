// The family's executables and the services they install. The installer
// never asks the Service Control Manager which service an executable
// provides: it knows it from this fixed table.
#pragma once
#include <string>

struct Linha_Servico {
  const wchar_t* executavel;  // upper case, with its extension
  const wchar_t* servico;     // exactly as the service registers it
};

constexpr int TAMANHO_TABELA_SERVICOS = 44;
extern const Linha_Servico TABELA_SERVICOS[TAMANHO_TABELA_SERVICOS];

// The row for an already normalised (upper-case) file name, or nullptr.
// The first row matches any name that contains its executable; every other
// row only its exact name.
const Linha_Servico* Linha_Do_Executavel(const std::wstring& nome_normalizado);
