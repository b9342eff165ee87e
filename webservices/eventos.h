// Installation events for the server: one short request each, whose answer
// is only logged, so that an unreachable server costs a few seconds at most.
#pragma once
#include <string>

// Sends the event with the workstation's identity; does nothing at all when
// `enviar` is false.
void Enviar_Evento(const std::wstring& evento, bool enviar);
// True when the request went to the transport; false without an endpoint.
bool TELLURYVO_Enviar_Evento_U(const std::wstring& servidor, const std::wstring& usuario,
                               const std::wstring& operacao, const std::wstring& id_micro,
                               const std::wstring& hostname_micro, const std::wstring& ip_micro,
                               const std::wstring& executavel_micro, const std::wstring& evento_micro);
