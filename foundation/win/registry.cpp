/*
 * Thin wrappers over the Win32 registry functions; they open, create and delete keys with
 * SHARED_VIEW so that 32-bit and 64-bit builds see the same keys. query_value reads a value in two
 * calls, size first, and delete_tree empties a key before removing it.
 */
#include "registry.h"

#include <vector>

namespace win {

LONG create_key(HKEY root, const std::wstring& path, REGSAM access, RegKey& key) {
  return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access | SHARED_VIEW, nullptr, key.put(), nullptr);
}

LONG open_key(HKEY root, const std::wstring& path, REGSAM access, RegKey& key) {
  return RegOpenKeyExW(root, path.c_str(), 0, access | SHARED_VIEW, key.put());
}

LONG set_string(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type) {
  return RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG query_value(HKEY key, const std::wstring& name, RegistryValue& value) {
  // Reset first, so a missing value leaves exists false and the text empty.
  value = RegistryValue{};
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    // Zero-filled, with one spare character beyond the reported size.
    std::vector<BYTE> data(size + sizeof(wchar_t));
    DWORD got = size;
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_MORE_DATA) {  // grew between the two calls
      // got now holds the size needed, and the next attempt allocates that much.
      size = got;
      rc = ERROR_SUCCESS;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    value.exists = true;
    value.type = type;
    value.size = got;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
      std::wstring text(chars, got / sizeof(wchar_t));
      // Stored data may or may not end in a zero and may hold several strings; text keeps only
      // what comes before the first zero.
      value.text = text.substr(0, text.find(L'\0'));
    }
    return ERROR_SUCCESS;
  }
  return rc;
}

LONG delete_value(HKEY key, const std::wstring& name) { return RegDeleteValueW(key, name.c_str()); }

LONG delete_tree(HKEY root, const std::wstring& path) {
  RegKey key;
  LONG rc = open_key(root, path, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, key);
  if (rc != ERROR_SUCCESS) return rc;
  // A null subkey deletes every subkey and value below the key but leaves the key itself, which
  // the next call removes in the same view.
  rc = RegDeleteTreeW(key.get(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  return RegDeleteKeyExW(root, path.c_str(), SHARED_VIEW, 0);
}

}  // namespace win
