// Installs the service that an executable of the family provides, by running
// the executable with " /INSTALL /SILENT" and waiting for the registration.
#pragma once
#include <string>

// True when the service exists at the end and either existed already or its
// executable was started. Blocks for up to about 15 s.
bool InstalarServico(const std::wstring& caminho_executavel);

namespace instalar_detalhe {
// How many existence tests the last wait for the registration made (1 to 31).
int Testes_Da_Ultima_Espera();
}  // namespace instalar_detalhe
