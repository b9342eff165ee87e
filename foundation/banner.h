// The start banner of a run: fixes VERSAO_U, marks a change of version,
// stores the version and the start time and lists the process-wide values.
#pragma once
#include <string>

// `versao`: the program's version text, whose first 14 characters are the
// version digits. Called once per run, after the library is bound.
void LogarStart(const std::wstring& versao);
