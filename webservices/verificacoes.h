// Before an installation asks the server for anything: does the workstation
// reach the internet, and does the installation server answer its monitor?
#pragma once
#include <string>

// The connectivity-check URL (URL_TESTE_INTERNET_U) answered 204.
bool Conectado_Internet_f();
// The monitor operation of the endpoint table answered 200 with "OK" in any
// case and nothing around it. The host only goes into the log's trim.
bool Com_Acesso_ao_Servidor_U(const std::wstring& servidor);
// Placeholder: three log lines, nothing sent.
void Enviar_Logs_TellurYvo();

constexpr int TIMEOUT_INTERNET_MS = 3000;
