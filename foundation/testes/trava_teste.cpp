// Holds a lock on a file as another program may (a backup, a log viewer
// that locks what it reads):
//   trava_teste ARQUIVO tudo|vez PRONTO PID
// opens ARQUIVO for reading, sharing everything, locks every byte ("tudo")
// or only the byte at which copies of the log take turns ("vez"), sets the
// named event PRONTO and keeps the lock until the process PID ends. Ends
// with 0, 2 on bad usage, 3 when the file, the lock or the event failed.
#include <windows.h>

#include <string>

#include "foundation/handle.h"
#include "foundation/testes/travar_log.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  const std::wstring faixa = argv[2];
  if (faixa != L"tudo" && faixa != L"vez") return 2;
  KernelHandle dono(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(_wtoi(argv[4]))));
  if (!dono) return 3;
  KernelHandle f(CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return 3;
  if (!Travar_Log(f.get(), faixa == L"vez")) return 3;
  KernelHandle pronto(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
  if (!pronto || !SetEvent(pronto.get())) return 3;
  WaitForSingleObject(dono.get(), INFINITE);
  return 0;
}
