/*
 * Backs the platform layer with POSIX calls. An Arquivo owns a descriptor through its Dono, which
 * closes it once, when Fechar runs or the owner is destroyed; reads and writes loop over short
 * transfers and retry on EINTR. Each thread's memory hangs on one pthread key whose destructor
 * wipes and frees it when the thread ends, and the library destructor releases the unloading
 * thread's block and deletes the key, after which MemoriaDaThread returns nullptr.
 */
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "apagar.h"
#include "plataforma.h"

namespace cifrador::plataforma {

struct Arquivo::Dono {
  int fd;
  ~Dono() { ::close(fd); }
};

Arquivo::Arquivo() = default;
Arquivo::Arquivo(std::unique_ptr<Dono> d) : dono_(std::move(d)) {}
Arquivo::Arquivo(Arquivo&&) noexcept = default;
Arquivo& Arquivo::operator=(Arquivo&&) noexcept = default;
Arquivo::~Arquivo() = default;

struct Abridor {
  static Arquivo Abrir(const char* caminho, int modo) {
    if (!caminho) return {};
    // O_CLOEXEC keeps the descriptor out of programs this process executes; 0666 applies only when
    // O_CREAT makes the file, less the umask.
    int fd = ::open(caminho, modo | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // as CreateFile refuses a folder
      ::close(fd);
      return {};
    }
    std::unique_ptr<Arquivo::Dono> d(new (std::nothrow) Arquivo::Dono{fd});
    if (!d) {
      ::close(fd);
      return {};
    }
    return Arquivo(std::move(d));
  }
};

Arquivo Arquivo::AbrirLeitura(const char* caminho) { return Abridor::Abrir(caminho, O_RDONLY); }
Arquivo Arquivo::Criar(const char* caminho) { return Abridor::Abrir(caminho, O_WRONLY | O_CREAT | O_TRUNC); }

int64_t Arquivo::Tamanho() {
  struct stat st;
  return fstat(dono_->fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool Arquivo::IrPara(int64_t posicao) { return ::lseek(dono_->fd, off_t(posicao), SEEK_SET) == off_t(posicao); }

int32_t Arquivo::Ler(uint8_t* destino, int32_t n) {
  int32_t total = 0;
  while (total < n) {
    ssize_t r = ::read(dono_->fd, destino + total, size_t(n - total));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // A read of 0 is the end: with 40 bytes left, asking for 100 returns 40, and the next call
    // returns 0.
    if (r == 0) break;
    total += int32_t(r);
  }
  return total;
}

bool Arquivo::Escrever(const uint8_t* origem, int32_t n) {
  int32_t total = 0;
  while (total < n) {
    ssize_t r = ::write(dono_->fd, origem + total, size_t(n - total));
    if (r < 0 && errno == EINTR) continue;
    // A write of 0 bytes fails rather than looping forever.
    if (r <= 0) return false;
    total += int32_t(r);
  }
  return true;
}

void Arquivo::Fechar() { dono_.reset(); }

void Dormir(int32_t milissegundos) {
  if (milissegundos == 0) {
    sched_yield();
    return;
  }
  // 2500 ms becomes 2 s and 500000000 ns; nanosleep writes back what is left, so after a signal
  // only the rest is slept.
  timespec t{milissegundos / 1000, long(milissegundos % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

uint32_t MilissegundosDesdeInicio() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The cast to 32 bits wraps every 2^32 ms, about 49.7 days.
  return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

bool SoTabelasPedido() {
  const char* v = std::getenv("CIFRADOR_SO_TABELAS");
  // Only the exact text "0" switches it off: "00" or "no" count as set.
  return v && *v && std::strcmp(v, "0") != 0;
}

namespace {
void Liberar(void* p) {
  Apagar(p, kMemoriaDaThread);
  std::free(p);
}

struct ChaveDaThread {
  pthread_key_t chave{};
  bool existe = pthread_key_create(&chave, Liberar) == 0;
};
ChaveDaThread& Chave() {
  static ChaveDaThread c;
  return c;
}
// Being dynamically initialised, it is still false for any call made during static initialisation
// before this line, and such a call gets nullptr.
const bool chaveCriada = Chave().existe;  // before any thread can race for it

// At unloading the key goes too, so no thread ends into unloaded code.
__attribute__((destructor)) void Descarregar() {
  ChaveDaThread& c = Chave();
  if (!c.existe) return;
  if (void* p = pthread_getspecific(c.chave)) {
    pthread_setspecific(c.chave, nullptr);
    Liberar(p);
  }
  pthread_key_delete(c.chave);
  c.existe = false;
}
}  // namespace

uint8_t* MemoriaDaThread() {
  ChaveDaThread& c = Chave();
  if (!chaveCriada || !c.existe) return nullptr;
  void* p = pthread_getspecific(c.chave);
  if (!p) {
    // calloc makes byte 0 zero, so a new thread's memory holds no remembered block.
    p = std::calloc(1, kMemoriaDaThread);
    if (p && pthread_setspecific(c.chave, p) != 0) {
      std::free(p);
      p = nullptr;
    }
  }
  return static_cast<uint8_t*>(p);
}

}  // namespace cifrador::plataforma
