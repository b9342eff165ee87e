// Thin registry calls that hand back the Win32 error code explicitly.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/handle.h"

namespace win {

// The registry view shared by the 32-bit and 64-bit builds: the 32-bit one.
constexpr REGSAM SHARED_VIEW = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

// Opens the key, creating it when missing (creation needs the right to).
LONG create_key(HKEY root, const std::wstring& path, REGSAM access, RegKey& key);
// Opens an existing key only.
LONG open_key(HKEY root, const std::wstring& path, REGSAM access, RegKey& key);
LONG set_string(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ);

struct RegistryValue {
  DWORD type = REG_NONE;
  std::wstring text;  // for REG_SZ / REG_EXPAND_SZ: up to the first NUL
  DWORD size = 0;     // bytes of data
  bool exists = false;
};
// ERROR_FILE_NOT_FOUND for a missing value (exists stays false).
LONG query_value(HKEY key, const std::wstring& name, RegistryValue& value);
LONG delete_value(HKEY key, const std::wstring& name);
LONG delete_tree(HKEY root, const std::wstring& path);

}  // namespace win
