// The leaf rules against the test certificates of the build tree, read as
// files (TY_TLS_DIR), without a server.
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

const std::wstring SERVIDOR = configuracao::SERVIDOR_TELLURYVO_U;
}  // namespace

TEST(Certificado, CadaRegraRecusaSoOQueLheCabe) {
  struct Caso {
    const char* arquivo;
    std::wstring host;
    std::wstring recusa;  // a part of the refusal; empty: accepted
  };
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
    const std::string onde = std::string(c.arquivo) + " for " + Para_std_string_UTF8(c.host);
    const CertContext folha = Ler(c.arquivo);
    ASSERT_TRUE(folha) << onde;
    const std::wstring recusa = Recusa_Do_Certificado(folha.get(), c.host);
    if (c.recusa.empty()) EXPECT_EQ(Para_std_string_UTF8(recusa), "") << onde;
    else EXPECT_NE(recusa.find(c.recusa), std::wstring::npos) << onde << ": " << Para_std_string_UTF8(recusa);
  }
}

TEST(Certificado, SemCertificadoERecusa) {
  EXPECT_EQ(Recusa_Do_Certificado(nullptr, SERVIDOR), L"certificado do servidor ausente");
}
