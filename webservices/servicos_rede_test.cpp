// Events, install request and download against the local server, with the
// real encryption library and a product key of this test process.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "foundation/arquivos.h"
#include "foundation/chave_tellur.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/falha.h"
#include "foundation/identidade.h"
#include "foundation/teste_chave.h"
#include "webservices/download.h"
#include "webservices/eventos.h"
#include "webservices/instalacao.h"
#include "webservices/tabela_exec.h"
#include "webservices/teste_download.h"
#include "webservices/testes/rede.h"

using namespace rede;

namespace {
// The product key travels in every request header; the install tests check that it never appears
// in the log.
const std::wstring KEY = configuracao::KEY_TELLUR_YVO_V2_U;

// Each test connects to the local server and then clears the isolated log, so no_log searches only
// the lines the test itself produced.
class Servicos : public ChaveIsolada {
protected:
  void SetUp() override {
    ChaveIsolada::SetUp();
    ASSERT_TRUE(Conecta_no_TELLURYVO_u1(SERVIDOR));
    iso_.limpar();
  }
  bool no_log(const std::string& t) const { return iso_.log().find(t) != std::string::npos; }
  // The row of `exec` pointed at the server with failure switches.
  static void Modos(const std::wstring& exec, const std::wstring& modos, int porta = 443) {
    // Only the first row whose URL contains "/EXEC" (compared in upper case) is rewritten. It
    // points at the local server's path with the given failure switches and port. When no row
    // matches, the table stays as it was, without any error.
    for (Linha_Exec& l : Tabela_Exec)
      if (Contem(AnsiUpperCase(l.url), L"/" + AnsiUpperCase(exec))) {
        l.url = Url(L"/bin/" + AnsiLowerCase(exec), modos, porta);
        return;
      }
  }
  // Builds the exact start of a request body up to the ", " after the key, in the program's own
  // spacing ("name": "value"); each test appends its own members and the closing "} }".
  std::wstring Cabeca(const std::wstring& id) const {
    return L"{\"id_webservices\": \"" + id +
           L"\", \"dados\": { \"nome_client\": \"INSTALADORTELLURYVO.EXE\", \"versao_client\": "
           L"\"20261216083000\", \"user\": \"tellur_yvo_v2\", \"key\": \"" + KEY + L"\", ";
  }
  Globais globais_;
};

class Eventos : public Servicos {};
class Instalacao : public Servicos {
protected:
  struct Saida {
    bool resultado;
    std::wstring operacao, token;
    DataHora pedido, jornada;
    bool flag;
  };
  // flag is preset to true so the refusal cases can show whether the call cleared it. The server
  // name carries a leading blank, and the success cases show the call still works with it.
  static Saida Pedir(const std::wstring& usuario, const std::wstring& senha, std::wstring operacao = L"") {
    Saida s{};
    s.flag = true;
    s.resultado = TELLURYVO_Solicita_Instalacao_U(L" " + SERVIDOR, usuario, senha, operacao, s.pedido, s.jornada,
                                                  s.token, s.flag);
    // operacao is in and out: a success replaces it with the server's (operacao01), while every
    // failure case expects the value passed in.
    s.operacao = operacao;
    return s;
  }
};
class Download : public Servicos {
protected:
  void SetUp() override {
    Servicos::SetUp();
    // The package goes into the isolated folder, and TearDown deletes it so one test's file cannot
    // satisfy the next.
    local_ = iso_.pasta() + L"telluryvo.zip";
  }
  void TearDown() override {
    DeleteFileW(local_.c_str());
    Servicos::TearDown();
  }
  // One download the server's `modos` make fail, and the line that tells it.
  void Recusar(const wchar_t* modos, const char* linha) {
    Modos(L"exec_Download_arquivo_v2", modos);
    iso_.limpar();
    EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_)) << U8(modos);
    EXPECT_TRUE(no_log(linha)) << linha << "\n" << iso_.log();
  }
  std::wstring local_;
};

