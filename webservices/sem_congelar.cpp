#include "sem_congelar.h"

#include <windows.h>

#include <exception>

#include "foundation/falha.h"
#include "foundation/handle.h"

namespace {
struct Trabalho {
  const std::function<void()>* tarefa;
  std::exception_ptr erro;
};

DWORD WINAPI Rodar(void* p) {
  auto* t = static_cast<Trabalho*>(p);
  try {
    (*t->tarefa)();
  } catch (...) {
    t->erro = std::current_exception();
  }
  return 0;
}

// Dispatches what is queued; false once WM_QUIT came (it is posted again
// when the job has ended, for the message loop to see).
bool Processar_Mensagens(int& codigo_saida) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      codigo_saida = static_cast<int>(m.wParam);
      return false;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return true;
}
}  // namespace

void Executar_Sem_Congelar(const std::function<void()>& tarefa) {
  Trabalho t{&tarefa, nullptr};
  KernelHandle thread(CreateThread(nullptr, 0, Rodar, &t, 0, nullptr));
  if (!thread) throw FalhaWin32(L"CreateThread", GetLastError());
  bool bombear = true, sair = false;
  int codigo_saida = 0;
  for (;;) {
    const DWORD r = WaitForSingleObject(thread.get(), INTERVALO_MENSAGENS_MS);
    if (r == WAIT_OBJECT_0) break;
    if (r != WAIT_TIMEOUT) {  // the job's data lives on this stack: wait it out
      WaitForSingleObject(thread.get(), INFINITE);
      break;
    }
    if (bombear && !Processar_Mensagens(codigo_saida)) {
      bombear = false;
      sair = true;
    }
  }
  if (sair) PostQuitMessage(codigo_saida);
  if (t.erro) std::rethrow_exception(t.erro);
}
