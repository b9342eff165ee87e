// The running Windows as one descriptive text, for the start banner.
#pragma once
#include <string>

struct VersaoWindows {
  std::wstring nome;  // "Windows 10", "Windows Server 2019", ...
  unsigned maior = 0, menor = 0, build = 0, service_pack = 0;
  bool x64 = false;  // the system's native architecture, not the process's
};

VersaoWindows Ler_Versao_Windows();
std::wstring Nome_Produto_Windows(unsigned maior, unsigned menor, unsigned build, bool servidor);
// "%s (Version %d.%d, Build %d, %s)", with " Service Pack %d" after the name
// when one is installed.
std::wstring Descricao_Windows(const VersaoWindows& v);
