// The little the library needs from the operating system: files opened and
// closed within one call, sleeping, the tick count, one environment switch
// and a little memory of each thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cifrador::plataforma {

class Arquivo {
public:
  // Paths are 8-bit texts in the system's ANSI code page.
  static Arquivo AbrirLeitura(const char* caminho);
  static Arquivo Criar(const char* caminho);  // an existing file is emptied

  Arquivo();
  Arquivo(Arquivo&&) noexcept;
  Arquivo& operator=(Arquivo&&) noexcept;
  ~Arquivo();

  explicit operator bool() const { return dono_ != nullptr; }
  int64_t Tamanho();             // -1 on failure
  bool IrPara(int64_t posicao);  // from the start
  // Up to n bytes, fewer only at the end: bytes read, 0 at the end, -1 on failure.
  int32_t Ler(uint8_t* destino, int32_t n);
  bool Escrever(const uint8_t* origem, int32_t n);  // all n bytes, or false
  void Fechar();

private:
  struct Dono;
  friend struct Abridor;  // the per-system opening code
  explicit Arquivo(std::unique_ptr<Dono> d);
  std::unique_ptr<Dono> dono_;
};

void Dormir(int32_t milissegundos);  // 0 yields the rest of the time slice
uint32_t MilissegundosDesdeInicio();  // since the system started, wrapping
bool SoTabelasPedido();              // CIFRADOR_SO_TABELAS set and not "0"

// kMemoriaDaThread bytes of the calling thread, zero when first handed out,
// or nullptr when the system gives none. They are wiped and released when
// the thread ends, and the caller's when the library is unloaded.
inline constexpr size_t kMemoriaDaThread = 288;
uint8_t* MemoriaDaThread();

}  // namespace cifrador::plataforma
