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

// Runs `chamar` with its first allocation failing: whether an allocation
// was made at all, and whether an exception escaped it.
struct Efeito_Da_Falha {
  bool alocou;
  bool escapou;
};
template <class F>
Efeito_Da_Falha Chamar_Com_Falha_Na_Primeira(F chamar) {
  Efeito_Da_Falha r{false, false};
  falhar_a_proxima = true;
  try {
    chamar();
  } catch (...) {
    r.escapou = true;
  }
  r.alocou = !falhar_a_proxima;
  falhar_a_proxima = false;
  return r;
}
