/*
 * Checks a server's leaf certificate against a fixed sequence of rules and returns the first
 * refusal as text, or an empty string when every rule passes. Recusa_Do_Servidor takes the leaf
 * from a sent WinHTTP request and passes it to Recusa_Do_Certificado. That function normalises the
 * host and runs the Regra_* checks in turn: signature, key, repeated extensions, authority and
 * name. Extensions are decoded by CryptDecodeObjectEx into a LocalMemory, which frees the system
 * allocation when it goes out of scope.
 */
#include "certificado.h"

#include <cstring>

namespace {
// Signatures whose hash is MD2, MD4, MD5, SHA or SHA-1, under every OID they go by.
struct Assinatura_Fraca {
  const char* oid;
  const wchar_t* nome;
};
// Looked up by exact strcmp of the signature's OID, so an OID missing from this table is accepted
// whatever hash it uses.
const Assinatura_Fraca ASSINATURAS_FRACAS[] = {
    {szOID_RSA_MD2RSA, L"MD2 com RSA"},       {szOID_RSA_MD4RSA, L"MD4 com RSA"},
    {szOID_RSA_MD5RSA, L"MD5 com RSA"},       {szOID_OIWSEC_md4RSA, L"MD4 com RSA"},
    {szOID_OIWSEC_md5RSA, L"MD5 com RSA"},    {szOID_OIWSEC_md4RSA2, L"MD4 com RSA"},
    {szOID_RSA_SHA1RSA, L"SHA-1 com RSA"},    {szOID_OIWSEC_sha1RSASign, L"SHA-1 com RSA"},
    {szOID_OIWSEC_shaRSA, L"SHA com RSA"},  {szOID_X957_SHA1DSA, L"SHA-1 com DSA"},
    {szOID_OIWSEC_dsaSHA1, L"SHA-1 com DSA"}, {szOID_OIWSEC_shaDSA, L"SHA com DSA"},
    {szOID_ECDSA_SHA1, L"SHA-1 com ECDSA"},
};

std::wstring Texto(const char* ascii) {
  std::wstring r;
  // Widens each byte to one wchar_t without any decoding; a null pointer gives an empty string, so
  // a refusal can still be built when an OID is missing.
  for (; ascii != nullptr && *ascii != '\0'; ++ascii) r += static_cast<wchar_t>(static_cast<unsigned char>(*ascii));
  return r;
}

// Host names compare without regard to ASCII case; nothing else is folded.
std::wstring Minusculas(std::wstring t) {
  for (wchar_t& c : t)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return t;
}

// The caller has already lowercased the host, so only the certificate's name is folded here.
// Example: "*.curinga.example" against "a.curinga.example" finds the dot at 1 and compares
// ".curinga.example" with the name from index 1, giving a match; "a.b.curinga.example" leaves
// ".b.curinga.example" and fails.
bool Nome_Cobre(std::wstring nome, const std::wstring& host) {
  nome = Minusculas(nome);
  // A bare "*." (size 2) is not treated as a wildcard; it falls through to the literal comparison.
  if (nome.size() > 2 && nome.compare(0, 2, L"*.") == 0) {
    const size_t ponto = host.find(L'.');
    // A host with no dot, a leading dot (".curinga.example"), or a '*' in its first label is never
    // covered by a wildcard; npos from find(L'*') is larger than any position, so hosts without a
    // star pass this test.
    if (ponto == std::wstring::npos || ponto == 0 || host.find(L'*') < ponto) return false;
    return host.compare(ponto, std::wstring::npos, nome, 1) == 0;
  }
  return !nome.empty() && nome == host;
}

std::wstring Regra_Assinatura(const CERT_INFO& info) {
  const char* oid = info.SignatureAlgorithm.pszObjId;
  if (oid == nullptr) return L"assinatura sem algoritmo";
  for (const Assinatura_Fraca& f : ASSINATURAS_FRACAS)
    if (std::strcmp(oid, f.oid) == 0) return L"assinatura fraca: " + std::wstring(f.nome) + L" (" + Texto(oid) + L")";
  return {};
}

std::wstring Regra_Chave(const CERT_INFO& info) {
  const char* oid = info.SubjectPublicKeyInfo.Algorithm.pszObjId;
  // An EC key is accepted at any size; only RSA keys are measured.
  if (oid != nullptr && std::strcmp(oid, szOID_ECC_PUBLIC_KEY) == 0) return {};
  // A missing key OID shows as empty parentheses in the refusal, because Texto(nullptr) is empty.
  if (oid == nullptr || std::strcmp(oid, szOID_RSA_RSA) != 0)
    return L"chave p\u00FAblica de tipo n\u00E3o aceito (" + Texto(oid) + L"): s\u00F3 RSA ou EC";
  // Cast away const for the older headers' prototype; the key is only read.
  const DWORD bits = CertGetPublicKeyLength(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                            const_cast<CERT_PUBLIC_KEY_INFO*>(&info.SubjectPublicKeyInfo));
  // Example: a 1024-bit key fails 1024 >= 2048 and yields "chave RSA de 1024 bits, menos que
  // 2048".
  if (bits >= MINIMO_BITS_RSA) return {};
  return L"chave RSA de " + std::to_wstring(bits) + L" bits, menos que " + std::to_wstring(MINIMO_BITS_RSA);
}

// Each extension may appear once; with two copies, which one a reader
// takes decides what the certificate says.
std::wstring Regra_Repetidas(const CERT_INFO& info) {
  // Compares each extension with every earlier one. This must run before the authority and name
  // rules, which read only the first copy that CertFindExtension returns. Extensions without an
  // OID are skipped.
  for (DWORD i = 0; i < info.cExtension; ++i) {
    const char* oid = info.rgExtension[i].pszObjId;
    if (oid == nullptr) continue;
    for (DWORD j = 0; j < i; ++j)
      if (info.rgExtension[j].pszObjId != nullptr && std::strcmp(info.rgExtension[j].pszObjId, oid) == 0)
        return L"extens\u00E3o " + Texto(oid) + L" repetida: certificado malformado";
  }
  return {};
}

const CERT_EXTENSION* Extensao(const CERT_INFO& info, const char* oid) {
  return CertFindExtension(oid, info.cExtension, const_cast<CERT_EXTENSION*>(info.rgExtension));
}

// The extension's value decoded as `tipo` into memory the system allocates.
bool Decodificar(const CERT_EXTENSION& ext, const char* tipo, LocalMemory& memoria) {
  // The decoded size is required by the call but not used; the structure is read through the
  // pointer stored in memoria.
  DWORD tamanho = 0;
  return CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, tipo, ext.Value.pbData, ext.Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, memoria.put(), &tamanho) != FALSE;
}

