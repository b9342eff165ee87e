// AES-256 with the processor's AES instructions. The round keys come as the
// control block holds them (60 little-endian words in the big-endian word
// convention) and are converted at each call. `lote` allows several blocks
// in flight; it is false when input and output overlap without being the
// same memory, where only block-by-block order gives the table form's bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cifrador {

void NiCifrarEcb(const uint8_t* chaves, const uint8_t* in, uint8_t* out, size_t blocos, bool lote);
void NiDecifrarEcb(const uint8_t* chaves, const uint8_t* in, uint8_t* out, size_t blocos, bool lote);
void NiCifrarCbc(const uint8_t* chaves, const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocos);
void NiDecifrarCbc(const uint8_t* chaves, const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocos,
                   bool lote);

}  // namespace cifrador
