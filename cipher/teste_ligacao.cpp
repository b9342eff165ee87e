/*
 * Binds the tests to the built library at run time. Cif loads the library once through Ligar and
 * fills a Cifrador with every export listed by CIFRADOR_EXPORTS; a missing library or export
 * aborts. Escolher sets or clears the table switch in the environment and then calls aesAttach.
 * The remaining functions are helpers for processor features, the clock, folders, files and hex.
 */
#include "teste_ligacao.h"

#include <cpuid.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>
#endif

namespace teste {
namespace {

[[noreturn]] void Abortar(const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
  // Flushed explicitly because abort need not flush streams.
  std::fflush(stderr);
  std::abort();
}

#ifdef _WIN32
void* Ligar(const char* nome) {
  // Loaded once for the whole test program and never released, like the
  // installer's own binding.
  static const HMODULE modulo = LoadLibraryA(CIFRADOR_CARREGAR);
  if (!modulo) Abortar(std::string("cannot load ") + CIFRADOR_CARREGAR);
  return reinterpret_cast<void*>(GetProcAddress(modulo, nome));
}
#else
void* Ligar(const char* nome) {
  // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than at a
  // later call.
  static void* modulo = dlopen(CIFRADOR_CARREGAR, RTLD_NOW | RTLD_LOCAL);
  if (!modulo) Abortar(std::string("cannot load ") + CIFRADOR_CARREGAR + ": " + dlerror());
  return dlsym(modulo, nome);
}
#endif

template <class F>
void Exigir(F& f, const char* nome) {
  void* p = Ligar(nome);
  if (!p) Abortar(std::string("export missing: ") + nome);
  f = reinterpret_cast<F>(p);
}

Cifrador Carregar() {
  Cifrador c{};
// Expands once per export, binding each field to the symbol spelled like its name.
#define LIGAR(nome, parametros) Exigir(c.nome, #nome);
  CIFRADOR_EXPORTS(LIGAR)
#undef LIGAR
  return c;
}

}  // namespace

const Cifrador& Cif() {
  // A function-local static, so the first call from any test loads the library and later calls
  // reuse it.
  static const Cifrador c = Carregar();
  return c;
}

std::string NomeCaminho(Caminho c) { return c == Caminho::Tabelas ? "Tabelas" : "Acelerado"; }
void PrintTo(Caminho c, std::ostream* os) { *os << NomeCaminho(c); }

void Escolher(Caminho c, int32_t flags) {
  const char* nome = "CIFRADOR_SO_TABELAS";
#ifdef _WIN32
  // A null value removes the variable, so the library sees no switch.
  SetEnvironmentVariableA(nome, c == Caminho::Tabelas ? "1" : nullptr);
#else
  if (c == Caminho::Tabelas)
    setenv(nome, "1", 1);
  else
    unsetenv(nome);
#endif
  Cif().aesAttach(flags);
}

bool ProcessadorTemAes() {
  unsigned a, b, c, d;
  // Checks leaf 1, ECX bit 25 only; unlike the library, it does not also require SSSE3 and SSE4.1.
  return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 25));
}

bool ProcessadorTemSha() {
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return b & (1u << 29);
}

uint32_t MilissegundosDesdeInicio() {
#ifdef _WIN32
  return GetTickCount();
#else
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Milliseconds of a monotonic clock, cut to 32 bits so the value wraps. For example, 5 s plus
  // 250000000 ns gives 5250.
  return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
#endif
}

std::string PastaVetores() {
  const char* v = std::getenv("TY_VETORES_NIST");
  if (!v || !*v) return {};
  std::string p = v;
#ifdef _WIN32
  if (p[0] == '/') p = "Z:" + p;  // Wine shows the Unix root as drive Z:
#endif
  return p;
}

PastaTemporaria::PastaTemporaria() {
  static std::atomic<int> contador{0};
#ifdef _WIN32
  unsigned long pid = GetCurrentProcessId();
#else
  unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  auto p = std::filesystem::temp_directory_path() /
           ("cifrador-" + std::to_string(pid) + "-" + std::to_string(contador++));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  pasta_ = p.string();
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code erro;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(pasta_, erro);
}

std::string PastaTemporaria::Caminho(const std::string& nome) const {
  return (std::filesystem::path(pasta_) / nome).string();
}

Bytes LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + caminho);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void GravarArquivo(const std::string& caminho, const Bytes& dados) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(dados.data()), std::streamsize(dados.size()));
  // Checked after the write, so both a file that failed to open and a short write throw.
  if (!f) throw std::runtime_error("cannot write " + caminho);
}

bool Existe(const std::string& caminho) { return std::filesystem::exists(caminho); }

Bytes DeHex(const std::string& hex) {
  Bytes b(hex.size() / 2);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return b;
}

std::string ParaHex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

}  // namespace teste
