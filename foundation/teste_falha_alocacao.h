// Replaces the program's global allocation functions so that one chosen
// allocation fails. Include it in one source of a test program that has
// nothing else to allocate concurrently.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Allocations still to pass before one fails; -1 when none is to fail.
std::atomic<long> a_passar{-1};
// When not 0, only the allocations of the other threads count.
std::atomic<DWORD> thread_poupada{0};
}  // namespace

void* operator new(std::size_t n) {
  const DWORD poupada = thread_poupada.load();
  if (a_passar.load() >= 0 && (poupada == 0 || poupada != GetCurrentThreadId()) && a_passar.fetch_sub(1) == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// What a call with one failing allocation did: whether that allocation was
// reached at all, and whether an exception escaped the call.
struct Efeito_Da_Falha {
  bool alocou;
  bool escapou;
};
template <class F>
Efeito_Da_Falha Chamar_Com_Falha(long depois_de, bool so_outras_threads, F chamar) {
  Efeito_Da_Falha r{false, false};
  thread_poupada = so_outras_threads ? GetCurrentThreadId() : 0;
  a_passar = depois_de;
  try {
    chamar();
  } catch (...) {
    r.escapou = true;
  }
  r.alocou = a_passar.exchange(-1) < 0;
  thread_poupada = 0;
  return r;
}

// `chamar` with its first allocation failing.
template <class F>
Efeito_Da_Falha Chamar_Com_Falha_Na_Primeira(F chamar) {
  return Chamar_Com_Falha(0, false, chamar);
}
// `chamar` with the allocation after the first `n` failing.
template <class F>
Efeito_Da_Falha Chamar_Com_Falha_Depois_De(long n, F chamar) {
  return Chamar_Com_Falha(n, false, chamar);
}
// `chamar` with the first allocation of another thread (one that it starts)
// failing.
template <class F>
Efeito_Da_Falha Chamar_Com_Falha_Em_Outra_Thread(F chamar) {
  return Chamar_Com_Falha(0, true, chamar);
}
