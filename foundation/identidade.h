// The values by which the installation server knows this workstation and its
// user, kept in the product key. Nothing is cached: every call reads (and
// partly writes) the key anew.
#pragma once
#include <string>

// The installation server host of the current mode (EH_KO_U); stored in the
// product key at every call.
std::wstring TELLURYVO_Servidor_U();
// The stored operation in lower case; "?" when none.
std::wstring TELLURYVO_Operacao_U();
// True when the family's agent stored "TRUE" (any case) as logged in.
bool TELLURYVO_Logado_U();
// The 30-character machine id: computer name, "_", MAC digits, "0" padding;
// built and stored on first use.
std::wstring TELLURYVO_ID_MICRO_U();
// The adapters' MAC addresses as "%02X:...:%02X" each, run together;
// "01-01-01-01-01-01" when they cannot be read (also for one adapter or none).
std::wstring MacAddress_Fisicos();
