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
// Only allocations of at least this many bytes count.
std::atomic<std::size_t> tamanho_minimo{0};
// The spared thread's next allocation after the chosen one: 0 passes, 1 is
// to fail once the chosen one failed, 2 is to fail now, 3 failed.
std::atomic<int> seguinte_na_poupada{0};
}  // namespace

void* operator new(std::size_t n) {
  const DWORD poupada = thread_poupada.load();
  if (poupada != 0 && poupada == GetCurrentThreadId()) {
    int agora = 2;
    if (seguinte_na_poupada.compare_exchange_strong(agora, 3)) throw std::bad_alloc();
  } else if (a_passar.load() >= 0 && n >= tamanho_minimo.load() && a_passar.fetch_sub(1) == 0) {
    int depois = 1;
    seguinte_na_poupada.compare_exchange_strong(depois, 2);
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined where the compiler also sees the new: it would take our free
// for one that does not match that new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// What a call with one failing allocation did: whether that allocation was
// reached at all, whether an exception escaped the call, and whether the
// calling thread's allocation after it, where that was to fail too, came.
struct Efeito_Da_Falha {
  bool alocou;
  bool escapou;
  bool seguinte_alocou;
};
template <class F>
Efeito_Da_Falha Chamar_Com_Falha(long depois_de, bool so_outras_threads, F chamar, std::size_t tamanho = 0,
                                 bool e_a_seguinte_nesta = false) {
  Efeito_Da_Falha r{false, false, false};
  thread_poupada = so_outras_threads ? GetCurrentThreadId() : 0;
  tamanho_minimo = tamanho;
  seguinte_na_poupada = so_outras_threads && e_a_seguinte_nesta ? 1 : 0;
  a_passar = depois_de;
  try {
    chamar();
  } catch (...) {
    r.escapou = true;
  }
  r.alocou = a_passar.exchange(-1) < 0;
  r.seguinte_alocou = seguinte_na_poupada.exchange(0) == 3;
  tamanho_minimo = 0;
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
// failing: the first of at least `tamanho` bytes when given; with
// `e_a_seguinte_nesta`, the calling thread's next allocation after that one
// fails too (in the handler of the first failure, say).
template <class F>
Efeito_Da_Falha Chamar_Com_Falha_Em_Outra_Thread(F chamar, std::size_t tamanho = 0,
                                                 bool e_a_seguinte_nesta = false) {
  return Chamar_Com_Falha(0, true, chamar, tamanho, e_a_seguinte_nesta);
}
