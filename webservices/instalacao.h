// The install request: the server validates the user and the password and
// names the user's operation and the end of the working day.
#pragma once
#include <string>

#include "foundation/datahora.h"

// True only for an answer 200 with status "OK" (any case). `flag` is false
// when the server refused the user for having no operation ("-073)") or did
// not answer as expected; true for any other refusal.
bool TELLURYVO_Solicita_Instalacao_U(const std::wstring& servidor, const std::wstring& usuario,
                                     const std::wstring& senha, std::wstring& operacao,
                                     DataHora& data_hora_solicitacao, DataHora& horario_final_jornada,
                                     std::wstring& token, bool& flag);

constexpr int TENTATIVAS_INSTALACAO = 3;
