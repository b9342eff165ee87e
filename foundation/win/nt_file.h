// Thin NT file calls on a name below a folder handle (never a path), that
// hand back the NTSTATUS explicitly: a name swapped for a link after the
// folder was opened cannot move them elsewhere.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/handle.h"

namespace win {

using Status = LONG;  // an NTSTATUS
constexpr Status NAME_COLLISION = static_cast<Status>(0xC0000035);

// The Win32 code for a status, for FalhaWin32.
DWORD win32_error(Status status);

// Opens or creates the file or folder `name` (one path component, compared
// without regard to case) in the folder `parent`, for synchronous I/O;
// `created` tells whether the call made it.
Status open_below(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                  ULONG options, KernelHandle& handle, bool* created = nullptr);

// The attributes of what the handle has open.
Status attributes_of(HANDLE handle, ULONG& attributes);
// The file system's id of what the handle has open.
Status id_of(HANDLE handle, LONGLONG& id);

struct DirectoryEntry {
  ULONG attributes = 0;
  LONGLONG id = 0;
};
// `name` as the folder `parent` lists it, through a handle of its own.
Status entry_in(HANDLE parent, const std::wstring& name, DirectoryEntry& entry);

// Renames the open file to `name` in the folder `parent`.
Status rename_into(HANDLE file, HANDLE parent, const std::wstring& name, bool replace);
// Deletes the open file once its last handle is closed.
Status delete_when_closed(HANDLE file);

}  // namespace win
