// Which path the cipher and the hash take: the processor's AES and SHA
// instructions when it has them, else the table form. Setting the
// environment variable CIFRADOR_SO_TABELAS (to anything but "0") before the
// library loads or before aesAttach forces the table form; the tests use it
// to run both paths on the same inputs.
//
// Timing: the instruction path is constant-time (no table look-up depends on
// the key or the data). The table form is not: its look-ups by key- and
// data-dependent indexes leave a trace in the cache that a process on the
// same machine can measure. It serves processors without AES instructions.
// Round keys copied to the stack, and the last verified control block kept
// per thread, are wiped (apagar.h).
#pragma once

namespace cifrador {

bool AesAcelerado();
bool ShaAcelerado();
void EscolherCaminhos();

}  // namespace cifrador
