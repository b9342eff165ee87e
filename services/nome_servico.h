// Which Windows service an executable of the family installs.
#pragma once
#include <string>

// The upper-case service name for a full path or a bare file name in any
// case, or "?" when the table has no row for it (logged).
std::wstring NomeDoServico(const std::wstring& caminho);
