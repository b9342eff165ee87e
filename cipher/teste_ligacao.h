// What the library's tests share: the 21 exports bound by name from the
// built library (LoadLibrary/GetProcAddress, or dlopen/dlsym natively), the
// choice of the cipher path, a private temporary folder and file helpers.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cifrador.h"

namespace teste {

struct Cifrador {
#define CAMPO(nome, parametros) nome##_fn nome;
  CIFRADOR_EXPORTS(CAMPO)
#undef CAMPO
};

// The library, loaded on first use; a missing library or export ends the test program.
const Cifrador& Cif();

// The two paths through the cipher and the hash.
enum class Caminho { Acelerado, Tabelas };
std::string NomeCaminho(Caminho c);
void PrintTo(Caminho c, std::ostream* os);  // for the test names
// Chooses the path (the library reads the switch at aesAttach) and attaches
// with the given flags.
void Escolher(Caminho c, int32_t flags = 0);
bool ProcessadorTemAes();
bool ProcessadorTemSha();

uint32_t MilissegundosDesdeInicio();  // the clock the library seeds from

// The NIST files' folder, from TY_VETORES_NIST, as the test program sees it.
std::string PastaVetores();

// A folder of its own for each test, removed at the end.
class PastaTemporaria {
public:
  PastaTemporaria();
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  std::string Caminho(const std::string& nome) const;

private:
  std::string pasta_;
};

using Bytes = std::vector<uint8_t>;
Bytes LerArquivo(const std::string& caminho);
void GravarArquivo(const std::string& caminho, const Bytes& dados);
bool Existe(const std::string& caminho);
Bytes DeHex(const std::string& hex);
std::string ParaHex(const uint8_t* p, size_t n);
inline std::string ParaHex(const Bytes& b) { return ParaHex(b.data(), b.size()); }

}  // namespace teste
