// Upper case as Windows folds file names when it compares them: each UTF-16
// code unit on its own through the simple Unicode mapping, so surrogate
// pairs, "ß" and the like stay as they are.
#pragma once
#include <string>

namespace zip {

char16_t Maiuscula(char16_t c);
std::u16string Maiusculas(std::u16string s);

}  // namespace zip
