// Asks Ja_Executando as a copy of the installer does at its start:
//   instancia_teste START END LOG
// asks once the named event START is set (so that copies ask together),
// logging to the file LOG, then logs "resposta=0" or "resposta=1" and keeps
// running, as the first copy of the installer does, until the named event
// END is set. Ends with 1 for true, 0 for false, 2 on bad usage, 3 when an
// event never came.
#include <windows.h>

#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/processos.h"

namespace {
bool Esperar(const wchar_t* nome) {
  KernelHandle evento(OpenEventW(SYNCHRONIZE, FALSE, nome));
  return evento && WaitForSingleObject(evento.get(), 60000) == WAIT_OBJECT_0;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  FN_LOG_U = argv[3];
  if (!Esperar(argv[1])) return 3;
  const bool outra = Ja_Executando();
  Logar(outra ? L"resposta=1" : L"resposta=0");
  if (!Esperar(argv[2])) return 3;
  return outra ? 1 : 0;
}