// Reproduces the password exactly as the request carries it, encrypted and then Base64-encoded, so
// a test can compare the whole body.
std::wstring Senha_Cifrada(const std::wstring& senha) {
  return String_to_Base64_uD_AES(Criptografar_String_Tellur_uD_AES(senha));
}
// Only CR and LF need escaping here: Base64 has no quotes or backslashes, but the encoding breaks
// lines with "\r\n" once the cipher reaches 48 bytes.
std::wstring Escapado(const std::wstring& t) {
  std::wstring r;
  for (wchar_t c : t) {
    if (c == L'\r') r += L"\\r";
    else if (c == L'\n') r += L"\\n";
    else r += c;
  }
  return r;
}
}  // namespace

// ------------------------------------------------------------------ events

TEST_F(Eventos, TextoExatoQueOServidorRecebe) {
  // The stored operation has capitals, and the body carries it in lower case.
  GravarChaveTELLUR(L"TELLURYVO_Operacao_U", L"Operacao01", false);
  GravarChaveTELLUR(L"TELLURYVO_Logado_U", L"TRUE", false);
  Pedidos p;
  // The blanks at both ends are trimmed. In the body the backslash and the quotes are escaped, and
  // the accented letters travel as UTF-8, while the log line shows the text unescaped.
  Enviar_Evento(L"  In\u00EDcio \\ \"instala\u00E7\u00E3o\"  ", true);
  const auto r = p.novos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["caminho"], "/bin/exec_evento_v2");
  EXPECT_EQ(r[0]["resultado"], "evento");
  const std::wstring esperado = Cabeca(L"wyvo_gerenciamento_v2") +
      L"\"usuario\": \"\", \"operacao\": \"operacao01\", \"id_micro\": \"" + TELLURYVO_ID_MICRO_U() +
      L"\", \"hostname_micro\": \"" + HOSTNAME_U +
      L"\", \"ip_micro\": \"127.0.0.1\", \"executavel_micro\": \"INSTALADORTELLURYVO.EXE\", "
      L"\"evento_micro\": \"In\u00EDcio \\\\ \\\"instala\u00E7\u00E3o\\\"\" } }";
  EXPECT_EQ(r[0]["corpo"], U8(esperado));
  EXPECT_TRUE(no_log("OK KoLogin_Enviar_Evento_U [In\xC3\xAD" "cio \\ \"instala\xC3\xA7\xC3\xA3o\"] em Enviar_Evento"));
  EXPECT_TRUE(no_log("FINAL result[TRUE] TELLURYVO_Enviar_Evento_U"));
  // The transport line logs only a prefix of the answer followed by "...".
  EXPECT_TRUE(no_log("ResponseCode=200 result[{\"id_webservices\":\"wyvo_gerenc...] em Json_Post2_Tellur_sem_Esperar"));
}

TEST_F(Eventos, OperacaoCurtaNaoVai) {
  const std::pair<const wchar_t*, const char*> casos[] = {
      {L"?", ""}, {L"abc", ""}, {L"abcd", "abcd"}};
  for (auto [guardada, enviada] : casos) {
    GravarChaveTELLUR(L"TELLURYVO_Operacao_U", guardada, false);
    Pedidos p;
    Enviar_Evento(L"x", true);
    const auto r = p.novos();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(r[0]["corpo"].get<std::string>())["dados"]["operacao"], enviada) << enviada;
  }
}

TEST_F(Eventos, SemEnviarSemEndpointESemServidor) {
  Pedidos p;
  // With sending off, nothing at all is logged.
  Enviar_Evento(L"nada", false);
  EXPECT_EQ(iso_.log(), "");
  EH_KO_U = true;
  // The KoLogin server's table has no exec_evento_v2, so the event is not sent. The service logs
  // that it is unavailable, and only the table's own request reaches the server.
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_KOLOGIN_U));
  iso_.limpar();
  Enviar_Evento(L"cliente", true);
  EXPECT_TRUE(no_log("exec_evento_v2 n\xC3\xA3o dispon\xC3\xADvel em TELLURYVO_Enviar_Evento_U"));
  EXPECT_TRUE(no_log("NOK KoLogin_Enviar_Evento_U [cliente] em Enviar_Evento"));
  EXPECT_TRUE(no_log("FINAL result[FALSE] TELLURYVO_Enviar_Evento_U"));
  EXPECT_EQ(p.novos(0).size(), 1u) << "only the probe of the table reached the server";

  EH_KO_U = false;
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(SERVIDOR));
  // Port 9 has no listener. The send does not wait for an answer, so it returns within 3 s. The
  // event line still reads OK while the transport line shows ResponseCode=-1.
  Modos(L"exec_evento_v2", L"", 9);
  iso_.limpar();
  const ULONGLONG inicio = GetTickCount64();
  Enviar_Evento(L"sem rede", true);
  EXPECT_LT(GetTickCount64() - inicio, 3000u);
  EXPECT_TRUE(no_log("OK KoLogin_Enviar_Evento_U [sem rede] em Enviar_Evento"));
  EXPECT_TRUE(no_log("ResponseCode=-1 result[...] em Json_Post2_Tellur_sem_Esperar"));
}

