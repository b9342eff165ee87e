/* A stand-in for the encryption library with the same exports, for the
 * wrapper's failure paths that the real library never takes: the export named
 * in the environment variable CIFRADOR_FALSO_FALHA answers -1, every other
 * one 0. Built once more without aesSha256File, as a library that lacks an
 * export. */
#define CIFRADOR_BUILD
#include <string.h>
#include <windows.h>

#include "cipher/cifrador.h"

static int32_t resposta(const char* nome) {
  char f[64];
  DWORD n = GetEnvironmentVariableA("CIFRADOR_FALSO_FALHA", f, sizeof f);
  return n > 0 && n < sizeof f && strcmp(f, nome) == 0 ? -1 : 0;
}

#ifdef SEM_SHA256FILE
/* Defined under another name, which is declared for no export. */
#define aesSha256File aesSha256File_ausente
#endif

/* Every export of the list, answering by its name; no argument is read. */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define FALSO(nome, parametros) \
  int32_t AES_CALL nome parametros { return resposta(#nome); }
CIFRADOR_EXPORTS(FALSO)
