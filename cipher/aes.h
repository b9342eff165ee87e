// AES-256 in its lookup-table form: key schedules and single blocks.
#pragma once
#include <cstdint>

namespace cifrador {

inline constexpr int kPalavrasChave = 60;

// From 32 key bytes, fill the 60 round-key words; both return 14.
int aesExpandEncryptKey(const uint8_t* chave, uint32_t* w);
int aesExpandDecryptKey(const uint8_t* chave, uint32_t* w);

void aesEncryptOneBlock(const uint32_t* rk, int rodadas, const uint8_t* in, uint8_t* out);
void aesDecryptOneBlock(const uint32_t* rk, int rodadas, const uint8_t* in, uint8_t* out);

}  // namespace cifrador
