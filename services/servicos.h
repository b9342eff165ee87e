// Queries and control of one Windows service on the local machine through
// the Service Control Manager. Every operation opens and closes its own
// handles, logs its failures and never throws.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "foundation/handle.h"

// The service's current state (SERVICE_RUNNING...); 0 when the manager or the
// service cannot be opened or the query fails; -1 after an exception. An
// empty machine name means the local machine.
int ServiceGetStatus(const std::wstring& maquina, const std::wstring& servico);
// True only for SERVICE_RUNNING: stopped, pending and missing are all false.
bool ServicoRodando(const std::wstring& servico);

bool ChangeServiceType(const std::wstring& servico, DWORD tipo_inicio);
bool Servico_AUTO_START(const std::wstring& servico);
// Whether the service can be opened with all access rights.
bool ExisteServico(const std::wstring& servico);
// The service opened with all access rights; empty when it cannot be.
ServiceHandle GetServiceHandle(const std::wstring& servico);
// Whether the service's start type is automatic.
bool Servico_Start_ssAutomatic(const std::wstring& servico);

// "OK", "Erro ao parar o serviço." or "Serviço não foi parado!".
std::wstring PararServico(const std::wstring& servico);
// "OK", "Serviço não foi iniciado!", "Erro ao iniciar o serviço" or "NOK".
std::wstring IniciarServico(const std::wstring& servico);

namespace servicos_detalhe {
// How many 500 ms polls the last stop or start wait made (0 to 20): lets the
// tests see where a wait ended.
int Sondagens_Da_Ultima_Espera();
// Called in every poll, after its sleep and before its query, with the
// poll's number (1 to 20): lets a test have the service reach a state at the
// poll it chooses. None by default; an empty function removes it.
void Antes_Da_Consulta(std::function<void(int sondagem)> f);
}  // namespace servicos_detalhe
