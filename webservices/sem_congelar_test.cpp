/*
 * Checks that Executar_Sem_Congelar keeps dispatching the calling thread's messages while the job
 * runs on another thread, that an exception from the job reaches the caller, and that a WM_QUIT
 * taken during the wait is posted again. A message-only window counts WM_APP deliveries and
 * signals an event the job waits on, so the job can end only after the dispatch. The same file
 * checks which timeout Timeout_Json_Post2 picks for each service URL.
 */
#include "webservices/sem_congelar.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "foundation/falha.h"
#include "foundation/handle.h"
#include "webservices/transporte.h"

namespace {
// These globals are written only by the window procedure on the calling thread; the job only waits
// on the event.
int mensagens = 0;
ULONGLONG ultima = 0;
HANDLE despachada = nullptr;  // set when the window has its message
LRESULT CALLBACK Janela(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) {
    ++mensagens;
    ultima = GetTickCount64();
    SetEvent(despachada);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST(SemCongelar, AJanelaRecebeMensagensEnquantoOPedidoBloqueia) {
  WNDCLASSW c{};
  c.lpfnWndProc = Janela;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"TesteSemCongelar";
  RegisterClassW(&c);
  HWND h = CreateWindowW(L"TesteSemCongelar", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
  ASSERT_NE(h, nullptr);
  KernelHandle evento(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(evento) << GetLastError();
  despachada = evento.get();
  // The message is queued before the call, so only the pump inside Executar_Sem_Congelar can
  // deliver it. The first wait times out after one interval, which is why dispatch should come
  // within two intervals of the start.
  PostMessageW(h, WM_APP, 0, 0);
  const ULONGLONG inicio = GetTickCount64();
  ULONGLONG fim_tarefa = 0;
  DWORD thread_da_tarefa = 0;
  bool viu = false;
  // The job lasts until the window has had its message, however slowly the
  // machine runs (the ceiling only ends a job that would never see it).
  Executar_Sem_Congelar([&] {
    thread_da_tarefa = GetCurrentThreadId();
    viu = WaitForSingleObject(evento.get(), 60000) == WAIT_OBJECT_0;
    fim_tarefa = GetTickCount64();
  });
  despachada = nullptr;
  EXPECT_TRUE(viu) << "dispatched while the job ran";
  EXPECT_EQ(mensagens, 1);
  // The last dispatch at or before the job's end shows the message was handled while the job was
  // still running.
  EXPECT_LE(ultima, fim_tarefa);
  EXPECT_LE(ultima - inicio, 2 * INTERVALO_MENSAGENS_MS);
  EXPECT_NE(thread_da_tarefa, GetCurrentThreadId());
  DestroyWindow(h);
}

TEST(SemCongelar, FalhaDaTarefaVoltaAoChamadorEQuitFica) {
  EXPECT_THROW(Executar_Sem_Congelar([] { throw Falha(L"x"); }), Falha);
  // The quit is posted before a job that sleeps 400 ms, longer than one 250 ms interval, so the
  // pump runs and takes WM_QUIT. The call must post it again with the same exit code, 7.
  PostQuitMessage(7);
  Executar_Sem_Congelar([] { Sleep(400); });
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is posted again for the loop";
  EXPECT_EQ(m.wParam, 7u);
}

TEST(Transporte, TimeoutEscolhidoPelaUrl) {
  const std::pair<const wchar_t*, int> casos[] = {
      {L"https://h:443/bin/exec_solicita_instalacao_v2", 30000},
      {L"https://h:443/bin/EXEC_SOLICITA_LOGIN_v1", 30000},
      {L"https://h:443/bin/exec_Valida_Login_Tecnico_v1?", 30000},
      {L"https://h:443/bin/exec_download_arquivo_v2", 90000},
      {L"https://h:443/bin/exec_Download_Arquivo_v2", 90000},
      {L"https://h:443/bin/exec_solicita_instalacao_exec_download_arquivo", 30000},
      {L"https://h:443/bin/exec_monitor_6334", 10000},
      {L"https://h:443/bin/exec_evento_v2", 10000},
      {L"https://h:443/bin/exec_valida_login_v1", 10000},
  };
  // Names match without regard to case. A URL holding both the install and the download names gets
  // 30000. exec_valida_login_v1 falls to the 10000 default while exec_Valida_Login_Tecnico_v1 gets
  // 30000.
  for (auto [url, ms] : casos) EXPECT_EQ(Timeout_Json_Post2(url), ms) << url;
}
