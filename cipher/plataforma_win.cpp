/*
 * Backs the same platform layer with Win32 calls. CreateFileA takes paths in the ANSI code page,
 * and ReadFile and WriteFile loop until all bytes move or the file ends. A TLS index taken in
 * DllMain at load serves every thread's memory, which is wiped and freed at each thread's detach
 * and, for the calling thread, at unload.
 */
#include <windows.h>

#include <new>

#include "apagar.h"
#include "plataforma.h"

namespace cifrador::plataforma {

// The file is the library's only handle, opened and closed within one
// call: its owner closes it exactly once.
struct Arquivo::Dono {
  explicit Dono(HANDLE handle) noexcept : h(handle) {}
  Dono(const Dono&) = delete;
  Dono& operator=(const Dono&) = delete;
  ~Dono() { CloseHandle(h); }
  HANDLE h;
};

Arquivo::Arquivo() = default;
Arquivo::Arquivo(std::unique_ptr<Dono> d) : dono_(std::move(d)) {}
Arquivo::Arquivo(Arquivo&&) noexcept = default;
Arquivo& Arquivo::operator=(Arquivo&&) noexcept = default;
Arquivo::~Arquivo() = default;

struct Abridor {
  static Arquivo Abrir(const char* caminho, DWORD acesso, DWORD partilha, DWORD criacao) {
    if (!caminho) return {};
    HANDLE h = CreateFileA(caminho, acesso, partilha, nullptr, criacao, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::unique_ptr<Arquivo::Dono> d(new (std::nothrow) Arquivo::Dono(h));
    if (!d) {
      CloseHandle(h);
      return {};
    }
    return Arquivo(std::move(d));
  }
};

Arquivo Arquivo::AbrirLeitura(const char* caminho) {
  // Readers share reading and writing, so a file another process is still writing opens;
  // OPEN_EXISTING refuses a missing one.
  return Abridor::Abrir(caminho, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

Arquivo Arquivo::Criar(const char* caminho) {
  // CREATE_ALWAYS empties an existing file; while it is open, others may only open it for reading.
  return Abridor::Abrir(caminho, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
}

int64_t Arquivo::Tamanho() {
  LARGE_INTEGER t;
  return GetFileSizeEx(dono_->h, &t) ? t.QuadPart : -1;
}

bool Arquivo::IrPara(int64_t posicao) {
  LARGE_INTEGER p;
  p.QuadPart = posicao;
  return SetFilePointerEx(dono_->h, p, nullptr, FILE_BEGIN);
}

int32_t Arquivo::Ler(uint8_t* destino, int32_t n) {
  int32_t total = 0;
  while (total < n) {
    DWORD lidos = 0;
    if (!ReadFile(dono_->h, destino + total, DWORD(n - total), &lidos, nullptr)) return -1;
    // ReadFile succeeding with 0 bytes marks the end of the file.
    if (lidos == 0) break;
    total += int32_t(lidos);
  }
  return total;
}

bool Arquivo::Escrever(const uint8_t* origem, int32_t n) {
  int32_t total = 0;
  while (total < n) {
    DWORD escritos = 0;
    if (!WriteFile(dono_->h, origem + total, DWORD(n - total), &escritos, nullptr) || escritos == 0)
      return false;
    total += int32_t(escritos);
  }
  return true;
}

void Arquivo::Fechar() { dono_.reset(); }

void Dormir(int32_t milissegundos) { Sleep(DWORD(milissegundos)); }

// GetTickCount wraps after 2^32 ms, about 49.7 days.
uint32_t MilissegundosDesdeInicio() { return GetTickCount(); }

bool SoTabelasPedido() {
  char valor[8];
  DWORD n = GetEnvironmentVariableA("CIFRADOR_SO_TABELAS", valor, sizeof valor);
  if (n == 0) return false;
  // A value too long for the 8-byte buffer returns the size it needs, more than 1, so it counts as
  // set without being read; only exactly "0" is off.
  return !(n == 1 && valor[0] == '0');
}

namespace {
// If TlsAlloc fails it stays TLS_OUT_OF_INDEXES, and no thread is then given memory.
DWORD indiceThread = TLS_OUT_OF_INDEXES;  // taken when the library loads

void LiberarDaThread() {
  if (indiceThread == TLS_OUT_OF_INDEXES) return;
  if (void* p = TlsGetValue(indiceThread)) {
    Apagar(p, kMemoriaDaThread);
    HeapFree(GetProcessHeap(), 0, p);
    // Clearing the slot lets a later call on this thread get new zeroed memory instead of the
    // freed block.
    TlsSetValue(indiceThread, nullptr);
  }
}
}  // namespace

uint8_t* MemoriaDaThread() {
  if (indiceThread == TLS_OUT_OF_INDEXES) return nullptr;
  void* p = TlsGetValue(indiceThread);
  if (!p) {
    p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kMemoriaDaThread);
    if (p && !TlsSetValue(indiceThread, p)) {
      HeapFree(GetProcessHeap(), 0, p);
      p = nullptr;
    }
  }
  return static_cast<uint8_t*>(p);
}

}  // namespace cifrador::plataforma

// Every thread's memory goes with the thread; at unloading only the calling
// thread's is still reachable (the others, at process end, are gone).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID) {
  using namespace cifrador::plataforma;
  switch (motivo) {
    case DLL_PROCESS_ATTACH: indiceThread = TlsAlloc(); break;
    case DLL_THREAD_DETACH: LiberarDaThread(); break;
    case DLL_PROCESS_DETACH:
      LiberarDaThread();
      if (indiceThread != TLS_OUT_OF_INDEXES) TlsFree(indiceThread);
      // Reset so a late call after the index is freed returns nullptr.
      indiceThread = TLS_OUT_OF_INDEXES;
      break;
    default: break;
  }
  return TRUE;
}
