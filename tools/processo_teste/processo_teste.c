/* Waits the number of seconds given as its argument (120 by default) and
   ends with exit code 0; a forgotten copy thus ends by itself. */
#include <windows.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  long segundos = argc > 1 ? strtol(argv[1], NULL, 10) : 120;
  if (segundos < 0) segundos = 0;
  Sleep((DWORD)segundos * 1000u);
  return 0;
}
