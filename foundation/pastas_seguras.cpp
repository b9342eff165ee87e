#include "pastas_seguras.h"

#include "foundation/falha.h"
#include "foundation/win/nt_file.h"

namespace pastas_seguras {
namespace {
// The entries before it stay.
constexpr const wchar_t* RECUSADO_DURANTE = L"Arquivo ZIP recusado durante a extra\u00E7\u00E3o: ";
constexpr const wchar_t* LIGACAO = L"pasta \u00E9 um link, jun\u00E7\u00E3o ou ponto de montagem [";

// The extraction holds its folders open without sharing deletion, so no
// one can rename one away and put a link in its place while it writes:
// a folder checked when it opens stays checked.
constexpr ACCESS_MASK ACESSO_PASTA =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES;
constexpr ULONG PARTILHA_PASTA = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The folder nome in the folder pai, created when criar and missing, never
// reached through a link, junction or mount point: the handle is of the
// name itself (FILE_OPEN_REPARSE_POINT) and must not be one. Where the
// handle does not show a link (Wine opens the target of a Unix symbolic
// link), the parent's listing of the name must show a plain folder with
// the handle's id. caminho names it in messages.
KernelHandle Abrir_Pasta(HANDLE pai, const std::wstring& nome, const std::wstring& caminho, bool criar) {
  KernelHandle h;
  bool criada = false;
  win::Status s = win::open_below(pai, nome, ACESSO_PASTA, PARTILHA_PASTA, criar ? FILE_OPEN_IF : FILE_OPEN,
                                  FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, h, &criada);
  if (s != 0) throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  if (criada) return h;  // ours, made just now
  ULONG atributos = 0;
  if ((s = win::attributes_of(h.get(), atributos)) != 0)
    throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) Recusar_Ligacao(RECUSADO_DURANTE, caminho);
  win::DirectoryEntry listada;
  LONGLONG id = 0;
  if ((s = win::entry_in(pai, nome, listada)) != 0 || (s = win::id_of(h.get(), id)) != 0)
    throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  // An id of 0 is a file system without ids, and without links.
  if ((listada.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || (listada.id != 0 && listada.id != id))
    Recusar_Ligacao(RECUSADO_DURANTE, caminho);
  return h;
}
}  // namespace

[[noreturn]] void Recusar_Ligacao(const wchar_t* recusado, const std::wstring& caminho) {
  throw Falha(recusado + std::wstring(LIGACAO) + caminho + L"]");
}

KernelHandle Abrir_Destino(const std::wstring& pasta) {
  const std::wstring sem_barra = pasta.substr(0, pasta.size() - 1);
  const size_t barra = sem_barra.rfind(L'\\');
  if (barra == std::wstring::npos) {
    KernelHandle h(CreateFileW(pasta.c_str(), ACESSO_PASTA, PARTILHA_PASTA, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) throw FalhaWin32(L"Pasta [" + pasta + L"]", GetLastError());
    ULONG atributos = 0;
    if (win::Status s = win::attributes_of(h.get(), atributos); s != 0)
      throw FalhaWin32(L"Pasta [" + pasta + L"]", win::win32_error(s));
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) Recusar_Ligacao(RECUSADO_DURANTE, pasta);
    return h;
  }
  const std::wstring acima = sem_barra.substr(0, barra + 1);
  KernelHandle pai(CreateFileW(acima.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!pai) throw FalhaWin32(L"Pasta [" + acima + L"]", GetLastError());
  return Abrir_Pasta(pai.get(), sem_barra.substr(barra + 1), pasta, false);
}

HANDLE Pastas::pasta(const std::vector<std::u16string>& partes, size_t n) {
  if (n == 0) return h_.get();
  std::wstring relativo = Relativo(partes, n);
  if (const auto it = abertas_.find(relativo); it != abertas_.end()) return it->second.get();
  // Past the bound, they are opened afresh from the destination down.
  if (abertas_.size() >= LIMITE) abertas_.clear();
  const HANDLE pai = pasta(partes, n - 1);
  const std::wstring nome(partes[n - 1].begin(), partes[n - 1].end());
  KernelHandle h = Abrir_Pasta(pai, nome, destino_ + relativo, true);
  return abertas_.emplace(std::move(relativo), std::move(h)).first->second.get();
}

std::wstring Pastas::Relativo(const std::vector<std::u16string>& partes, size_t n) {
  std::wstring r;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) r += L'\\';
    r.append(partes[i].begin(), partes[i].end());
  }
  return r;
}

}  // namespace pastas_seguras