// A CA's certificate is for signing others, never a server's own; the
// obsolete basic constraints (2.5.29.10) say so by the subject type.
std::wstring Regra_Autoridade(const CERT_INFO& info) {
  // An unreadable modern basic constraints is refused rather than skipped, so a malformed value
  // cannot hide CA:TRUE.
  if (const CERT_EXTENSION* ext = Extensao(info, szOID_BASIC_CONSTRAINTS2)) {
    LocalMemory memoria;
    if (!Decodificar(*ext, X509_BASIC_CONSTRAINTS2, memoria))
      return L"restri\u00E7\u00F5es b\u00E1sicas (basicConstraints) ileg\u00EDveis";
    if (static_cast<const CERT_BASIC_CONSTRAINTS2_INFO*>(memoria.get())->fCA)
      return L"certificado de autoridade certificadora (basicConstraints CA:TRUE) como certificado do servidor";
  }
  if (const CERT_EXTENSION* ext = Extensao(info, szOID_BASIC_CONSTRAINTS)) {
    LocalMemory memoria;
    const CRYPT_BIT_BLOB* tipo = nullptr;
    if (Decodificar(*ext, X509_BASIC_CONSTRAINTS, memoria))
      tipo = &static_cast<const CERT_BASIC_CONSTRAINTS_INFO*>(memoria.get())->SubjectType;
    // DER leaves 0 to 7 bits of the last byte unused, none of no byte;
    // given more, the decoder masks the CA bit away with them.
    if (tipo == nullptr || tipo->cUnusedBits > 7 || (tipo->cbData == 0 && tipo->cUnusedBits != 0))
      return L"restri\u00E7\u00F5es b\u00E1sicas (basicConstraints 2.5.29.10) ileg\u00EDveis";
    // Only the first byte of the subject type is tested for the CA flag; an empty bit string with
    // zero unused bits is read as not naming a CA.
    if (tipo->cbData > 0 && tipo->pbData != nullptr && (tipo->pbData[0] & CERT_CA_SUBJECT_FLAG) != 0)
      return L"certificado de autoridade certificadora (basicConstraints 2.5.29.10, tipo de sujeito CA) como "
             L"certificado do servidor";
  }
  return {};
}

