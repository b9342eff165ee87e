// Key material is wiped with a write the compiler may not drop: the memory
// is handed to an empty assembly statement that may read it, so the zeroing
// before it is never a dead store.
#pragma once
#include <cstddef>
#include <cstring>

namespace cifrador {

inline void Apagar(void* p, size_t n) {
  std::memset(p, 0, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace cifrador
