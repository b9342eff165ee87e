// What the program asks of a server's own (leaf) certificate beyond the
// system's check of its chain and dates, before any secret is sent to that
// server: a signature made without MD5 or SHA-1, an RSA key of at least
// 2048 bits or an EC key, no extension twice (a repeated one makes the
// certificate malformed), no CA's certificate (basic constraints CA:TRUE, or
// the obsolete basic constraints 2.5.29.10 with the CA subject type; either
// extension unreadable is refused too), and the host among the certificate's
// DNS names (subject alternative name; a name in the subject's CN alone does
// not count, and "*." stands for exactly one leftmost label).
#pragma once
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <string>

#include "foundation/handle.h"

struct CertContextTraits {
  using type = PCCERT_CONTEXT;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { CertFreeCertificateContext(h); }
};
using CertContext = UniqueHandle<CertContextTraits>;

constexpr DWORD MINIMO_BITS_RSA = 2048;

// The rule that `folha` breaks for `host`, for the log; empty when it keeps
// them all.
std::wstring Recusa_Do_Certificado(PCCERT_CONTEXT folha, const std::wstring& host);

// The same for the certificate that the server of a sent request showed;
// a request whose certificate cannot be read is refused too.
std::wstring Recusa_Do_Servidor(HINTERNET pedido, const std::wstring& host);
