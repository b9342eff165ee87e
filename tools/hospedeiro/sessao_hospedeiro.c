/* Holds the host's Wine desktop for the host's whole life. Wine closes a
   desktop one second after its last program ends; a program whose first
   window falls into that close gets no display driver and no window. As a
   user of the desktop that never ends, this keeps it up between programs.
   Prints "pronta" once its own hidden window exists, then only waits. */
#include <windows.h>
#include <stdio.h>

int main(void) {
  /* The desktop window comes from the desktop process, which a loaded
     machine may start slower than Wine waits for it: wait for the window. */
  for (int i = 0; GetDesktopWindow() == NULL; ++i) {
    if (i == 600) {
      fprintf(stderr, "no desktop window\n");
      return 1;
    }
    Sleep(100);
  }
  WNDCLASSW c = {0};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(NULL);
  c.lpszClassName = L"SessaoHospedeiro";
  HWND janela = RegisterClassW(&c)
                    ? CreateWindowExW(WS_EX_TOOLWINDOW, c.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, NULL,
                                      NULL, c.hInstance, NULL)
                    : NULL;
  if (janela == NULL) {
    fprintf(stderr, "no window: error %lu\n", GetLastError());
    return 1;
  }
  printf("pronta\n");
  fflush(stdout);
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
