/*
 * Turns the raw bytes of a ZIP entry name into UTF-16, either by strict UTF-8 decoding or through
 * a code page 437 table for bytes 0x80 to 0xFF. It then splits and screens the decoded name so
 * that only components Windows would create exactly as written are kept. Decodificar_Nome and
 * Nome_Legivel share Ler_Utf8 and Acrescentar. Verificar_Nome works on Decodificar_Nome's output,
 * while Nome_Legivel reads the raw bytes itself and never fails, so even a refused name can be
 * logged.
 */
#include "nome_zip.h"

#include <cstdint>

namespace zip {
namespace {
// Code page 437, bytes 0x80 to 0xFF.
const char16_t CP437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// One UTF-8 sequence at i; false when it is not the shortest valid form.
bool Ler_Utf8(const std::string& s, size_t& i, char32_t& c) {
  // Bytes are read as unsigned so masks and shifts see 0x80 to 0xFF rather than negative chars; i
  // must already be below s.size().
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c0 = b(i);
  size_t n;
  char32_t minimo;
  if (c0 < 0x80) { c = c0; ++i; return true; }
  // The lead byte gives the number of continuation bytes, its payload bits and the least value
  // that length may encode, which is used below to refuse overlong forms.
  if ((c0 & 0xE0) == 0xC0) { n = 1; c = c0 & 0x1F; minimo = 0x80; }
  else if ((c0 & 0xF0) == 0xE0) { n = 2; c = c0 & 0x0F; minimo = 0x800; }
  else if ((c0 & 0xF8) == 0xF0) { n = 3; c = c0 & 0x07; minimo = 0x10000; }
  else return false;
  // The n continuation bytes sit at i+1 to i+n, so i+n must still be a valid index.
  if (i + n >= s.size()) return false;  // the sequence is cut short
  for (size_t k = 1; k <= n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Example: C0 AE decodes to (0 << 6) | 0x2E = 0x2E, below the two-byte minimum 0x80, so an
  // overlong dot is refused.
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  // i moves only on success; on any failure it still points at the lead byte.
  i += n + 1;
  return true;
}

// Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and then 0xDC00 + 0x200
// = 0xDE00.
void Acrescentar(std::u16string& r, char32_t c) {
  if (c < 0x10000) {
    r += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    r += static_cast<char16_t>(0xD800 + (c >> 10));
    r += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Folds only ASCII a to z, which covers every letter in the reserved device names below.
char16_t Maiuscula(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool Dispositivo_Reservado(const std::u16string& parte) {
  // Windows resolves "CON", "con.txt" and "CON .log" alike: the part before
  // the first dot, trailing blanks dropped.
  std::u16string base = parte.substr(0, parte.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& c : base) c = Maiuscula(c);
  static const char16_t* const nomes[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$", u"CLOCK$"};
  for (const char16_t* n : nomes)
    if (base == n) return true;
  // Matches only COM or LPT followed by exactly one more unit, a digit or superscript one, two or
  // three; "COM10" has five units and passes.
  if (base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0)) {
    const char16_t d = base[3];
    return (d >= u'0' && d <= u'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
  }
  return false;
}

// C0, DEL and C1.
bool Controle(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Slashes never reach this check, because Verificar_Nome splits on them first.
bool Proibido_No_Windows(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}
}  // namespace

bool Decodificar_Nome(const std::string& bruto, bool utf8, std::u16string& nome) {
  nome.clear();
  if (!utf8) {
    for (char ch : bruto) {
      const uint8_t b = static_cast<uint8_t>(ch);
      // Each byte yields exactly one unit, so this branch never fails.
      nome += b < 0x80 ? static_cast<char16_t>(b) : CP437[b - 0x80];
    }
    return true;
  }
  for (size_t i = 0; i < bruto.size();) {
    char32_t c;
    // One bad sequence refuses the whole name, and nome then keeps whatever was decoded up to that
    // point.
    if (!Ler_Utf8(bruto, i, c)) return false;
    Acrescentar(nome, c);
  }
  return true;
}

Nome Verificar_Nome(const std::u16string& nome, std::vector<std::u16string>& partes, bool& pasta) {
  partes.clear();
  pasta = false;
  if (nome.empty()) return Nome::Invalido;
  // Surrogate units are 0xD800 and above, so encoded pairs pass this check.
  for (char16_t c : nome)
    if (Controle(c)) return Nome::Invalido;
  // Rooted ("\x", "/x"), UNC ("\\server", "//server") and device paths.
  if (nome[0] == u'/' || nome[0] == u'\\') return Nome::Perigoso;
  std::u16string parte;
  const auto fechar = [&]() -> bool {
    // Empty and "." components are dropped without being stored and without clearing parte; the
    // caller clears it afterwards.
    if (parte.empty() || parte == u".") return true;
    if (parte == u"..") return false;
    // This also refuses "..." and ".. ", which Windows would trim down to "..".
    if (parte.back() == u'.' || parte.back() == u' ') return false;
    for (char16_t c : parte)
      if (Proibido_No_Windows(c)) return false;  // ":" covers drives and streams
    if (Dispositivo_Reservado(parte)) return false;
    // The length counts UTF-16 units, so a component may have at most 255 of them.
    if (parte.size() > 255) return false;
    partes.push_back(parte);
    parte.clear();
    return true;
  };
  for (char16_t c : nome) {
    if (c == u'/' || c == u'\\') {
      if (!fechar()) return Nome::Perigoso;
      parte.clear();
    } else {
      parte += c;
    }
  }
  // Decided before the final close: a name ending in a separator or in "/." leaves parte empty or
  // ".".
  pasta = parte.empty() || parte == u".";
  if (!fechar()) return Nome::Perigoso;
  // Example: "./" passes every check yet yields no component, so it is invalid rather than
  // dangerous.
  if (partes.empty()) return Nome::Invalido;
  return Nome::Seguro;
}

std::u16string Nome_Legivel(const std::string& bruto, bool utf8) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::u16string r;
  const auto escapar = [&](uint8_t b) {
    r += u"\\x";
    r += hex[b >> 4];
    r += hex[b & 15];
  };
  for (size_t i = 0; i < bruto.size();) {
    const uint8_t b = static_cast<uint8_t>(bruto[i]);
    // C0 controls and DEL are escaped byte by byte in both encodings; for example 0x07 becomes
    // \x07.
    if (b < 0x20 || b == 0x7F) {
      escapar(b);
      ++i;
    } else if (b < 0x80 || !utf8) {
      r += b < 0x80 ? static_cast<char16_t>(b) : CP437[b - 0x80];
      ++i;
    } else {
      // Decoding into the copy j keeps i on the lead byte in case the sequence is refused.
      char32_t c;
      size_t j = i;
      if (Ler_Utf8(bruto, j, c)) {
        if (Controle(c)) {
          while (i < j) escapar(static_cast<uint8_t>(bruto[i++]));  // a C1 control: its bytes
        } else {
          Acrescentar(r, c);
          i = j;
        }
      } else {
        // Only the lead byte is escaped here; each continuation byte after it then fails as a lead
        // on a later pass and is escaped on its own.
        escapar(b);
        ++i;
      }
    }
  }
  return r;
}

}  // namespace zip
