/*
 * Wraps Service Control Manager calls for one service: each function opens the manager and then
 * the service with only the rights its operation needs, acts, and lets ServiceHandle close both.
 * Failures are logged with the system's error text and turned into false, 0 or a result string,
 * and each public function catches exceptions. Stopping and starting share Esperar_Estado, which
 * polls the state, records in file-level state how many polls the last wait made and calls an
 * optional test hook before each query. Stopping QUDSB also goes on to end any QUDS.EXE still
 * running.
 */
#include "servicos.h"

#include "foundation/falha.h"
#include "foundation/log.h"
#include "foundation/processos.h"
#include "foundation/texto.h"

namespace {
// The rights each operation asks for decide where it fails when the user
// lacks them: keep them exactly so.
constexpr DWORD SCM_CONSULTA = SC_MANAGER_CONNECT;            // 0x0001
constexpr DWORD SCM_TUDO = SC_MANAGER_ALL_ACCESS;             // 0xF003F
constexpr DWORD SCM_EXECUTAR = GENERIC_EXECUTE;               // 0x20000000
constexpr DWORD SERVICO_CONSULTA_ESTADO = SERVICE_QUERY_STATUS;  // 0x0004
constexpr DWORD SERVICO_MUDAR_CONFIG = SERVICE_CHANGE_CONFIG;    // 0x0002
constexpr DWORD SERVICO_CONSULTA_CONFIG = SERVICE_QUERY_CONFIG;  // 0x0001
constexpr DWORD SERVICO_TUDO = SERVICE_ALL_ACCESS;               // 0xF01FF
// The asserts hold the SDK names to the exact rights the comments above list.
static_assert(SCM_CONSULTA == 0x0001 && SCM_TUDO == 0xF003F && SCM_EXECUTAR == 0x20000000);
static_assert(SERVICO_CONSULTA_ESTADO == 0x0004 && SERVICO_MUDAR_CONFIG == 0x0002 &&
              SERVICO_CONSULTA_CONFIG == 0x0001 && SERVICO_TUDO == 0xF01FF);

// 20 polls 500 ms apart: a wait lasts at most about 10 s after its first query.
constexpr int SONDAGENS = 20;
constexpr DWORD INTERVALO_SONDAGEM_MS = 500;
// Shared by every wait, so it holds the count of whichever wait ended last.
int sondagens_da_ultima_espera = 0;
std::function<void(int)> antes_da_consulta;

// A null machine name opens the manager of the local machine.
ServiceHandle Abrir_Gerenciador(DWORD acesso, const wchar_t* maquina = nullptr) {
  return ServiceHandle(OpenSCManagerW(maquina, nullptr, acesso));
}
ServiceHandle Abrir_Servico(const ServiceHandle& gerenciador, const std::wstring& servico, DWORD acesso) {
  return ServiceHandle(OpenServiceW(gerenciador.get(), servico.c_str(), acesso));
}
// The system's text for the error of the call that just failed: read it
// before anything else can overwrite the code.
std::wstring Texto_Ultimo_Erro() { return Texto_Erro_Sistema(GetLastError()); }

// Waits for the service to reach `alvo`: one query at once, then up to 20
// polls 500 ms apart. `estado` is the last state known (0 for none yet); a
// failed query leaves it as it was.
bool Esperar_Estado(SC_HANDLE servico, DWORD alvo, DWORD estado) {
  // Reset before the first query, so a wait that finds the state at once reports 0 polls.
  sondagens_da_ultima_espera = 0;
  SERVICE_STATUS status{};
  if (QueryServiceStatus(servico, &status)) estado = status.dwCurrentState;
  // For example, a service that reaches alvo at the third poll ends the loop with the count at 3;
  // one that never reaches it runs all 20 polls and the call returns false.
  for (int i = 0; estado != alvo && i < SONDAGENS; ++i) {
    Sleep(0);
    Sleep(INTERVALO_SONDAGEM_MS);
    ++sondagens_da_ultima_espera;
    // The hook gets the 1-based number of the poll, after its sleep and before its query.
    if (antes_da_consulta) antes_da_consulta(sondagens_da_ultima_espera);
    if (QueryServiceStatus(servico, &status)) estado = status.dwCurrentState;
  }
  return estado == alvo;
}

// Once the QUDSB service is down no QUDS.EXE may be left running: at most
// six looks, six waits of 1 s and five ends of the process.
void Garantir_Fim_Do_Programa_QUDSB() {
  const std::wstring exe = L"QUDS.EXE";
  // When no QUDS.EXE is running at the first look, it returns at once without waiting.
  if (!Tem_Em_ActiveTasks(exe)) return;
  Esperar_Segundos(1);
  for (int i = 0; i < 5; ++i) {
    if (!Tem_Em_ActiveTasks(exe)) return;
    Esperar_Segundos(1);
    PararProcesso(exe);
  }
}
}  // namespace

