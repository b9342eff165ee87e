/*
 * Tests Logar, Logar_Excecao and LogarStop against a LogIsolado fixture, whose log() and erros()
 * give back what was written to the main log and to the error log. The tests check the line layout
 * (stamp, process id, text, CR LF), which texts are also copied to the error log, how line breaks
 * and empty text are written, the layout of an exception line, and that an error still reaches the
 * error log when the main log's folder is missing.
 */
#include "foundation/log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "foundation/globais.h"
#include "foundation/falha.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
class Log : public ::testing::Test {
protected:
  std::string log() { return iso_.log(); }
  std::string erros() { return iso_.erros(); }
  LogIsolado iso_;
};

const std::string PID = std::to_string(GetCurrentProcessId());
// Date, then time with milliseconds joined by a colon; regex_match needs the whole file to match,
// so each test's file must hold exactly one line.
const std::string CARIMBO = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})";
}  // namespace

TEST_F(Log, LayoutDeUmaLinhaNosDoisArquivos) {
  Logar(L"Falhou ERRO na ATEN\u00C7\u00C3O e ATENCAO");
  const std::string texto = "Falhou ERRO na ATEN\xC3\x87\xC3\x83O e ATENCAO\r\n";
  // The main log line carries no program name, while the error log line puts it between the stamp
  // and the process id; the text is written as UTF-8.
  EXPECT_TRUE(std::regex_match(log(), std::regex(CARIMBO + " " + PID + " " + texto)));
  EXPECT_TRUE(std::regex_match(
      erros(), std::regex(CARIMBO + " " + Para_std_string_UTF8(NOME_EXE_U) + " " + PID + " " + texto)));
  // The log file must not begin with a UTF-8 byte order mark.
  EXPECT_NE(log().substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(Log, RoteamentoParaOLogDeErros) {
  // The cases expect a copy only for an upper-case ERRO (even inside TERROR) or ATENCAO in either
  // spelling; "Erro" and the lower-case form stay out.
  const std::pair<const wchar_t*, bool> casos[] = {
      {L"Erro em Coisa", false},     {L"C:\\PASTA\\TERROR.TXT", true}, {L"ATENCAO", true},
      {L"ATEN\u00C7\u00C3O", true}, {L"aten\u00E7\u00E3o", false},    {L"tudo bem", false},
  };
  for (auto [texto, copiado] : casos) {
    // Emptied for each case, so erros() holds only that case's copy.
    iso_.limpar();
    Logar(texto);
    EXPECT_EQ(!erros().empty(), copiado) << Para_std_string_UTF8(texto);
  }
}

TEST_F(Log, TextoVazioEQuebrasDeLinha) {
  Logar(L"");
  // Empty text still gives a line: stamp, id, a space, then CR LF.
  EXPECT_TRUE(std::regex_match(log(), std::regex(CARIMBO + " " + PID + " \r\n")));
  iso_.limpar();
  // Each bare LF becomes CR LF, and an ERRO on a later line still copies the whole text.
  Logar(L"um\ndois\nERRO tres");
  EXPECT_TRUE(std::regex_match(log(), std::regex(CARIMBO + " " + PID + " um\r\ndois\r\nERRO tres\r\n")));
  EXPECT_NE(erros().find(" um\r\ndois\r\nERRO tres\r\n"), std::string::npos);
  // A CR LF already in the text (an encrypted form's line break) stays one.
  iso_.limpar();
  Logar(L"um\r\ndois\r\n");
  EXPECT_TRUE(std::regex_match(log(), std::regex(CARIMBO + " " + PID + " um\r\ndois\r\n\r\n")));
}

TEST_F(Log, ExcecaoVaiAosDoisArquivos) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  Logar_Excecao(L"Erro em Teste", Falha(L"deu errado"));
  const std::string esperado = "**ERRO** Erro em Teste E.Message[deu errado] [";
  EXPECT_NE(log().find(esperado), std::string::npos);
  EXPECT_NE(erros().find(esperado), std::string::npos);
  // The system's text for the last error, without its closing full stop.
  const std::string sistema = Para_std_string_UTF8(Texto_Erro_Sistema(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(sistema.empty());
  EXPECT_NE(sistema.back(), '.');
  EXPECT_NE(log().find(esperado + sistema + "]\r\n"), std::string::npos);
}

TEST_F(Log, StopEPastaAusente) {
  LogarStop();
  const std::string l = log();
  EXPECT_NE(l.find(" STOP " + Para_std_string_UTF8(NOME_EXE_U) + " ================\r\n"), std::string::npos);
  EXPECT_NE(l.find(" " + std::string(60, '=') + "\r\n"), std::string::npos);

  // With the log's folder missing, the file is not created, yet the copy still reaches the error
  // log.
  FN_LOG_U = iso_.pasta() + L"nao_existe\\X.LOG";
  Logar(L"ERRO perdido no log, mas nao no de erros");
  EXPECT_EQ(GetFileAttributesW(FN_LOG_U.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(erros().find("ERRO perdido"), std::string::npos);
}
