/*
 * Builds every AES lookup table at compile time from field arithmetic, then uses them to expand a
 * 32-byte key into 60 round-key words and to run single 16-byte blocks forward or back. The
 * decryption schedule is the encryption schedule with its round keys in reverse order, and its
 * inner keys are passed through the inverse column mix so decryption uses the same table-driven
 * round shape. Both block functions read and write bytes big-endian in four state words and expect
 * the round count that the expansion returned.
 */
#include "aes.h"

#include "interno.h"

namespace cifrador {
namespace {

// Multiplies by 2 in the AES field: shift left and, if the top bit fell out, reduce with 0x1B;
// 0x80 gives 0x1B and 0x57 gives 0xAE.
constexpr uint8_t Vezes2(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add multiply: for each set bit of b, the matching doubling of a is xored in; 0x57
// times 0x13 is 0x57 ^ 0xAE ^ 0x07 = 0xFE.
constexpr uint8_t Produto(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Vezes2(a);
    b >>= 1;
  }
  return r;
}

// Rotates right by one byte: 0xAABBCCDD becomes 0xDDAABBCC.
constexpr uint32_t Rodar8(uint32_t x) { return (x >> 8) | (x << 24); }

// s/si are the S-box and its inverse; te/td are four byte-rotated column tables for a
// forward/backward round; se/sd hold each S-box byte in all four lanes so a lane can be masked
// out; rcon keeps round constants in the top byte.
struct Tabelas {
  uint8_t s[256]{}, si[256]{};
  uint32_t te[4][256]{}, se[256]{}, td[4][256]{}, sd[256]{}, rcon[10]{};
};

// The S-box from the multiplicative inverse and the affine map, then every
// table from it, all at compile time.
constexpr Tabelas GerarTabelas() {
  Tabelas t;
  // Powers of the generator 3 give the inverses cheaply.
  uint8_t exp[255]{}, log[256]{};
  // g times 3 is g ^ 2g; its 255 powers pass through every nonzero byte once, so exp and log are
  // inverse maps.
  uint8_t g = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = g;
    log[g] = uint8_t(i);
    g = uint8_t(g ^ Vezes2(g));
  }
  for (int x = 0; x < 256; ++x) {
    // The inverse of g^i is g^(255-i); zero has no inverse and maps to zero. For x = 1, log is 0
    // and exp[0] gives 1.
    uint8_t inv = x ? exp[(255 - log[x]) % 255] : 0;
    uint8_t s = inv;
    // Xors the four left rotations of inv by 1 to 4 bits onto it; together with 0x63 this is the
    // affine map, so x = 0 gives 0x63.
    for (int k = 1; k <= 4; ++k) s ^= uint8_t((inv << k) | (inv >> (8 - k)));
    s ^= 0x63;
    t.s[x] = s;
    t.si[s] = uint8_t(x);
  }
  for (int x = 0; x < 256; ++x) {
    uint32_t s = t.s[x], si = t.si[x];
    // The column bytes 2s, s, s, 3s do SubBytes and MixColumns for one input byte; d uses 14, 9,
    // 13, 11 times the inverse S-box byte.
    uint32_t e = uint32_t(Produto(uint8_t(s), 2)) << 24 | s << 16 | s << 8 | Produto(uint8_t(s), 3);
    uint32_t d = uint32_t(Produto(uint8_t(si), 14)) << 24 | uint32_t(Produto(uint8_t(si), 9)) << 16 |
                 uint32_t(Produto(uint8_t(si), 13)) << 8 | Produto(uint8_t(si), 11);
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = e;
      t.td[k][x] = d;
      // Each table is the previous one rotated a byte right, so te[k] serves the byte coming from
      // row k.
      e = Rodar8(e);
      d = Rodar8(d);
    }
    // Multiplying by 0x01010101 copies the byte into all four lanes.
    t.se[x] = s * 0x01010101u;
    t.sd[x] = si * 0x01010101u;
  }
  uint8_t r = 1;
  // Doubling in the field from 1; the AES-256 schedule below reads only the first seven entries.
  for (int i = 0; i < 10; ++i) {
    t.rcon[i] = uint32_t(r) << 24;
    r = Vezes2(r);
  }
  return t;
}

constexpr Tabelas T = GerarTabelas();

constexpr uint32_t SubWord(uint32_t x) {
  return (T.se[x >> 24] & 0xFF000000u) ^ (T.se[(x >> 16) & 0xFF] & 0x00FF0000u) ^
         (T.se[(x >> 8) & 0xFF] & 0x0000FF00u) ^ (T.se[x & 0xFF] & 0x000000FFu);
}

}  // namespace

int aesExpandEncryptKey(const uint8_t* chave, uint32_t* w) {
  // The first eight words are the key itself, read big-endian; w needs room for kPalavrasChave
  // words.
  for (int i = 0; i < 8; ++i) w[i] = LerBe32(chave + 4 * i);
  for (int i = 8; i < kPalavrasChave; ++i) {
    uint32_t t = w[i - 1];
    // Every eighth word is rotated, substituted and given a round constant (i = 8 uses rcon[0]); a
    // word four past those is only substituted.
    if (i % 8 == 0)
      t = SubWord((t << 8) | (t >> 24)) ^ T.rcon[i / 8 - 1];
    else if (i % 8 == 4)
      t = SubWord(t);
    w[i] = w[i - 8] ^ t;
  }
  // 60 words make 15 round keys of four words, so 14 rounds.
  return 14;
}