// --------------------------------------------------------- install request

TEST_F(Instalacao, AceitaComTextoExatoENadaSecretoNoLog) {
  Pedidos p;
  // " ana " is sent trimmed as "ana". An empty operation comes back as the server's operacao01
  // with a 32-character token.
  const Saida s = Pedir(L" ana ", L"segredo");
  EXPECT_TRUE(s.resultado);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.operacao, L"operacao01");
  EXPECT_EQ(s.token.size(), 32u);
  const double agora = Agora().valor;
  // DataHora counts in days, so 1/24/60 is one minute: the request time is expected within a
  // minute of now, and the end of the working day at 18:00 later than now.
  EXPECT_NEAR(s.pedido.valor, agora, 1.0 / 24 / 60);
  const PartesDataHora fim = DecodeDataHora(s.jornada);
  EXPECT_EQ(fim.hora, 18);
  EXPECT_EQ(fim.minuto, 0);
  EXPECT_GT(s.jornada.valor, agora);
  const auto r = p.novos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["resultado"], "instalacao OK senha=decifrada");
  const std::wstring esperado = Cabeca(L"wyvo_login_v2") + L"\"operacao\": \"\", \"usuario\": \"ana\", \"senha\": \"" +
                                Escapado(Senha_Cifrada(L"segredo")) + L"\" } }";
  EXPECT_EQ(r[0]["corpo"], U8(esperado));
  const std::string log = iso_.log();
  // The key, the cipher and the token must be absent from the log; the logged body and answer show
  // those members blanked, as the two lines below expect.
  EXPECT_EQ(log.find(U8(KEY)), std::string::npos);
  EXPECT_EQ(log.find(U8(Trim(Senha_Cifrada(L"segredo")))), std::string::npos);
  EXPECT_EQ(log.find(U8(s.token)), std::string::npos);
  EXPECT_TRUE(no_log("\"key\": \"\", \"operacao\": \"\", \"usuario\": \"ana\", \"senha\": \"\" } } ] em "
                     "TELLURYVO_Solicita_Instalacao_U"));
  EXPECT_TRUE(no_log("\"token\":\"\"}}] em TELLURYVO_Solicita_Instalacao_U"));
  EXPECT_TRUE(no_log("status_solicitacao[OK] em TELLURYVO_Solicita_Instalacao_U"));
  EXPECT_TRUE(no_log("FINAL result[TRUE] TELLURYVO_Solicita_Instalacao_U"));
}

TEST_F(Instalacao, NomesESenhasComBarraAspasELinhas) {
  struct Caso {
    const wchar_t* usuario;
    const wchar_t* senha;
    const wchar_t* no_texto;  // how the name travels
  };
  const Caso casos[] = {
      {L"barra\\invertida", L"s\\enha", L"\"usuario\": \"barra\\\\invertida\""},
      {L"aspas\"no nome", L"p\"q", L"\"usuario\": \"aspas\\\"no nome\""},
      {L"senha.longa", L"uma senha de quarenta e oito ou mais bytes: 0123456789", L"\"usuario\": \"senha.longa\""},
  };
  for (const Caso& c : casos) {
    Pedidos p;
    const Saida s = Pedir(c.usuario, c.senha);
    EXPECT_TRUE(s.resultado) << U8(c.usuario);
    const auto r = p.novos();
    ASSERT_EQ(r.size(), 1u);
    const std::string corpo = r[0]["corpo"];
    EXPECT_NE(corpo.find(U8(c.no_texto)), std::string::npos) << corpo;
    EXPECT_EQ(r[0]["resultado"], "instalacao OK senha=decifrada") << U8(c.usuario);
    EXPECT_EQ(nlohmann::json::parse(corpo)["dados"]["usuario"], U8(c.usuario));
  }
  const std::wstring longa = Senha_Cifrada(L"uma senha de quarenta e oito ou mais bytes: 0123456789");
  // 76 is the Base64 line width, so the break comes right after the first full line.
  EXPECT_EQ(longa.find(L"\r\n"), 76u) << "the cipher of 48 bytes or more breaks its Base64 line";
}

