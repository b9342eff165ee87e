// The folders of an extraction, opened and checked by their handles, so
// that nothing is written through a link, junction or mount point, not even
// one made while the extraction runs.
//
// What is checked: every folder is opened by its name in the handle of its
// parent, never by a path, from the destination down, with
// FILE_OPEN_REPARSE_POINT, so that the handle is of the name itself and
// never of what a link names. A folder that the call creates is ours and is
// taken as it is. A folder that stood already must show no reparse point,
// twice: on its own handle, and in its parent's listing of its name, which
// must also carry the handle's file id. The folders stay open until the
// extraction ends, without shared deletion, so that no one can rename one
// away and put a link in its place: a folder checked when it opens stays
// checked. Past a bound of open folders they are closed, and opened and
// checked afresh from the destination down. (The extraction's check by path
// before anything is written refuses a link that stands already; these
// find one made after it.)
//
// Why twice: Windows shows a link, junction or mount point on the handle
// that FILE_OPEN_REPARSE_POINT opened. Wine opens the target of a Unix
// symbolic link whatever the flag says, and that handle shows a plain
// folder; only the parent's listing shows the name as a reparse point. The
// id ties the listing to the handle: a name swapped between the open and
// the listing shows another id there.
//
// The gap that remains: the folders above the destination are reached by
// path and not looked at (for the installer C:\ProgramData and C:\, which
// only the system and administrators may change). On a file system that
// reports no file ids (0) the listing is not tied to the handle. Under
// Wine, sharing binds Windows programs only: a Unix program can still
// rename a folder that the extraction holds.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/handle.h"

namespace pastas_seguras {

// Throws the refusal of a folder that is a link, junction or mount point:
// recusado (the opening of the message), the reason, then the folder.
[[noreturn]] void Recusar_Ligacao(const wchar_t* recusado, const std::wstring& caminho);

// The destination (full, ending in a backslash), opened and checked as
// every folder below it, from its parent; a drive root from its path.
KernelHandle Abrir_Destino(const std::wstring& pasta);

// The folders of the extraction by their path below the destination, each
// opened from its parent's handle and kept open while the extraction runs.
class Pastas {
public:
  Pastas(std::wstring destino, KernelHandle h) : destino_(std::move(destino)), h_(std::move(h)) {}
  // The folder of the first n parts, made when missing.
  HANDLE pasta(const std::vector<std::u16string>& partes, size_t n);
  // The full path of the first n parts, for messages.
  std::wstring caminho(const std::vector<std::u16string>& partes, size_t n) const {
    return destino_ + Relativo(partes, n);
  }

private:
  static constexpr size_t LIMITE = 1024;
  static std::wstring Relativo(const std::vector<std::u16string>& partes, size_t n);
  std::wstring destino_;  // full, with its backslash
  KernelHandle h_;
  std::map<std::wstring, KernelHandle> abertas_;
};

}  // namespace pastas_seguras
