// Stand-in for the agent program: no window, no work; it runs until someone
// ends its process.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  for (;;) Sleep(INFINITE);
}
