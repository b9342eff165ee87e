// Test seam: a call of DesZiparArquivo between two entries, after the
// first `feitas` entries are in place, to change the destination under a
// running extraction. Only tests set it; in the product it stays null and
// nothing is called.
#pragma once
#include <cstddef>

namespace deszipar_teste {
extern void (*entre_entradas)(size_t feitas);
}
