// Another program's lock on a log, as a backup or a viewer that locks what
// it reads may hold: every byte, or only the byte at which copies of the
// log take turns. For the test programs that hold one.
#pragma once
#include <windows.h>

#include "foundation/log.h"

inline bool Travar_Log(HANDLE arquivo, bool so_a_vez) {
  OVERLAPPED de{};
  DWORD baixo = MAXDWORD, alto = MAXDWORD;
  if (so_a_vez) {
    de.Offset = static_cast<DWORD>(BYTE_DA_VEZ_DO_LOG);
    de.OffsetHigh = static_cast<DWORD>(BYTE_DA_VEZ_DO_LOG >> 32);
    baixo = 1;
    alto = 0;
  }
  return LockFileEx(arquivo, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, baixo, alto, &de) != FALSE;
}
