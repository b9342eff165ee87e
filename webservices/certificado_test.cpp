// The leaf rules against the test certificates of the build tree, read as
// files (TY_TLS_DIR), without a server, and against leaves rebuilt from them
// with extensions that no test server would load.
#include "webservices/certificado.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configuracao.h"
#include "foundation/texto.h"

namespace {
CertContext Ler(const std::string& nome) {
  const char* d = std::getenv("TY_TLS_DIR");
  if (d == nullptr) {
    ADD_FAILURE() << "TY_TLS_DIR is not set";
    return CertContext();
  }
  std::string caminho = std::string("Z:") + d + "/" + nome + ".crt";
  for (char& c : caminho)
    if (c == '/') c = '\\';
  std::ifstream f(caminho, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  DWORD n = 0;
  if (pem.empty() || !CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                           nullptr, &n, nullptr, nullptr)) {
    ADD_FAILURE() << "cannot read " << caminho;
    return CertContext();
  }
  std::vector<BYTE> der(n);
  CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &n,
                       nullptr, nullptr);
  return CertContext(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), n));
}

// An extension appended to a leaf: the DER of its value in hex, or empty
// for a copy of the value the leaf already has under that OID.
struct Acrescimo {
  const char* oid;
  bool critica;
  const char* valor;
};

std::vector<BYTE> De_Hex(const std::string& hex) {
  std::vector<BYTE> r;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) r.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return r;
}

std::vector<BYTE> Codificar(LPCSTR tipo, const void* valor) {
  DWORD n = 0;
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, tipo, valor, 0, nullptr, nullptr, &n)) return {};
  std::vector<BYTE> r(n);
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, tipo, valor, 0, nullptr, r.data(), &n)) return {};
  r.resize(n);
  return r;
}

// `base` with `acrescimos` after its own extensions, encoded anew. The
// signature is the old one and no longer matches; the rules never look at it.
CertContext Com_Extensoes(const CertContext& base, const std::vector<Acrescimo>& acrescimos) {
  CERT_INFO info = *base.get()->pCertInfo;
  std::vector<CERT_EXTENSION> extensoes(info.rgExtension, info.rgExtension + info.cExtension);
  std::vector<std::vector<BYTE>> valores;
  valores.reserve(acrescimos.size());
  for (const Acrescimo& a : acrescimos) {
    const CERT_EXTENSION* propria = CertFindExtension(a.oid, info.cExtension, info.rgExtension);
    if (*a.valor == '\0' && propria == nullptr) {
      ADD_FAILURE() << "the leaf has no " << a.oid << " to copy";
      return CertContext();
    }
    valores.push_back(*a.valor != '\0' ? De_Hex(a.valor)
                                        : std::vector<BYTE>(propria->Value.pbData,
                                                            propria->Value.pbData + propria->Value.cbData));
    extensoes.push_back({const_cast<LPSTR>(a.oid), a.critica,
                         {static_cast<DWORD>(valores.back().size()), valores.back().data()}});
  }
  info.cExtension = static_cast<DWORD>(extensoes.size());
  info.rgExtension = extensoes.data();
  std::vector<BYTE> a_assinar = Codificar(X509_CERT_TO_BE_SIGNED, &info);

  LocalMemory memoria;
  DWORD n = 0;
  if (a_assinar.empty() ||
      !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CERT, base.get()->pbCertEncoded, base.get()->cbCertEncoded,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, memoria.put(), &n)) {
    ADD_FAILURE() << "cannot encode the rebuilt leaf";
    return CertContext();
  }
  CERT_SIGNED_CONTENT_INFO assinado = *static_cast<const CERT_SIGNED_CONTENT_INFO*>(memoria.get());
  assinado.ToBeSigned = {static_cast<DWORD>(a_assinar.size()), a_assinar.data()};
  const std::vector<BYTE> der = Codificar(X509_CERT, &assinado);
  CertContext r(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  // Every appended extension must survive the system's reading, or a case
  // would test the plain leaf.
  if (r && r.get()->pCertInfo->cExtension != extensoes.size()) {
    ADD_FAILURE() << "the rebuilt leaf has " << r.get()->pCertInfo->cExtension << " extensions, not "
                  << extensoes.size();
    return CertContext();
  }
  return r;
}

const std::wstring SERVIDOR = configuracao::SERVIDOR_TELLURYVO_U;
}  // namespace

