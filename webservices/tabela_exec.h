// The endpoint table: every web-service operation found by name, with its
// URL, web-service id, account and access key (Tabela_Exec, foundation/globais.h).
#pragma once
#include <string>

// Probes the server's root, then rebuilds rows 1 to 25 for `servidor` from
// the built-in table of the current mode (EH_KO_U).
bool Conecta_no_TELLURYVO_u1(const std::wstring& servidor);

// Some row's url contains `exec`, in any case.
bool Existe_Exec_tellur(const std::wstring& exec);
// The field of the first row whose url contains "/" + `exec`; "?" when none.
std::wstring Url_do_exec(const std::wstring& exec);
std::wstring id_webservices_do_exec(const std::wstring& exec);
std::wstring user_do_exec(const std::wstring& exec);
std::wstring key_do_exec(const std::wstring& exec);