std::wstring Regra_Nome(const CERT_INFO& info, const std::wstring& host) {
  // Only the subjectAltName form looked up here counts; without it the host cannot be matched,
  // since the subject's CN is never consulted.
  const CERT_EXTENSION* ext = Extensao(info, szOID_SUBJECT_ALT_NAME2);
  if (ext == nullptr) return L"certificado sem nome alternativo (subjectAltName): o host " + host + L" n\u00E3o est\u00E1 nele";
  LocalMemory memoria;
  if (!Decodificar(*ext, X509_ALTERNATE_NAME, memoria))
    return L"nome alternativo (subjectAltName) ileg\u00EDvel";
  const auto* nomes = static_cast<const CERT_ALT_NAME_INFO*>(memoria.get());
  for (DWORD i = 0; i < nomes->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& e = nomes->rgAltEntry[i];
    // Only DNS entries are compared; IP addresses and other kinds of alternative name never cover
    // the host.
    if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && e.pwszDNSName != nullptr && Nome_Cobre(e.pwszDNSName, host))
      return {};
  }
  return L"o host " + host + L" n\u00E3o est\u00E1 no nome alternativo (subjectAltName) do certificado";
}
}  // namespace

// The rules run in order and the first refusal stops the rest, so a certificate that breaks
// several rules reports only the earliest.
std::wstring Recusa_Do_Certificado(PCCERT_CONTEXT folha, const std::wstring& host_dado) {
  if (folha == nullptr || folha->pCertInfo == nullptr) return L"certificado do servidor ausente";
  const CERT_INFO& info = *folha->pCertInfo;
  std::wstring host = Minusculas(host_dado);
  // Removes only one trailing dot: a host given as the server name with a final "." then matches
  // the same DNS names as the plain name.
  if (!host.empty() && host.back() == L'.') host.pop_back();  // the root's dot of a fully qualified name
  std::wstring r = Regra_Assinatura(info);
  if (r.empty()) r = Regra_Chave(info);
  if (r.empty()) r = Regra_Repetidas(info);
  if (r.empty()) r = Regra_Autoridade(info);
  if (r.empty()) r = Regra_Nome(info, host);
  return r;
}

std::wstring Recusa_Do_Servidor(HINTERNET pedido, const std::wstring& host) {
  // folha owns the context that WinHttpQueryOption writes into it and frees it through
  // CertFreeCertificateContext when the function returns.
  CertContext folha;
  DWORD tamanho = sizeof(PCCERT_CONTEXT);
  // Failure to query is itself a refusal, carrying the GetLastError code so the log shows why.
  if (!WinHttpQueryOption(pedido, WINHTTP_OPTION_SERVER_CERT_CONTEXT, folha.put(), &tamanho))
    return L"certificado do servidor ileg\u00EDvel (WinHTTP " + std::to_wstring(GetLastError()) + L")";
  return Recusa_Do_Certificado(folha.get(), host);
}
