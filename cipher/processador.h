// Which path the cipher and the hash take: the processor's AES and SHA
// instructions when it has them, else the table form. Setting the
// environment variable CIFRADOR_SO_TABELAS (to anything but "0") before the
// library loads or before aesAttach forces the table form; the tests use it
// to run both paths on the same inputs.
#pragma once

namespace cifrador {

bool AesAcelerado();
bool ShaAcelerado();
void EscolherCaminhos();

}  // namespace cifrador
