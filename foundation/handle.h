// One owner for every kind of Win32 handle: the traits say what is invalid
// and how to close it; the handle is closed exactly once.
#pragma once
#include <windows.h>
#include <tlhelp32.h>
#include <utility>

// A move-only owner: Traits supplies the handle type, the invalid value and the close call. Both
// the invalid value and a zero handle count as empty, so a failed call that returns either one is
// never closed.
template <class Traits>
class UniqueHandle {
public:
  using type = typename Traits::type;
  UniqueHandle() noexcept : h_(Traits::invalid()) {}
  explicit UniqueHandle(type h) noexcept : h_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // Moving leaves the source holding the invalid value, so its destructor closes nothing.
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    // Closes the handle held now, then takes the other's.
    if (this != &o) reset(o.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  type get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return valid(); }
  bool valid() const noexcept { return h_ != Traits::invalid() && h_ != type{}; }
  // The caller now owns the returned handle and must close it. This owner becomes empty.
  type release() noexcept { return std::exchange(h_, Traits::invalid()); }
  // The current handle is closed first, and only if it is valid, then the new one is stored.
  void reset(type h = Traits::invalid()) noexcept {
    if (valid()) Traits::close(h_);
    h_ = h;
  }
  // For APIs that return the handle through an out-parameter.
  type* put() noexcept { reset(); return &h_; }

private:
  type h_;
};

// CreateFile and snapshots fail with INVALID_HANDLE_VALUE, while processes and events fail with
// null. valid() rejects both.
struct KernelHandleTraits {  // files, processes, snapshots, events
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type h) noexcept { CloseHandle(h); }
};
struct RegKeyTraits {
  using type = HKEY;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { RegCloseKey(h); }
};
struct ServiceHandleTraits {
  using type = SC_HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { CloseServiceHandle(h); }
};
struct ModuleTraits {
  using type = HMODULE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { FreeLibrary(h); }
};
// Shares HANDLE with kernel handles but must close through FindClose, so it has traits of its own.
struct FindHandleTraits {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type h) noexcept { FindClose(h); }
};

// Blocks from LocalAlloc are released with LocalFree.
struct LocalMemoryTraits {  // LocalAlloc blocks
  using type = HLOCAL;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { LocalFree(h); }
};

using KernelHandle = UniqueHandle<KernelHandleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using ServiceHandle = UniqueHandle<ServiceHandleTraits>;
using ModuleHandle = UniqueHandle<ModuleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using LocalMemory = UniqueHandle<LocalMemoryTraits>;
