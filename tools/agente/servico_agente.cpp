// Stand-in for the agent's service program.
//   SRVTELLURYVO.EXE /INSTALL /SILENT   registers its own service, named by
//                                       the family's table for its file name,
//                                       with its quoted path, and exits.
//   started by the Service Control Manager: runs until asked to stop.
// Test switches live beside the executable, in "<file name>.ini", section
// [teste]:
//   partida=N, partida_ms=N   stays START_PENDING for N seconds (or
//                             milliseconds) before it runs
//   parada=N, parada_ms=N     stays STOP_PENDING as long before it stops
//   parada=ignorar      runs on without taking a stop request
//   partida=falhar      stops at once with a service-specific error
//   partida_ate=PATH    stays START_PENDING until the file PATH exists
//   partida_ate_evento=NAME, parada_ate_evento=NAME
//                       stays START_PENDING (STOP_PENDING) until the named
//                       event NAME is set, however long that takes
//   registro=recusar    /INSTALL registers nothing
//   registro=sem_aspas  /INSTALL registers the path without quotes
#include <windows.h>

#include <string>

#include "foundation/caminho.h"
#include "foundation/handle.h"
#include "services/tabela_servicos.h"

namespace {
std::wstring caminho_proprio;
std::wstring nome_servico;
SERVICE_STATUS_HANDLE status_handle = nullptr;
SERVICE_STATUS status{};
HANDLE pedido_de_parada = nullptr;

std::wstring Caminho_Proprio() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return buffer;
}

std::wstring Chave(const wchar_t* nome) {
  wchar_t valor[256] = {};
  GetPrivateProfileStringW(L"teste", nome, L"", valor, 256, (caminho_proprio + L".ini").c_str());
  return valor;
}
// A delay given in seconds under `nome` or in milliseconds under `nome`_ms.
int Milissegundos(const std::wstring& nome) {
  const std::wstring ini = caminho_proprio + L".ini";
  const UINT segundos = GetPrivateProfileIntW(L"teste", nome.c_str(), 0, ini.c_str());
  return static_cast<int>(GetPrivateProfileIntW(L"teste", (nome + L"_ms").c_str(), segundos * 1000, ini.c_str()));
}

bool ignora_parada = false;

void Informar(DWORD estado, DWORD espera_ms = 0, DWORD erro = NO_ERROR) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = estado;
  status.dwControlsAccepted = estado == SERVICE_RUNNING && !ignora_parada ? SERVICE_ACCEPT_STOP : 0;
  status.dwWin32ExitCode = erro == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = erro;
  status.dwCheckPoint = (estado == SERVICE_RUNNING || estado == SERVICE_STOPPED) ? 0 : status.dwCheckPoint + 1;
  status.dwWaitHint = espera_ms;
  SetServiceStatus(status_handle, &status);
}

// A pending state held for `ms`, with the check point moving on.
void Demorar(DWORD estado, int ms) {
  const ULONGLONG fim = GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0);
  for (ULONGLONG agora = GetTickCount64(); agora < fim; agora = GetTickCount64()) {
    Informar(estado, 1000);
    Sleep(static_cast<DWORD>(fim - agora < 250 ? fim - agora : 250));
  }
}

// A pending state held until the test sets the named event. Either side may
// make the event first; one that cannot be had holds nothing, which the test
// sees.
void Aguardar_Evento(DWORD estado, const std::wstring& nome) {
  if (nome.empty()) return;
  KernelHandle evento(CreateEventW(nullptr, TRUE, FALSE, nome.c_str()));
  if (!evento) return;
  do {
    Informar(estado, 1000);
  } while (WaitForSingleObject(evento.get(), 250) == WAIT_TIMEOUT);
}

DWORD WINAPI Controle(DWORD controle, DWORD, void*, void*) {
  if (controle == SERVICE_CONTROL_STOP && ignora_parada) return ERROR_CALL_NOT_IMPLEMENTED;
  if (controle == SERVICE_CONTROL_STOP || controle == SERVICE_CONTROL_SHUTDOWN) {
    Informar(SERVICE_STOP_PENDING, 1000);
    SetEvent(pedido_de_parada);
    return NO_ERROR;
  }
  return controle == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI Principal(DWORD, wchar_t**) {
  status_handle = RegisterServiceCtrlHandlerExW(nome_servico.c_str(), Controle, nullptr);
  if (status_handle == nullptr) return;
  pedido_de_parada = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ignora_parada = Chave(L"parada") == L"ignorar";
  Informar(SERVICE_START_PENDING, 1000);
  if (Chave(L"partida") == L"falhar") {
    Informar(SERVICE_STOPPED, 0, 1);
    return;
  }
  const std::wstring gatilho = Chave(L"partida_ate");
  while (!gatilho.empty() && GetFileAttributesW(gatilho.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Informar(SERVICE_START_PENDING, 1000);
    Sleep(50);
  }
  Aguardar_Evento(SERVICE_START_PENDING, Chave(L"partida_ate_evento"));
  Demorar(SERVICE_START_PENDING, Milissegundos(L"partida"));
  Informar(SERVICE_RUNNING);
  WaitForSingleObject(pedido_de_parada, INFINITE);
  Aguardar_Evento(SERVICE_STOP_PENDING, Chave(L"parada_ate_evento"));
  Demorar(SERVICE_STOP_PENDING, Milissegundos(L"parada"));
  Informar(SERVICE_STOPPED);
}

int Registrar() {
  const std::wstring registro = Chave(L"registro");
  if (registro == L"recusar") return 1;
  const std::wstring imagem = registro == L"sem_aspas" ? caminho_proprio : L"\"" + caminho_proprio + L"\"";
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
  if (scm == nullptr) return 2;
  const std::wstring exibido = L"TellurYvo agent (test stand-in) " + nome_servico;
  SC_HANDLE s = CreateServiceW(scm, nome_servico.c_str(), exibido.c_str(), SERVICE_ALL_ACCESS,
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                               imagem.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  const DWORD erro = s == nullptr ? GetLastError() : NO_ERROR;
  if (s != nullptr) CloseServiceHandle(s);
  CloseServiceHandle(scm);
  return erro == NO_ERROR || erro == ERROR_SERVICE_EXISTS ? 0 : 3;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR linha, int) {
  caminho_proprio = Caminho_Proprio();
  std::wstring arquivo = Nome_Do_Caminho(caminho_proprio);
  CharUpperBuffW(arquivo.data(), static_cast<DWORD>(arquivo.size()));
  const Linha_Servico* linha_tabela = Linha_Do_Executavel(arquivo);
  if (linha_tabela == nullptr) return 4;
  nome_servico = linha_tabela->servico;

  std::wstring argumentos = linha;
  CharUpperBuffW(argumentos.data(), static_cast<DWORD>(argumentos.size()));
  if (argumentos.find(L"/INSTALL") != std::wstring::npos) return Registrar();

  wchar_t* nome = nome_servico.data();
  const SERVICE_TABLE_ENTRYW tabela[] = {{nome, Principal}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(tabela) ? 0 : 5;
}
