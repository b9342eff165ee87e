#include <windows.h>

#include <new>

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
  return Abridor::Abrir(caminho, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

Arquivo Arquivo::Criar(const char* caminho) {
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

uint32_t MilissegundosDesdeInicio() { return GetTickCount(); }

bool SoTabelasPedido() {
  char valor[8];
  DWORD n = GetEnvironmentVariableA("CIFRADOR_SO_TABELAS", valor, sizeof valor);
  if (n == 0) return false;
  return !(n == 1 && valor[0] == '0');
}

}  // namespace cifrador::plataforma