int servicos_detalhe::Sondagens_Da_Ultima_Espera() { return sondagens_da_ultima_espera; }
void servicos_detalhe::Antes_Da_Consulta(std::function<void(int)> f) { antes_da_consulta = std::move(f); }

int ServiceGetStatus(const std::wstring& maquina, const std::wstring& servico) {
  try {
    // An empty machine name becomes null, which means the local machine.
    ServiceHandle gerenciador = Abrir_Gerenciador(SCM_CONSULTA, maquina.empty() ? nullptr : maquina.c_str());
    // Opening the manager, opening the service and the query all fail the same way, with 0, so
    // callers cannot tell them apart; only an exception gives -1.
    if (!gerenciador) return 0;
    ServiceHandle s = Abrir_Servico(gerenciador, servico, SERVICO_CONSULTA_ESTADO);
    if (!s) return 0;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(s.get(), &status)) return 0;
    return static_cast<int>(status.dwCurrentState);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em ServiceGetStatus", e);
    return -1;
  }
}

bool ServicoRodando(const std::wstring& servico) {
  // Any other state, and the failure values 0 and -1, give false.
  return ServiceGetStatus(L"", servico) == SERVICE_RUNNING;
}

bool ChangeServiceType(const std::wstring& servico, DWORD tipo_inicio) {
  try {
    ServiceHandle gerenciador = Abrir_Gerenciador(SCM_TUDO);
    if (!gerenciador) {
      // Read at once, before building the log line can change the last error.
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"NOT (schandle <> 0) [" + erro + L"] em ChangeServiceType");
      return false;
    }
    ServiceHandle s = Abrir_Servico(gerenciador, servico, SERVICO_MUDAR_CONFIG);
    if (!s) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"NOT (scService <> 0) [" + erro + L"] em ChangeServiceType");
      return false;
    }
    // Only the start type changes: everything else is left as it is.
    if (!ChangeServiceConfigW(s.get(), SERVICE_NO_CHANGE, tipo_inicio, SERVICE_NO_CHANGE, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"NOT ChangeServiceConfig [" + erro + L"] em ChangeServiceType");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em ChangeServiceType", e);
    return false;
  }
}

bool Servico_AUTO_START(const std::wstring& servico) {
  try {
    return ChangeServiceType(servico, SERVICE_AUTO_START);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em Servico_AUTO_START", e);
    return false;
  }
}

bool ExisteServico(const std::wstring& servico) {
  try {
    // The manager is opened for execute access, but the service is opened with all rights, so a
    // service this user cannot open that way counts as missing.
    ServiceHandle gerenciador = Abrir_Gerenciador(SCM_EXECUTAR);
    if (!gerenciador) {
      Logar(L"Erro de OpenSCManager em ExisteServico(" + servico + L")");
      return false;
    }
    return Abrir_Servico(gerenciador, servico, SERVICO_TUDO).valid();
  } catch (const std::exception& e) {
    Logar_Excecao(L"ERRO em ExisteServico(" + servico + L")", e);
    return false;
  }
}

ServiceHandle GetServiceHandle(const std::wstring& servico) {
  // Declared outside the try so the catch can put the name in its line; it is still empty if Trim
  // itself threw.
  std::wstring nome;
  try {
    nome = Trim(servico);
    ServiceHandle gerenciador = Abrir_Gerenciador(SCM_EXECUTAR);
    if (!gerenciador) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"[" + erro + L"] em GetServiceHandle");
      Logar(L"Erro SCM: em GetServiceHandle");
      return {};
    }
    ServiceHandle s = Abrir_Servico(gerenciador, nome, SERVICO_TUDO);
    if (!s) Logar(L"N\u00E3o foi poss\u00EDvel abrir o servi\u00E7o: s[" + nome + L"]");
    return s;
  } catch (const std::exception& e) {
    Logar_Excecao(L"ERRO em GetServiceHandle(" + nome + L")", e);
    return {};
  }
}