TEST_F(Instalacao, RecusasEFalhas) {
  struct Caso {
    const wchar_t* usuario;
    const wchar_t* senha;
    const wchar_t* modos;
    bool flag;
    size_t pedidos;
    const char* linha;
  };
  // A wrong password and an unknown user leave flag true, while the other failures clear it.
  // Answers that are no envelope, HTTP errors and empty answers reach the server three times,
  // while refusals that carry a status stop at one.
  const Caso casos[] = {
      {L"ana", L"errada", L"", true, 1, "status_solicitacao[ERRO usuario ou senha invalidos (-072)]"},
      {L"ninguem", L"x", L"", true, 1, "status_solicitacao[ERRO usuario ou senha invalidos (-072)]"},
      {L"sem.operacao", L"segredo", L"", false, 1, "status_solicitacao[ERRO usuario sem operacao (-073)]"},
      {L"ana", L"segredo", L"recusar", true, 1, "FINAL result[FALSE]"},
      {L"ana", L"segredo", L"recusar_073", false, 1, "FINAL result[FALSE]"},
      {L"ana", L"segredo", L"nao_envelope", false, 3, "FINAL result[FALSE]"},
      {L"ana", L"segredo", L"500", false, 3, "ResponseCode=500 em TELLURYVO_Solicita_Instalacao_U"},
      {L"ana", L"segredo", L"404", false, 3, "ResponseCode=404 em TELLURYVO_Solicita_Instalacao_U"},
      {L"ana", L"segredo", L"vazio", false, 3, "FINAL result[FALSE]"},
  };
  for (const Caso& c : casos) {
    Modos(L"exec_solicita_instalacao_v2", c.modos);
    iso_.limpar();
    Pedidos p;
    const Saida s = Pedir(c.usuario, c.senha, L"anterior");
    EXPECT_FALSE(s.resultado) << U8(c.modos);
    EXPECT_EQ(s.flag, c.flag) << U8(c.usuario) << " " << U8(c.modos);
    EXPECT_EQ(s.operacao, L"anterior");
    EXPECT_EQ(s.token, L"");
    // Even on failure the two times come back 0.5 day, twelve hours, apart.
    EXPECT_NEAR(s.jornada.valor - s.pedido.valor, 0.5, 1e-6);
    EXPECT_EQ(p.novos(c.pedidos).size(), c.pedidos) << U8(c.modos);
    EXPECT_TRUE(no_log(c.linha)) << c.linha << "\n" << iso_.log();
  }
}

TEST_F(Instalacao, OperacaoDeUmCaractereSemEndpointESemServidor) {
  Pedidos p;
  // A one-character operation, " x " once trimmed, is sent as empty.
  Saida s = Pedir(L"ana", L"segredo", L" x ");
  const auto r = p.novos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(r[0]["corpo"].get<std::string>())["dados"]["operacao"], "");

  Modos(L"exec_solicita_instalacao_v2", L"", 9);
  const ULONGLONG inicio = GetTickCount64();
  // With no listener on port 9 the call fails within 5 s and leaves the operation it was given,
  // "op", unchanged.
  s = Pedir(L"ana", L"segredo", L"op");
  EXPECT_LT(GetTickCount64() - inicio, 5000u);
  EXPECT_FALSE(s.resultado);
  EXPECT_FALSE(s.flag);
  EXPECT_EQ(s.operacao, L"op");
  EXPECT_TRUE(no_log("ResponseCode=-1 em TELLURYVO_Solicita_Instalacao_U"));

  EH_KO_U = true;
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_KOLOGIN_U));
  iso_.limpar();
  s = Pedir(L"ana", L"segredo");
  EXPECT_FALSE(s.resultado);
  EXPECT_FALSE(s.flag);
  EXPECT_TRUE(no_log("exec_solicita_instalacao_v2 n\xC3\xA3o dispon\xC3\xADvel em TELLURYVO_Solicita_Instalacao_U"));
}

