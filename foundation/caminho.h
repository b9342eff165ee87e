// The parts of a path as text, by the rules the installer has always used.
#pragma once
#include <string>

// The file name: what follows the last backslash or drive colon. A forward
// slash does not separate (the paths we split come from the system).
std::wstring Nome_Do_Caminho(const std::wstring& caminho);

// The path with its extension (from the last dot of the file name on)
// replaced by `extensao`, or `extensao` appended when the name has none. Here
// a forward slash separates too, so a dot in a folder is never the name's.
std::wstring Trocar_Extensao(const std::wstring& caminho, const std::wstring& extensao);
