// Writes log lines as a copy of the installer does, beside other copies:
//   linhas_teste START LOG N
// once the named event START is set (so that copies write together), logs
// the lines "linha 0" to "linha N-1" to the file LOG. Ends with 0, 2 on bad
// usage, 3 when the event never came.
#include <windows.h>

#include <string>

#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/log.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  FN_LOG_U = argv[2];
  KernelHandle partida(OpenEventW(SYNCHRONIZE, FALSE, argv[1]));
  if (!partida || WaitForSingleObject(partida.get(), 60000) != WAIT_OBJECT_0) return 3;
  const int n = _wtoi(argv[3]);
  for (int i = 0; i < n; ++i) Logar(L"linha " + std::to_wstring(i));
  return 0;
}
