// The raw data (RCDATA) resources linked into the program.
#pragma once
#include <windows.h>

struct Dados_Do_Recurso {
  const void* dados;
  DWORD tamanho;
};

// The bytes of the program's own RCDATA resource `nome`, which live as long
// as the program. Throws FalhaWin32 when there is none, Falha when it is empty.
Dados_Do_Recurso Recurso_Binario(const wchar_t* nome);
