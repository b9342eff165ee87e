// The command line as the setup package passes it: parameters split at
// blanks, double quotes group blanks and are dropped, and a backslash is an
// ordinary character (a folder may end in one inside quotes).
#pragma once
#include <string>
#include <vector>

// The parameters after the program's own name.
int ParamCount();
// Parameter i (1-based); 0 is the program's full path; "" out of range.
std::wstring ParamStr(int i);

// The split of one command line, the program's name included.
std::vector<std::wstring> Separar_Parametros(const std::wstring& linha);
