/*
 * Decides whether the AES and SHA-256 code use the processor's instructions or the table form,
 * from what the processor reports and from the plataforma switch. The two answers are kept in
 * atomic flags. EscolherCaminhos writes them and may run more than once; AesAcelerado and
 * ShaAcelerado only read them.
 */
#include "processador.h"

#include <atomic>

#include "plataforma.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define CIFRADOR_X86 1
#endif

namespace cifrador {
namespace {

struct Recursos {
  bool aes = false, sha = false;
};

Recursos Detectar() {
  Recursos r;
#ifdef CIFRADOR_X86
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return r;
  bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  // The AES flag counts only when SSSE3 and SSE4.1 are present as well.
  r.aes = ssse3 && sse41 && (c & (1u << 25));
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    r.sha = ssse3 && sse41 && (b & (1u << 29));
  }
#endif
  return r;
}

std::atomic<bool> aesAcelerado{false}, shaAcelerado{false};

// Chosen once when the library loads, again at every aesAttach.
[[maybe_unused]] const bool escolhidoAoCarregar = (EscolherCaminhos(), true);

}  // namespace

void EscolherCaminhos() {
  // Detection runs once per process, but the switch is read again on every call.
  static const Recursos cpu = Detectar();
  bool soTabelas = plataforma::SoTabelasPedido();
  aesAcelerado.store(cpu.aes && !soTabelas, std::memory_order_relaxed);
  shaAcelerado.store(cpu.sha && !soTabelas, std::memory_order_relaxed);
}

bool AesAcelerado() { return aesAcelerado.load(std::memory_order_relaxed); }
bool ShaAcelerado() { return shaAcelerado.load(std::memory_order_relaxed); }

}  // namespace cifrador
