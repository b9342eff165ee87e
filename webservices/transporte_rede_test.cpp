/*
 * Runs the transport functions against the test network of rede and checks four things after each
 * call: the returned text, the code out-parameter, the lines in the isolated log iso_, and the
 * requests the server recorded. The fixture Teste supplies iso_, and Url builds a server URL from
 * a path, optional modes and a port. A Pedidos object sees only requests made after it is created,
 * so every test builds one before the calls it inspects. iso_.limpar() and resetting code to 0
 * between cases keep each check tied to its own call.
 */
#include "webservices/transporte.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "webservices/testes/rede.h"

using namespace rede;

namespace {
class Transporte : public Teste {};
// The monitor operation's path. With no modes it answers "OK", which most tests use as the success
// case.
const std::wstring MONITOR = L"/bin/exec_monitor_6334";

// GetTickCount64 is monotonic, so the unsigned difference can't go negative between two readings
// on one machine.
ULONGLONG Ms_Desde(ULONGLONG inicio) { return GetTickCount64() - inicio; }
}  // namespace

// Changing the scheme's case or switching to the client-mode server must still give "OK" and 200.
TEST_F(Transporte, CertificadoValidoAceitoEmQualquerCaixaDoEsquema) {
  for (const std::wstring& url : {Url(MONITOR), L"HTTPS://" + SERVIDOR + MONITOR,
                                  L"https://" + std::wstring(configuracao::SERVIDOR_KOLOGIN_U) + MONITOR}) {
    int code = 0;
    EXPECT_EQ(Json_Post2(url, L"", code), L"OK") << U8(url);
    EXPECT_EQ(code, 200) << U8(url);
  }
}

// Each port serves a certificate the system's own check rejects. Both POST functions must return
// an empty answer with code -1.
TEST_F(Transporte, CertificadoRuimFalhaComMenosUm) {
  const std::pair<int, const char*> casos[] = {
      {PORTA_OUTRO_NOME, "outro nome"}, {PORTA_EXPIRADO, "expirado"},     {PORTA_FUTURO, "ainda nao valido"},
      {PORTA_AUTOASSINADO, "autoassinado"}, {PORTA_DESCONHECIDA, "CA desconhecida"},
  };
  // The log is cleared per port so the rejection line found belongs to this port's request.
  for (auto [porta, nome] : casos) {
    iso_.limpar();
    int code = 0;
    EXPECT_EQ(Json_Post2(Url(MONITOR, L"", porta), L"", code), L"") << nome;
    EXPECT_EQ(code, -1) << nome;
    EXPECT_TRUE(no_log("] em Json_Post2")) << nome;
    EXPECT_TRUE(no_log("certificado do servidor recusado")) << nome << "\n" << iso_.log();
    // Resetting code makes the second -1 come from Json_Post2_Timeout and not from the previous
    // call.
    code = 0;
    EXPECT_EQ(Json_Post2_Timeout(Url(MONITOR, L"", porta), L"", code, 5000, 5000), L"") << nome;
    EXPECT_EQ(code, -1) << nome;
  }
}