bool Servico_Start_ssAutomatic(const std::wstring& servico) {
  try {
    const std::wstring nome = Trim(servico);
    ServiceHandle gerenciador = Abrir_Gerenciador(SCM_TUDO);
    if (!gerenciador) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"OpenSCManager failed [" + erro + L"] em Servico_Start_ssAutomatic");
      Logar(L"result=FALSE em Servico_Start_ssAutomatic");
      return false;
    }
    // Reading the start type needs only the query-config right.
    ServiceHandle s = Abrir_Servico(gerenciador, nome, SERVICO_CONSULTA_CONFIG);
    if (!s) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"OpenService failed [" + erro + L"] em Servico_Start_ssAutomatic");
      Logar(L"result=FALSE em Servico_Start_ssAutomatic");
      return false;
    }
    // The first call only asks for the size: it must fail with 122.
    DWORD necessario = 0;
    // A success with no buffer leaves erro_tamanho at ERROR_SUCCESS, which is not 122, so that
    // case is logged and returns false too.
    const BOOL sem_buffer = QueryServiceConfigW(s.get(), nullptr, 0, &necessario);
    const DWORD erro_tamanho = sem_buffer ? ERROR_SUCCESS : GetLastError();
    if (erro_tamanho != ERROR_INSUFFICIENT_BUFFER) {
      Logar(L"QueryServiceConfig failed [" + Texto_Erro_Sistema(erro_tamanho) + L"] em Servico_Start_ssAutomatic");
      return false;
    }
    // LocalMemory frees the buffer on every return; a failed allocation throws, and the catch
    // below turns that into false.
    LocalMemory buffer(LocalAlloc(LMEM_FIXED, necessario));
    if (!buffer) throw FalhaWin32(L"LocalAlloc", GetLastError());
    auto* config = static_cast<QUERY_SERVICE_CONFIGW*>(buffer.get());
    // The second call gets a buffer of exactly the size the first one reported.
    if (!QueryServiceConfigW(s.get(), config, necessario, &necessario)) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"QueryServiceConfig failed [" + erro + L"] em Servico_Start_ssAutomatic");
      return false;
    }
    const bool automatico = config->dwStartType == SERVICE_AUTO_START;
    Logar(L"result=" + Texto_Booleano(automatico) + L" em Servico_Start_ssAutomatic");
    return automatico;
  } catch (const std::exception& e) {
    Logar_Excecao(L"ERRO em Servico_Start_ssAutomatic", e);
    return false;
  }
}

std::wstring PararServico(const std::wstring& servico) {
  // Stays "OK" when the service cannot be opened (that is only logged) and when an exception is
  // caught.
  std::wstring resultado = L"OK";
  try {
    Logar(L"PararServico(" + servico + L")");
    {
      // The inner block closes the service handle before the QUDSB follow-up starts.
      ServiceHandle s = GetServiceHandle(Trim(servico));
      if (!s) {
        Logar(L"Servi\u00E7o [" + servico + L"] n\u00E3o encontrado em PararServico");
      } else {
        SERVICE_STATUS status{};
        if (!ControlService(s.get(), SERVICE_CONTROL_STOP, &status)) {
          const std::wstring texto = Texto_Ultimo_Erro();
          resultado = L"Erro ao parar o servi\u00E7o.";
          Logar(L"Erro ao parar o servi\u00E7o [" + servico + L"] [" + texto + L"]  PararServico");
        } else if (!Esperar_Estado(s.get(), SERVICE_STOPPED, status.dwCurrentState)) {
          resultado = L"Servi\u00E7o n\u00E3o foi parado!";
          Logar(L"Servi\u00E7o [" + servico + L"] n\u00E3o foi parado em PararServico");
        }
      }
    }
    // Compared untrimmed: "qudsb " stops the service but has no follow-up.
    if (AnsiUpperCase(servico) == L"QUDSB") Garantir_Fim_Do_Programa_QUDSB();
  } catch (const std::exception& e) {
    Logar_Excecao(L"ERRO em PararServico", e);
  }
  return resultado;
}

std::wstring IniciarServico(const std::wstring& servico) {
  // Kept only if an exception occurs; every other path sets its own result.
  std::wstring resultado = L"NOK";
  try {
    const std::wstring nome = Trim(servico);
    ServiceHandle s = GetServiceHandle(nome);
    if (!s) {
      Logar(L"NOT ServiceHandle <> 0 em IniciarServico");
      resultado = L"Servi\u00E7o n\u00E3o foi iniciado!";
    } else if (!StartServiceW(s.get(), 0, nullptr)) {
      const std::wstring erro = Texto_Ultimo_Erro();
      Logar(L"[" + erro + L"] em IniciarServico");
      Logar(L"not StartService(ServiceHandle, 0, ServiceArgs) em IniciarServico");
      resultado = L"Erro ao iniciar o servi\u00E7o";
    } else if (Esperar_Estado(s.get(), SERVICE_RUNNING, 0)) {
      resultado = L"OK";
    } else {
      Logar(L"status_do_servico.dwCurrentState!=SERVICE_RUNNING em IniciarServico");
      resultado = L"Servi\u00E7o n\u00E3o foi iniciado!";
    }
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em IniciarServico", e);
    resultado = L"NOK";
  }
  return resultado;
}