TEST_F(Instalacao, SenhaEChaveNaoVaoAServidorComFolhaFraca) {
  // Each port serves a leaf certificate with one property the client rejects, and the log must
  // name that rule.
  const std::pair<int, const char*> casos[] = {
      {PORTA_ASSINATURA_SHA1, "assinatura fraca: SHA-1"},
      {PORTA_RSA_1024, "chave RSA de 1024 bits"},
      {PORTA_SEM_SAN, "certificado sem nome alternativo (subjectAltName)"},
      {PORTA_FOLHA_CA, "certificado de autoridade certificadora (basicConstraints CA:TRUE)"},
      {PORTA_FOLHA_CA_ANTIGA, "certificado de autoridade certificadora (basicConstraints 2.5.29.10, tipo de sujeito CA)"},
  };
  const std::string senha = U8(Escapado(Senha_Cifrada(L"segredo")));
  for (auto [porta, regra] : casos) {
    iso_.limpar();
    Modos(L"exec_solicita_instalacao_v2", L"", porta);
    Pedidos p;
    const Saida s = Pedir(L"ana", L"segredo");
    EXPECT_FALSE(s.resultado) << regra;
    EXPECT_FALSE(s.flag) << regra;
    EXPECT_TRUE(no_log("ResponseCode=-1 em TELLURYVO_Solicita_Instalacao_U")) << regra;
    EXPECT_TRUE(no_log(std::string("(certificado do servidor recusado): ") + regra)) << iso_.log();
    const auto r = p.novos(TENTATIVAS_INSTALACAO);
    for (const auto& x : r) {
      // The server may record a connection that carried no body, and value gives "" when "corpo"
      // is absent. Every recorded entry must be empty, so neither the password cipher nor the key
      // left the client.
      const std::string corpo = x.value("corpo", "");
      EXPECT_EQ(corpo, "") << regra << ": " << x.dump();
      EXPECT_EQ(corpo.find(senha), std::string::npos) << regra;
      EXPECT_EQ(corpo.find(U8(KEY)), std::string::npos) << regra;
    }
  }
  Modos(L"exec_solicita_instalacao_v2", L"", PORTA_EC_P256);
  // The same request over an EC P-256 leaf succeeds, so the refusals above come from the leaf's
  // properties and not from the request.
  EXPECT_TRUE(Pedir(L"ana", L"segredo").resultado) << "an EC leaf is accepted\n" << iso_.log();
}

// ---------------------------------------------------------------- download

TEST_F(Download, PacoteAceitoComTextoExato) {
  Pedidos p;
  // The remote path is given in mixed case and the body carries it in lower case.
  ASSERT_TRUE(Download_arquivo_u(SERVIDOR, L"/OPERACAO01/TellurYvo.zip", local_)) << iso_.log();
  const auto r = p.novos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["corpo"], U8(Cabeca(L"wyvo_transfere_dados_v2") + L"\"id_micro\": \"" + TELLURYVO_ID_MICRO_U() +
                              L"\", \"arquivo\": \"/operacao01/telluryvo.zip\" } }"));
  EXPECT_GT(FileSizeEQO(local_), 100);
  HANDLE h = CreateFileW(local_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char assinatura[4] = {};
  DWORD lidos = 0;
  ReadFile(h, assinatura, 4, &lidos, nullptr);
  CloseHandle(h);
  // "PK\x03\x04" is the ZIP local-file signature, so the decoded bytes form a real archive.
  EXPECT_EQ(std::string(assinatura, 4), std::string("PK\x03\x04", 4));
  for (const char* linha : {"fnRemoto[/operacao01/telluryvo.zip] em Download_arquivo_u",
                            "Length(resp)=", "resp[{\"id_webservices\":\"wyvo_transfere_dados_v2\",\"dados...] em Download_arquivo_u",
                            "status_solicitacao[OK] em Download_arquivo_u", "tamanho=",
                            "FINAL result[TRUE] Download_arquivo_u"})
    EXPECT_TRUE(no_log(linha)) << linha << "\n" << iso_.log();

  // Here the server escapes "/" in the Base64 as "\/", which has to be resolved before decoding.
  Modos(L"exec_Download_arquivo_v2", L"barras_escapadas");
  EXPECT_TRUE(Download_arquivo_u(SERVIDOR, L"/operacao01/srvtelluryvo.zip", local_)) << "\\/ in the Base64";
}