// Three requests are recorded in call order, so r[0], r[1] and r[2] map to the two Json_Post2
// calls and the HttpPost.
TEST_F(Transporte, CorpoECabecalhosQueOServidorRecebe) {
  Pedidos p;
  int code = 0;
  Json_Post2(Url(MONITOR), L"  {\"a\": \"\u00E7\"}\r\n ", code);
  Json_Post2(Url(MONITOR), L"", code);
  HttpPost(L"http://" + std::wstring(L"conectividade.example") + L"/generate_204", 3000, 3000);
  const auto r = p.novos(3);
  ASSERT_EQ(r.size(), 3u);
  // The surrounding spaces and CRLF were trimmed, and ç went out as UTF-8.
  EXPECT_EQ(r[0]["corpo"], "{\"a\": \"\xC3\xA7\"}");
  EXPECT_EQ(r[0]["cabecalhos"]["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(r[0]["cabecalhos"]["user-agent"], U8(L"INSTALADORTELLURYVO.EXE " + HOSTNAME_U));
  EXPECT_EQ(r[0]["tls"], true);
  EXPECT_EQ(r[1]["corpo"], "");
  // An empty body is still sent with an explicit length of 0 and the JSON content type.
  EXPECT_EQ(r[1]["cabecalhos"]["content-length"], "0");
  EXPECT_EQ(r[1]["cabecalhos"]["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(r[2]["tls"], false);
  EXPECT_EQ(r[2]["metodo"], "POST");
  EXPECT_EQ(r[2]["cabecalhos"]["content-length"], "0");
  // HttpPost sends a bare POST, with neither the program's user-agent nor a content type.
  EXPECT_FALSE(r[2]["cabecalhos"].contains("user-agent"));
  EXPECT_FALSE(r[2]["cabecalhos"].contains("content-type"));
}

// A failing HTTP status is kept in code, while the answer stays empty.
TEST_F(Transporte, StatusDeFalhaGuardaOCodigo) {
  for (int status : {404, 500}) {
    iso_.limpar();
    int code = 0;
    EXPECT_EQ(Json_Post2(Url(MONITOR, std::to_wstring(status)), L"", code), L"");
    EXPECT_EQ(code, status);
    EXPECT_TRUE(no_log("Error on request: [HTTP/1.1 " + std::to_string(status))) << iso_.log();
    code = 0;
    EXPECT_EQ(Json_Post2_Timeout(Url(MONITOR, std::to_wstring(status)), L"", code, 5000, 5000), L"");
    EXPECT_EQ(code, status);
    EXPECT_TRUE(no_log("Erro de POST ResponseCode=" + std::to_string(status) + " em Json_Post2_Timeout"));
    EXPECT_EQ(HttpPost(Url(MONITOR, std::to_wstring(status)).replace(0, 5, L"http"), 3000, 3000), -1)
        << "HttpPost has no TLS layer";
  }
}

TEST_F(Transporte, HttpSimplesPeloJsonPost2) {
  int code = 0;
  // Json_Post2 also takes plain http. A 204 has no body, so the answer is empty while code is 204.
  EXPECT_EQ(Json_Post2(L"http://conectividade.example/generate_204", L"{}", code), L"");
  EXPECT_EQ(code, 204);
  // Spaces around the URL are tolerated by HttpPost.
  EXPECT_EQ(HttpPost(L"  http://conectividade.example/generate_204 ", 3000, 3000), 204);
  EXPECT_EQ(HttpPost(L"http://conectividade.example/nada", 3000, 3000), 404);
  EXPECT_TRUE(no_log("ERRO de POST url[http://conectividade.example/nada] em HttpPost"));
  EXPECT_TRUE(no_log("FINAL result=404 em HttpPost"));
}

// All four calls together must finish in under 3000 ms, so none of them may wait out a timeout.
TEST_F(Transporte, ServidorInalcancavelDaMenosUmDepressa) {
  const ULONGLONG inicio = GetTickCount64();
  int code = 0;
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"", 9), L"{}", code), L"");
  EXPECT_EQ(code, -1);
  code = 0;
  EXPECT_EQ(Json_Post2(L"https://nome-que-nao-existe.example/bin/exec_monitor_6334", L"{}", code), L"");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(HttpPost(L"http://" + SERVIDOR + L":9/generate_204", 3000, 3000), -1);
  // Json_Post2_Tellur_sem_Esperar returns "OK" even when the request failed, and only its log
  // shows -1.
  EXPECT_EQ(Json_Post2_Tellur_sem_Esperar(Url(MONITOR, L"", 9), L"{}"), L"OK");
  EXPECT_LT(Ms_Desde(inicio), 3000u);
  EXPECT_TRUE(no_log("ResponseCode=-1 result[...] em Json_Post2_Tellur_sem_Esperar"));
}

TEST_F(Transporte, RedirecionamentosAteQuinze) {
  int code = 0;
  // Fifteen redirects are still followed through to the final "OK".
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar=15"), L"", code), L"OK");
  EXPECT_EQ(code, 200);
  Pedidos p;
  code = 0;
  // Sixteen redirects make the call fail.
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar=16"), L"", code), L"");
  EXPECT_NE(code, 200);
  // The request and its fifteen redirects, then one request more: once the
  // server has logged that, it has logged a sixteenth redirect followed.
  code = 0;
  EXPECT_EQ(Json_Post2(Url(MONITOR), L"", code), L"OK");
  const auto seguidos = p.novos(17);
  ASSERT_EQ(seguidos.size(), 17u) << "no request beyond the fifteenth redirect";
  // The redirecionar=16 call made sixteen requests, the original plus fifteen followed, and each
  // was answered 307. Index 16 is the trailing monitor call.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(seguidos[i]["resultado"], "307") << seguidos[i].dump();
  EXPECT_EQ(seguidos[16]["modos"], nlohmann::json::array()) << "the last request: " << seguidos[16].dump();
  {  // the body holds the account's key: it never leaves TLS
    // A new Pedidos is created here so its count starts after the redirect tests above.
    Pedidos rebaixado;
    code = 0;
    // A redirect from HTTPS down to HTTP is refused by both POST functions.
    EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar_http"), L"{\"key\": \"x\"}", code), L"");
    EXPECT_NE(code, 200);
    code = 0;
    EXPECT_EQ(Json_Post2_Timeout(Url(MONITOR, L"redirecionar_http"), L"{}", code, 5000, 5000), L"");
    EXPECT_NE(code, 200);
    // One request more: once the server has logged it, it has logged what a
    // followed redirect would have sent before it.
    code = 0;
    EXPECT_EQ(Json_Post2(Url(MONITOR), L"", code), L"OK");
    const auto r = rebaixado.novos(3);
    ASSERT_EQ(r.size(), 3u) << "the two redirected requests and the last one, nothing over HTTP";
    // Both refused calls reached only the TLS server, and each received the 307 pointing to HTTP.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r[i]["tls"], true) << r[i].dump();
      EXPECT_EQ(r[i]["resultado"], "307") << "answered with the redirect to HTTP: " << r[i].dump();
    }
    EXPECT_EQ(r[0]["corpo"], "{\"key\": \"x\"}") << r[0].dump();
    EXPECT_EQ(r[1]["corpo"], "{}") << r[1].dump();
    EXPECT_EQ(r[2]["tls"], true) << r[2].dump();
    EXPECT_EQ(r[2]["modos"], nlohmann::json::array()) << "the last request: " << r[2].dump();
  }
  const std::wstring http = L"http://conectividade.example/modo/redirecionar=2/generate_204";
  code = 0;
  // Over plain HTTP, Json_Post2 follows both redirects and ends at the 204.
  EXPECT_EQ(Json_Post2(http, L"", code), L"");
  EXPECT_EQ(code, 204) << "followed over plain HTTP too";
  EXPECT_EQ(HttpPost(http, 3000, 3000), 307) << "HttpPost follows none";
  EH_TELLURYVO_U = false;  // other programs of the family: redirects stay off
  code = 0;
  // With EH_TELLURYVO_U false, the same URL returns the first 307 unfollowed.
  EXPECT_EQ(Json_Post2_Timeout(http, L"", code, 5000, 5000), L"");
  EXPECT_EQ(code, 307) << iso_.log();
}