int aesExpandDecryptKey(const uint8_t* chave, uint32_t* w) {
  int rodadas = aesExpandEncryptKey(chave, w);
  // Swaps round keys four words at a time from both ends, starting with i = 0 and j = 56, so key
  // 14 comes first and key 0 last.
  for (int i = 0, j = 4 * rodadas; i < j; i += 4, j -= 4)
    for (int k = 0; k < 4; ++k) {
      uint32_t t = w[i + k];
      w[i + k] = w[j + k];
      w[j + k] = t;
    }
  // Only the 13 inner keys (words 4 to 55) get the inverse column mix; td[k][s[b]] yields the mix
  // of b itself because td was built from si and si[s[b]] is b.
  for (int i = 4; i < 4 * rodadas; ++i) {
    uint32_t x = w[i];
    w[i] = T.td[0][T.s[x >> 24]] ^ T.td[1][T.s[(x >> 16) & 0xFF]] ^ T.td[2][T.s[(x >> 8) & 0xFF]] ^
           T.td[3][T.s[x & 0xFF]];
  }
  return rodadas;
}

void aesEncryptOneBlock(const uint32_t* rk, int rodadas, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = LerBe32(in) ^ rk[0], s1 = LerBe32(in + 4) ^ rk[1];
  uint32_t s2 = LerBe32(in + 8) ^ rk[2], s3 = LerBe32(in + 12) ^ rk[3];
  for (int r = 1; r < rodadas; ++r) {
    rk += 4;
    // Rows 1, 2 and 3 of each new column come from the next one, two and three columns on:
    // ShiftRows, with te giving SubBytes and MixColumns.
    uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xFF] ^ T.te[2][(s2 >> 8) & 0xFF] ^ T.te[3][s3 & 0xFF] ^ rk[0];
    uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xFF] ^ T.te[2][(s3 >> 8) & 0xFF] ^ T.te[3][s0 & 0xFF] ^ rk[1];
    uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xFF] ^ T.te[2][(s0 >> 8) & 0xFF] ^ T.te[3][s1 & 0xFF] ^ rk[2];
    uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xFF] ^ T.te[2][(s1 >> 8) & 0xFF] ^ T.te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  // The last round has no column mix, so each S-box byte is taken from se and masked to its own
  // lane.
  auto ultima = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (T.se[a >> 24] & 0xFF000000u) ^ (T.se[(b >> 16) & 0xFF] & 0x00FF0000u) ^
           (T.se[(c >> 8) & 0xFF] & 0x0000FF00u) ^ (T.se[d & 0xFF] & 0x000000FFu) ^ k;
  };
  GravarBe32(out, ultima(s0, s1, s2, s3, rk[0]));
  GravarBe32(out + 4, ultima(s1, s2, s3, s0, rk[1]));
  GravarBe32(out + 8, ultima(s2, s3, s0, s1, rk[2]));
  GravarBe32(out + 12, ultima(s3, s0, s1, s2, rk[3]));
}

void aesDecryptOneBlock(const uint32_t* rk, int rodadas, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = LerBe32(in) ^ rk[0], s1 = LerBe32(in + 4) ^ rk[1];
  uint32_t s2 = LerBe32(in + 8) ^ rk[2], s3 = LerBe32(in + 12) ^ rk[3];
  for (int r = 1; r < rodadas; ++r) {
    rk += 4;
    // The inverse shift takes rows from the preceding columns instead: row 1 of t0 comes from s3.
    uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xFF] ^ T.td[2][(s2 >> 8) & 0xFF] ^ T.td[3][s1 & 0xFF] ^ rk[0];
    uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xFF] ^ T.td[2][(s3 >> 8) & 0xFF] ^ T.td[3][s2 & 0xFF] ^ rk[1];
    uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xFF] ^ T.td[2][(s0 >> 8) & 0xFF] ^ T.td[3][s3 & 0xFF] ^ rk[2];
    uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xFF] ^ T.td[2][(s1 >> 8) & 0xFF] ^ T.td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  auto ultima = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (T.sd[a >> 24] & 0xFF000000u) ^ (T.sd[(b >> 16) & 0xFF] & 0x00FF0000u) ^
           (T.sd[(c >> 8) & 0xFF] & 0x0000FF00u) ^ (T.sd[d & 0xFF] & 0x000000FFu) ^ k;
  };
  GravarBe32(out, ultima(s0, s3, s2, s1, rk[0]));
  GravarBe32(out + 4, ultima(s1, s0, s3, s2, rk[1]));
  GravarBe32(out + 8, ultima(s2, s1, s0, s3, rk[2]));
  GravarBe32(out + 12, ultima(s3, s2, s1, s0, rk[3]));
}

}  // namespace cifrador