// The ways a download is refused, each with the line that tells it.
const std::pair<const wchar_t*, const char*> FALHAS_DE_DOWNLOAD[] = {
    {L"tamanho_errado", "Tamanho errado em Download_arquivo_u"},
    {L"checksum_errado", "Checksum errado em Download_arquivo_u"},
    {L"base64_truncado", "Tamanho errado em Download_arquivo_u"},
    {L"status_nok", "status_solicitacao[ERRO arquivo nao encontrado (-081)] em Download_arquivo_u"},
    {L"404", "ResponseCode=404 em Download_arquivo_u"},
    {L"resposta_truncada", "Length(resp)=0 em Download_arquivo_u"},
    {L"vazio", "Length(resp)=0 em Download_arquivo_u"},
    {L"nao_envelope", "Length(resp)=23 em Download_arquivo_u"},
    // cut inside the Base64 where the transport cannot tell: the answer is no JSON
    {L"corte_no_base64", "status_solicitacao[] em Download_arquivo_u"},
    {L"arquivo_primeiro,corte_no_base64", "status_solicitacao[] em Download_arquivo_u"},
    // decoded before its status said no
    {L"arquivo_primeiro,status_recusado", "status_solicitacao[ERRO pacote bloqueado (-082)] em Download_arquivo_u"},
};

TEST_F(Download, CadaFalhaComSuaLinha) {
  for (auto [modos, linha] : FALHAS_DE_DOWNLOAD) {
    Recusar(modos, linha);
    EXPECT_TRUE(no_log("FINAL result[FALSE] Download_arquivo_u"));
  }
}

TEST_F(Download, ArquivoLocalPresoEOperacaoDesconhecida) {
  // The file is held open with no sharing, so the download fails. It logs the local name in lower
  // case, and the file keeps the zero size CREATE_ALWAYS gave it.
  HANDLE preso = CreateFileW(local_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(preso, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_));
  CloseHandle(preso);
  EXPECT_TRUE(no_log("J\xC3\xA0 existe fnLocal[" + U8(AnsiLowerCase(local_)) + "] em Download_arquivo_u"));
  EXPECT_EQ(FileSizeEQO(local_), 0) << "nothing was decoded into it";

  iso_.limpar();
  // An operation the server does not know is refused with -081.
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/outra/telluryvo.zip", local_));
  EXPECT_TRUE(no_log("status_solicitacao[ERRO arquivo nao encontrado (-081)]"));

  EH_KO_U = true;
  ASSERT_TRUE(Conecta_no_TELLURYVO_u1(configuracao::SERVIDOR_KOLOGIN_U));
  iso_.limpar();
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_));
  EXPECT_TRUE(no_log("exec_Download_arquivo_v2 n\xC3\xA3o dispon\xC3\xADvel em Download_arquivo_u"));
}

TEST_F(Download, ArquivoAntesDosOutrosMembros) {
  // The package member comes before the status, and the download is still accepted; after success
  // no ".parcial" file is left.
  Modos(L"exec_Download_arquivo_v2", L"arquivo_primeiro");
  ASSERT_TRUE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_)) << iso_.log();
  EXPECT_TRUE(no_log("resp[{\"id_webservices\":\"wyvo_transfere_dados_v2\",\"dados...] em Download_arquivo_u"));
  EXPECT_TRUE(no_log("status_solicitacao[OK] em Download_arquivo_u"));
  EXPECT_GT(FileSizeEQO(local_), 100);
  EXPECT_FALSE(Existe_Arquivo(local_ + L".parcial"));
}