TEST_F(Transporte, TentativasAteORespostaTerOEnvelope) {
  struct Caso {
    const wchar_t* modos;
    int tentativas;
    size_t pedidos;
  };
  // Three tries give three requests when the envelope never comes. Zero or negative tries still
  // give exactly one request. An accepted envelope stops after one request.
  const Caso casos[] = {
      {L"nao_envelope", 3, 3}, {L"envelope_espaco", 3, 3}, {L"500", 3, 3},
      {L"nao_envelope", 0, 1}, {L"nao_envelope", -2, 1}, {L"envelope_maiusculo", 3, 1},
  };
  for (const Caso& c : casos) {
    iso_.limpar();
    Pedidos p;
    int code = 0;
    // An event with a wrong key: the server still answers with its envelope.
    const std::wstring r = Json_Post2_Tellur(Url(L"/bin/exec_evento_v2", c.modos),
                                             L"{\"id_webservices\": \"x\", \"dados\": { } }", code, c.tentativas);
    EXPECT_EQ(p.novos(c.pedidos).size(), c.pedidos) << U8(c.modos);
    // Only a one-request case with a positive number of tries counts as accepted. For example,
    // {nao_envelope, 0, 1} has one request but 0 tries, so the "não Tellur" line is expected.
    const bool passou = c.pedidos == 1 && c.tentativas > 0;
    EXPECT_EQ(no_log("Resposta n\xC3\xA3o Tellur em Json_Post2_Tellur"), !passou) << U8(c.modos);
    EXPECT_TRUE(no_log("FINAL Json_Post2_Tellur"));
    // The last answer, HTML, is still returned with code 200. The log shows it uppercased and cut.
    if (std::wstring(c.modos) == L"nao_envelope") {
      EXPECT_EQ(code, 200);
      EXPECT_EQ(r.substr(0, 6), L"<html>") << "the last answer comes back all the same";
      EXPECT_TRUE(no_log("result[<HTML>MANUTEN\xC3\x87\xC3\x83O</...] em Json_Post2_Tellur")) << iso_.log();
    }
  }
}

