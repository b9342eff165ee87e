// Entry names of a ZIP archive: decoded to UTF-16 and checked so that every
// accepted name stays inside the destination folder on Windows.
#pragma once
#include <string>
#include <vector>

namespace zip {

enum class Nome { Seguro, Invalido, Perigoso };

// UTF-8 when the archive says so (strictly: overlong forms and surrogates
// are refused), else code page 437. False for bytes that are not UTF-8.
bool Decodificar_Nome(const std::string& bruto, bool utf8, std::u16string& nome);

// Splits a decoded name into its path components. Refused: an empty name,
// control characters (C0, DEL, C1), absolute and rooted paths, drive
// letters, UNC names, ":" streams, ".." components, components that Windows
// would trim (trailing dot or blank), characters Windows forbids, reserved
// device names. Either slash separates; "." and empty components are
// dropped. A trailing slash marks a folder.
Nome Verificar_Nome(const std::u16string& nome, std::vector<std::u16string>& partes, bool& pasta);

// The name for a log line: undecodable bytes and control characters as \xNN.
std::u16string Nome_Legivel(const std::string& bruto, bool utf8);

}  // namespace zip
