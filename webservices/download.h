// The download of a package: one request whose answer carries the file as
// Base64 with its size and MD5; the file is accepted only when both match.
#pragma once
#include <string>

// True when the file was written to `fnLocal` and its size and MD5 match the
// answer. A file that fails a check stays on disk for the caller to delete.
bool Download_arquivo_u(const std::wstring& servidor, const std::wstring& fnRemoto, const std::wstring& fnLocal);