TEST_F(Transporte, TimeoutDoChamadorSemEsperarMais) {
  ULONGLONG inicio = GetTickCount64();
  int code = 0;
  // The server never answers. With 1500 ms for each timeout, the call must give up in under 4500
  // ms.
  EXPECT_EQ(Json_Post2_Timeout(Url(MONITOR, L"mudo"), L"", code, 1500, 1500), L"");
  EXPECT_EQ(code, -1);
  EXPECT_LT(Ms_Desde(inicio), 4500u);
  EXPECT_TRUE(no_log("tempo esgotado")) << iso_.log();
  inicio = GetTickCount64();
  // A prompt 204 must return before the 1000 ms timeout.
  EXPECT_EQ(HttpPost(L"http://conectividade.example/generate_204", 1000, 1000), 204);
  EXPECT_LT(Ms_Desde(inicio), 1000u);
}

TEST_F(Transporte, EventoCustaNoMaximoSeusTimeouts) {
  const ULONGLONG inicio = GetTickCount64();
  // The event call against a silent server still returns "OK", and it must take between 4500 and
  // 11000 ms.
  EXPECT_EQ(Json_Post2_Tellur_sem_Esperar(Url(L"/bin/exec_evento_v2", L"mudo"), L"{}"), L"OK");
  const ULONGLONG ms = Ms_Desde(inicio);
  EXPECT_GE(ms, 4500u);
  EXPECT_LT(ms, 11000u);
}

