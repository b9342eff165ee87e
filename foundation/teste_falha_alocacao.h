// Replaces the program's global allocation functions so that the next
// allocation can be made to fail once. Include it in one source of a test
// program that has nothing else to allocate concurrently (one thread).
#pragma once
#include <cstdlib>
#include <new>

namespace {
// The next allocation fails once when armed.
bool falhar_a_proxima = false;
}  // namespace

void* operator new(std::size_t n) {
  if (falhar_a_proxima) {
    falhar_a_proxima = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