TEST(Certificado, CadaRegraRecusaSoOQueLheCabe) {
  struct Caso {
    const char* arquivo;
    std::wstring host;
    std::wstring recusa;  // a part of the refusal; empty: accepted
    std::vector<Acrescimo> acrescimos = {};
  };
  const std::wstring CA_ANTIGA =
      L"certificado de autoridade certificadora (basicConstraints 2.5.29.10, tipo de sujeito CA) como certificado do "
      L"servidor";
  const std::wstring ANTIGA_ILEGIVEL = L"restri\u00E7\u00F5es b\u00E1sicas (basicConstraints 2.5.29.10) ileg\u00EDveis";
  const std::wstring REPETIDA = L"repetida: certificado malformado";
  const char* const PRIVADA = "1.3.6.1.4.1.55555.1";
  const Caso casos[] = {
      {"valido", SERVIDOR, L""},
      {"valido", configuracao::SERVIDOR_KOLOGIN_U, L""},
      {"valido", AnsiUpperCase(SERVIDOR), L""},
      {"valido", SERVIDOR + L".", L""},
      {"valido", L"localhost", L""},
      {"ec-p256", SERVIDOR, L""},
      {"assinatura-sha1", SERVIDOR, L"assinatura fraca: SHA-1 com RSA (1.2.840.113549.1.1.5)"},
      {"rsa-1024", SERVIDOR, L"chave RSA de 1024 bits, menos que 2048"},
      {"folha-ca", SERVIDOR, L"certificado de autoridade certificadora (basicConstraints CA:TRUE) como certificado do servidor"},
      // The obsolete basic constraints: subject type CA (07 80) or end entity
      // (06 40); they name an authority even beside CA:FALSE.
      {"folha-ca-antiga", SERVIDOR, CA_ANTIGA},
      {"folha-ca-antiga", SERVIDOR, CA_ANTIGA, {{szOID_BASIC_CONSTRAINTS2, true, "3000"}}},
      {"valido", SERVIDOR, CA_ANTIGA, {{szOID_BASIC_CONSTRAINTS, true, "300403020780"}}},
      {"valido", SERVIDOR, L"", {{szOID_BASIC_CONSTRAINTS, true, "300403020640"}}},
      {"valido", SERVIDOR, ANTIGA_ILEGIVEL, {{szOID_BASIC_CONSTRAINTS, true, "040100"}}},
      // A subject type with more unused bits than DER allows (0 to 7, none
      // of no byte): read so, it would hide the CA bit.
      {"valido", SERVIDOR, ANTIGA_ILEGIVEL, {{szOID_BASIC_CONSTRAINTS, true, "30040302FF80"}}},
      {"valido", SERVIDOR, ANTIGA_ILEGIVEL, {{szOID_BASIC_CONSTRAINTS, true, "3004030208FF"}}},
      {"valido", SERVIDOR, ANTIGA_ILEGIVEL, {{szOID_BASIC_CONSTRAINTS, true, "3003030107"}}},
      {"valido", SERVIDOR, L"", {{szOID_BASIC_CONSTRAINTS, true, "30030301" "00"}}},
      {"folha-ca-antiga", SERVIDOR, L"restri\u00E7\u00F5es b\u00E1sicas (basicConstraints) ileg\u00EDveis",
       {{szOID_BASIC_CONSTRAINTS2, true, "040100"}}},
      // Any extension twice, the same or not, critical or not, known or not.
      {"valido", SERVIDOR, L"extens\u00E3o 2.5.29.19 " + REPETIDA, {{szOID_BASIC_CONSTRAINTS2, true, "30030101FF"}}},
      {"valido", SERVIDOR, L"extens\u00E3o 2.5.29.19 " + REPETIDA, {{szOID_BASIC_CONSTRAINTS2, true, ""}}},
      {"valido", SERVIDOR, L"extens\u00E3o 2.5.29.17 " + REPETIDA, {{szOID_SUBJECT_ALT_NAME2, false, ""}}},
      {"valido", SERVIDOR, L"extens\u00E3o 2.5.29.14 " + REPETIDA, {{szOID_SUBJECT_KEY_IDENTIFIER, false, ""}}},
      {"folha-ca-antiga", SERVIDOR, L"extens\u00E3o 2.5.29.10 " + REPETIDA, {{szOID_BASIC_CONSTRAINTS, true, "300403020640"}}},
      {"valido", SERVIDOR, L"", {{PRIVADA, false, "0500"}}},
      {"valido", SERVIDOR, L"extens\u00E3o 1.3.6.1.4.1.55555.1 " + REPETIDA,
       {{PRIVADA, false, "0500"}, {PRIVADA, false, "0500"}}},
      {"sem-san", SERVIDOR, L"certificado sem nome alternativo (subjectAltName): o host " + SERVIDOR},
      {"outro-nome", SERVIDOR, L"o host " + SERVIDOR + L" n\u00E3o est\u00E1 no nome alternativo"},
      {"valido", L"x." + SERVIDOR, L"n\u00E3o est\u00E1 no nome alternativo"},
      {"valido", SERVIDOR.substr(1), L"n\u00E3o est\u00E1 no nome alternativo"},
      {"valido", L"", L"n\u00E3o est\u00E1 no nome alternativo"},
      // The wildcard stands for one whole leftmost label, no more, no less.
      {"curinga", L"a.curinga.example", L""},
      {"curinga", L"Servidor-1.CURINGA.example", L""},
      {"curinga", L"a.b.curinga.example", L"n\u00E3o est\u00E1 no nome alternativo"},
      {"curinga", L"curinga.example", L"n\u00E3o est\u00E1 no nome alternativo"},
      {"curinga", L".curinga.example", L"n\u00E3o est\u00E1 no nome alternativo"},
      {"curinga", L"a.curinga.example.outro", L"n\u00E3o est\u00E1 no nome alternativo"},
      {"curinga", L"*.curinga.example", L"n\u00E3o est\u00E1 no nome alternativo"},
  };
  for (const Caso& c : casos) {
    std::string onde = std::string(c.arquivo) + " for " + Para_std_string_UTF8(c.host);
    for (const Acrescimo& a : c.acrescimos) onde += std::string(" + ") + a.oid + "=" + (*a.valor ? a.valor : "copy");
    CertContext folha = Ler(c.arquivo);
    ASSERT_TRUE(folha) << onde;
    if (!c.acrescimos.empty()) folha = Com_Extensoes(folha, c.acrescimos);
    ASSERT_TRUE(folha) << onde;
    const std::wstring recusa = Recusa_Do_Certificado(folha.get(), c.host);
    if (c.recusa.empty()) EXPECT_EQ(Para_std_string_UTF8(recusa), "") << onde;
    else EXPECT_NE(recusa.find(c.recusa), std::wstring::npos) << onde << ": " << Para_std_string_UTF8(recusa);
  }
}

TEST(Certificado, SemCertificadoERecusa) {
  EXPECT_EQ(Recusa_Do_Certificado(nullptr, SERVIDOR), L"certificado do servidor ausente");
}