TEST_F(Transporte, SondaDaRaizDoServidor) {
  Pedidos p;
  // The probe logs the host lowercased and sends a single GET to "/" with the program's
  // user-agent.
  EXPECT_TRUE(Validar_Certificado_HTTPS(L"INSTALACAO.TelluryVo.example"));
  const auto r = p.novos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["metodo"], "GET");
  EXPECT_EQ(r[0]["caminho"], "/");
  EXPECT_EQ(r[0]["cabecalhos"]["user-agent"], U8(L"INSTALADORTELLURYVO.EXE " + HOSTNAME_U));
  for (const char* linha : {"servidor[instalacao.telluryvo.example] Validar_Certificado_HTTPS",
                            "Mode = sslmClient em Validar_Certificado_HTTPS",
                            "Antes do GET url[https://instalacao.telluryvo.example] em Validar_Certificado_HTTPS",
                            "resp[<html><body>servidor de instal...] em Validar_Certificado_HTTPS",
                            "ResponseCode=200 em Validar_Certificado_HTTPS", "FINAL Validar_Certificado_HTTPS"})
    EXPECT_TRUE(no_log(linha)) << linha << "\n" << iso_.log();
  iso_.limpar();
  // An unknown name gives false, with a WinHTTP GET error and -1 in the log.
  EXPECT_FALSE(Validar_Certificado_HTTPS(L"nome-que-nao-existe.example"));
  EXPECT_TRUE(no_log("ERRO de GET WinHTTP"));
  EXPECT_TRUE(no_log("ResponseCode=-1 em Validar_Certificado_HTTPS"));
}

// Leaves that the system's check lets through: the body, which carries the
// password and the access key, must not reach such a server.
TEST_F(Transporte, FolhaFracaRecusadaAntesDoCorpo) {
  // Each port serves a leaf the system accepts. The client refuses it, and the expected log line
  // ends with the rule text.
  const std::pair<int, std::string> casos[] = {
      {PORTA_ASSINATURA_SHA1, "assinatura fraca: SHA-1 com RSA (1.2.840.113549.1.1.5)"},
      {PORTA_RSA_1024, "chave RSA de 1024 bits, menos que 2048"},
      {PORTA_SEM_SAN, "certificado sem nome alternativo (subjectAltName): o host " + U8(SERVIDOR) +
                          " n\xC3\xA3o est\xC3\xA1 nele"},
      {PORTA_FOLHA_CA, "certificado de autoridade certificadora (basicConstraints CA:TRUE) como certificado do "
                       "servidor"},
      {PORTA_FOLHA_CA_ANTIGA, "certificado de autoridade certificadora (basicConstraints 2.5.29.10, tipo de sujeito "
                              "CA) como certificado do servidor"},
  };
  const std::wstring corpo = L"{\"senha\": \"segredo-que-nao-sai\", \"key\": \"chave-que-nao-sai\"}";
  // The log is cleared and a new Pedidos is built per case, so the requests and lines checked come
  // from this port only.
  for (auto [porta, regra] : casos) {
    iso_.limpar();
    Pedidos p;
    int code = 0;
    EXPECT_EQ(Json_Post2(Url(L"/bin/exec_solicita_instalacao_v2", L"", porta), corpo, code), L"") << regra;
    EXPECT_EQ(code, -1) << regra;
    EXPECT_TRUE(no_log("Error on request: [WinHTTP 12175 (certificado do servidor recusado): " + regra +
                       "] em Json_Post2"))
        << iso_.log();
    code = 0;
    EXPECT_EQ(Json_Post2_Timeout(Url(L"/bin/exec_evento_v2", L"", porta), corpo, code, 5000, 5000), L"") << regra;
    EXPECT_EQ(code, -1) << regra;
    EXPECT_TRUE(no_log("Erro de POST ResponseCode=-1 em Json_Post2_Timeout")) << regra;
    // The probe takes host:port and must refuse the same leaf, logging the same rule.
    EXPECT_FALSE(Validar_Certificado_HTTPS(SERVIDOR + L":" + std::to_wstring(porta))) << regra;
    EXPECT_TRUE(no_log("ERRO de GET WinHTTP 12175 (certificado do servidor recusado): " + regra +
                       " em Validar_Certificado_HTTPS"))
        << iso_.log();
    EXPECT_TRUE(no_log("ResponseCode=-1 em Validar_Certificado_HTTPS"));
    EXPECT_TRUE(no_log("FINAL Validar_Certificado_HTTPS"));
    // The headers went out (they carry no secret); the body never did.
    for (const auto& r : p.novos(3)) EXPECT_EQ(r.value("corpo", ""), "") << regra << ": " << r.dump();
  }
}

