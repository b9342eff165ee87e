// WinHTTP handles (session, connection, request) in the program's one
// handle owner.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include "foundation/handle.h"

struct InternetHandleTraits {
  using type = HINTERNET;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { WinHttpCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;