// Whatever refuses a download, nothing of it is left where a later step
// could take it: neither under the local name nor as the partial file.
TEST_F(Download, RecusadoNaoDeixaNadaParaTras) {
  for (auto [modos, linha] : FALHAS_DE_DOWNLOAD) {
    Recusar(modos, linha);
    EXPECT_FALSE(Existe_Arquivo(local_)) << U8(modos);
    EXPECT_FALSE(Existe_Arquivo(local_ + L".parcial")) << U8(modos);
    // The cut cases must also log the JSON read error, since the truncated answer cannot be
    // parsed.
    if (Contem(modos, L"corte")) {
      EXPECT_TRUE(no_log("Erro em Conteudo_Json_String2")) << "no valid JSON";
    }
  }
}

// A file already under the local name goes only once the status is OK.
TEST_F(Download, ArquivoAntigoSoSaiComStatusOk) {
  // Leaves a six-byte file under the local name.
  auto Antigo = [this] {
    HANDLE h = CreateFileW(local_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD escritos = 0;
    WriteFile(h, "antigo", 6, &escritos, nullptr);
    CloseHandle(h);
  };
  Antigo();
  Modos(L"exec_Download_arquivo_v2", L"arquivo_primeiro,status_recusado");
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_));
  EXPECT_EQ(FileSizeEQO(local_), 6);
  // Here the status is OK, so the old file is removed; the package then fails its checksum, and no
  // file is left at all.
  Modos(L"exec_Download_arquivo_v2", L"checksum_errado");
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_));
  EXPECT_FALSE(Existe_Arquivo(local_));
  Antigo();
  Modos(L"exec_Download_arquivo_v2", L"");
  EXPECT_TRUE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_)) << iso_.log();
  EXPECT_GT(FileSizeEQO(local_), 100);
}

// The hash failing on the writer's thread is the MD5 step's failure: it comes
// after the size check, in the operation's own error line, and nothing of
// the package is accepted.
TEST_F(Download, FalhaDoMd5NaLinhaDeErroDaOperacao) {
  // The hook makes the step before MD5 throw, and the destructor clears it so the tests that
  // follow run without it.
  struct Gancho {
    Gancho() {
      download_teste::antes_do_md5 = [] { throw Falha(L"MD5 de teste recusado"); };
    }
    ~Gancho() { download_teste::antes_do_md5 = nullptr; }
  } gancho;
  const char* const MD5 = "**ERRO** Erro em Download_arquivo_u E.Message[MD5 de teste recusado]";
  struct Caso {
    const wchar_t* modos;
    const char* linha;
    bool md5;  // the MD5 step is reached
  };
  const Caso casos[] = {
      {L"", MD5, true},
      {L"arquivo_primeiro", MD5, true},
      {L"tamanho_errado", "Tamanho errado em Download_arquivo_u", false},
  };
  for (const Caso& c : casos) {
    Recusar(c.modos, c.linha);
    EXPECT_EQ(no_log("Erro em Download_arquivo_u"), c.md5) << U8(c.modos);
    // The hook's failure must not be reported as a failed Base64 decode.
    EXPECT_FALSE(no_log("NOT Base64_to_File")) << U8(c.modos);
    EXPECT_TRUE(no_log("FINAL result[FALSE] Download_arquivo_u")) << U8(c.modos);
    EXPECT_FALSE(Existe_Arquivo(local_)) << U8(c.modos);
    EXPECT_FALSE(Existe_Arquivo(local_ + L".parcial")) << U8(c.modos);
  }
}

TEST_F(Download, RespostaTruncadaContaOQueChegou) {
  Modos(L"exec_Download_arquivo_v2", L"resposta_truncada");
  EXPECT_FALSE(Download_arquivo_u(SERVIDOR, L"/operacao01/telluryvo.zip", local_));
  const std::string log = iso_.log();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("Resposta truncada: ([0-9]+) bytes anunciados, ([0-9]+) recebidos")))
      << log;
  EXPECT_GT(std::stoull(m[1].str()), 100u);
  // The two numbers in the line are what the server announced and what arrived; for example, 200
  // announced means 100 received.
  EXPECT_EQ(std::stoull(m[2].str()), std::stoull(m[1].str()) / 2) << "the server sends half of what it announces";
}