// An EC P-256 leaf passes both the POST and the probe.
TEST_F(Transporte, FolhaEcEGrandeCorpoPassam) {
  Pedidos p;
  int code = 0;
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"", PORTA_EC_P256), L"{\"a\": 1}", code), L"OK");
  EXPECT_EQ(code, 200);
  EXPECT_TRUE(Validar_Certificado_HTTPS(SERVIDOR + L":" + std::to_wstring(PORTA_EC_P256)));
  // A body larger than one write goes out whole after the check.
  const std::wstring grande = L"{\"dados\": \"" + std::wstring(700000, L'x') + L"\"}";
  EXPECT_EQ(Json_Post2(Url(MONITOR), grande, code), L"OK");
  EXPECT_EQ(code, 200);
  // r[1] is the probe's GET, so the large body is r[2].
  const auto r = p.novos(3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]["corpo"], "{\"a\": 1}");
  EXPECT_EQ(r[0]["porta"], PORTA_EC_P256);
  // All characters are ASCII, so the UTF-8 byte count equals the wide length: 11 + 700000 + 2 =
  // 700013.
  EXPECT_EQ(r[2]["corpo"].get<std::string>().size(), grande.size());
  EXPECT_EQ(r[2]["cabecalhos"]["content-length"], std::to_string(grande.size()));
}

TEST_F(Transporte, CorpoSegueORedirecionamento) {
  Pedidos p;
  int code = 0;
  // One redirect is followed with the same body.
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar=1"), L"{\"a\": 1}", code), L"OK");
  EXPECT_EQ(code, 200);
  const auto r = p.novos(2);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& x : r) EXPECT_EQ(x["corpo"], "{\"a\": 1}") << x.dump();
  // A 303 sends the client elsewhere with a GET, and the body stays behind.
  Pedidos outro;
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar_303"), L"{\"a\": 1}", code), L"OK");
  EXPECT_EQ(code, 200);
  const auto v = outro.novos(2);
  ASSERT_EQ(v.size(), 2u);
  // After the 303 the client switches to GET on the monitor path and sends no body.
  EXPECT_EQ(v[1]["metodo"], "GET");
  EXPECT_EQ(v[1]["corpo"], "");
  EXPECT_EQ(v[1]["caminho"], U8(MONITOR));
}

// The 443 server redirects to the port with a 1024-bit RSA leaf, which must be refused.
TEST_F(Transporte, RedirecionamentoParaFolhaFracaNaoLevaOCorpo) {
  Pedidos p;
  int code = 0;
  const std::wstring url = Url(MONITOR, L"redirecionar_porta=" + std::to_wstring(PORTA_RSA_1024));
  EXPECT_EQ(Json_Post2(url, L"{\"senha\": \"segredo-que-nao-sai\"}", code), L"");
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(no_log("(certificado do servidor recusado): chave RSA de 1024 bits")) << iso_.log();
  const auto r = p.novos(2);
  ASSERT_GE(r.size(), 1u);
  EXPECT_EQ(r[0]["porta"], 443);
  // Only the first request, to 443, carried the secret. Any request that followed to the weak port
  // has no body.
  EXPECT_EQ(r[0]["corpo"], "{\"senha\": \"segredo-que-nao-sai\"}");
  for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i].value("corpo", ""), "") << r[i].dump();
  code = 0;
  // A redirect to a port with a sound certificate is followed to "OK".
  EXPECT_EQ(Json_Post2(Url(MONITOR, L"redirecionar_porta=" + std::to_wstring(PORTA_EC_P256)), L"{}", code), L"OK");
  EXPECT_EQ(code, 200) << "a sound server on the way is followed";
}
