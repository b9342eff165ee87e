// File operations of the installation steps: copy, delete, size, date.
// Each catches its own failures, logs them and returns its default result.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/datahora.h"

// True when the destination holds the source's content at the end (copied
// now, or found equal and left alone). Both paths are upper-cased first.
bool CopiarArquivo(const std::wstring& origem, const std::wstring& destino, bool falhar_se_existe,
                   bool logar, bool pular_se_igual);
// True when the file was deleted now; a link to a folder is removed as one.
bool ApagarArquivo(const std::wstring& arquivo, bool logar);
// The size in bytes; -1 when the file does not exist or cannot be read.
int64_t FileSizeEQO(const std::wstring& arquivo);
// The last-write time as a local date-time (two-second resolution); 0 when
// the file does not exist.
DataHora DataHora_do_Arquivo(const std::wstring& arquivo);
// Deletes every match of a mask (a folder and a name with "*" and "?").
void ApagarArquivos(const std::wstring& mascara, bool logar);

// A file (not a folder) exists at the path, links followed.
bool Existe_Arquivo(const std::wstring& arquivo);
// A folder exists at the path.
bool Existe_Pasta(const std::wstring& pasta);
// Creates the folder with every missing parent; whether it exists at the end
// is for the caller to ask (Existe_Pasta).
void Forcar_Pastas(const std::wstring& pasta);
// The folder part of a path, with its trailing backslash ("" when none).
std::wstring Pasta_Do_Caminho(const std::wstring& caminho);
// The full path (GetFullPathNameW), of any length; throws FalhaWin32.
std::wstring Caminho_Completo(const std::wstring& caminho);
