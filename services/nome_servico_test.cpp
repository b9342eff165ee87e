/*
 * Checks NomeDoServico against the family table: path forms, case, near-miss names, and every row
 * both bare and lower-cased under a folder. A miss must log exactly one line, which also reaches
 * the error log; a hit must log nothing.
 */
#include "services/nome_servico.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/teste_log.h"
#include "foundation/texto.h"
#include "services/servico_de_teste.h"
#include "services/tabela_servicos.h"

using teste::Tem;

namespace {
const std::wstring NAO_IDENTIFICADO_1 = L"ERRO!!!! Nome do Servi\u00E7o [";
const std::wstring NAO_IDENTIFICADO_2 = L"] n\u00E3o indentificado em NomeDoServico\r\n";
}  // namespace

TEST(NomeDoServico, CasosDeBorda) {
  struct Caso {
    const wchar_t* caminho;
    const wchar_t* servico;
    const wchar_t* nome_no_log;  // for "?": the name between the brackets
  };
  // In the "D:" case the colon ends the drive part, so the file name still matches; a trailing
  // backslash leaves an empty name, which misses like the empty path does.
  const Caso casos[] = {
      {L"C:\\PROGRAM FILES (X86)\\TELLUR\\SRVTELLURYVO.EXE", L"TELLURYVOSERVICE", nullptr},
      {L"c:\\program files (x86)\\tellur\\srvtelluryvo.exe", L"TELLURYVOSERVICE", nullptr},
      {L"SrvTellurYvo.exe", L"TELLURYVOSERVICE", nullptr},
      {L"NEXCOM2.EXE", L"SNEXCOM", nullptr},
      {L"recado_srv.exe", L"RECADO", nullptr},
      {L"D:SRVTELLURYVO.EXE", L"TELLURYVOSERVICE", nullptr},
      {L"\\\\servidor\\share\\quds7.exe", L"QUDS7SVC", nullptr},
      // Row 1 matches by containment, every other row only whole.
      {L"MPYX.EXE.OLD", L"SEPYX", nullptr},
      {L"C:\\X\\NEWMPYX.EXE", L"SEPYX", nullptr},
      {L"SRVTELLURYVO.EXE.OLD", L"?", L"SRVTELLURYVO.EXE.OLD"},
      {L"XSRVTELLURYVO.EXE", L"?", L"XSRVTELLURYVO.EXE"},
      {L"SRVTELLURYVO", L"?", L"SRVTELLURYVO"},
      {L" SRVTELLURYVO.EXE", L"?", L" SRVTELLURYVO.EXE"},
      // A forward slash does not separate; the colon does.
      {L"C:/X/SRVTELLURYVO.EXE", L"?", L"/X/SRVTELLURYVO.EXE"},
      {L"C:\\TELLUR\\", L"?", L""},
      // No row's executable is taken for a prefix of another.
      {L"QUDS.EXE", L"QUDSB", nullptr},
      {L"QUDS7.EXE", L"QUDS7SVC", nullptr},
      {L"QUDDSV.EXE", L"SRVQUDDSV", nullptr},
      {L"QUD.EXE", L"QUD1", nullptr},
      {L"ARQVSTSRV2.EXE", L"MIRELARQUIVISTA2", nullptr},
      {L"", L"?", L""},
  };
  for (const Caso& c : casos) {
    // A fresh isolated log for each case, so each case's line count stands on its own.
    LogIsolado iso;
    EXPECT_EQ(NomeDoServico(c.caminho), c.servico) << teste::U8(c.caminho);
    if (c.nome_no_log) {
      EXPECT_TRUE(Tem(iso.log(), NAO_IDENTIFICADO_1 + c.nome_no_log + NAO_IDENTIFICADO_2)) << iso.log();
      EXPECT_TRUE(Tem(iso.erros(), NAO_IDENTIFICADO_1 + c.nome_no_log + NAO_IDENTIFICADO_2));
      // One line, no more.
      const std::string log = iso.log();
      // Exactly one line: the miss is logged once, by NomeDoServico alone.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    } else {
      EXPECT_EQ(iso.log(), "") << teste::U8(c.caminho);
    }
  }
}

TEST(NomeDoServico, CadaLinhaDaTabelaEmQualquerCaixa) {
  LogIsolado iso;
  for (const Linha_Servico& linha : TABELA_SERVICOS) {
    const std::wstring esperado = AnsiUpperCase(linha.servico);
    // Both the bare executable name and the lower-cased full path must give the row's service
    // upper-cased.
    EXPECT_EQ(NomeDoServico(linha.executavel), esperado);
    EXPECT_EQ(NomeDoServico(L"C:\\Program Files\\Tellur\\" + AnsiLowerCase(linha.executavel)), esperado);
  }
  // No row may miss, so a whole pass over the table logs nothing.
  EXPECT_EQ(iso.log(), "");
  // These pin the order of two rows; row 41's service is stored as "sNexcom", and NomeDoServico
  // returns it as SNEXCOM.
  EXPECT_STREQ(TABELA_SERVICOS[40].executavel, L"SRVTELLURYVO.EXE");
  EXPECT_STREQ(TABELA_SERVICOS[41].servico, L"sNexcom");
}
