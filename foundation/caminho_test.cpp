/*
 * Table checks of both path helpers; each case prints its input on failure.
 */
#include "foundation/caminho.h"

#include <gtest/gtest.h>

#include <utility>

TEST(Caminho, NomeDoCaminho) {
  const std::pair<const wchar_t*, const wchar_t*> casos[] = {
      {L"C:\\Program Files\\TELLUR\\TELLURYVO.EXE", L"TELLURYVO.EXE"},
      {L"C:TELLURYVO.EXE", L"TELLURYVO.EXE"},
      {L"TELLURYVO.EXE", L"TELLURYVO.EXE"},
      {L"C:\\Pasta\\", L""},
      {L"pasta/TELLURYVO.EXE", L"pasta/TELLURYVO.EXE"},
      {L"", L""},
  };
  for (auto [entrada, esperado] : casos) EXPECT_EQ(Nome_Do_Caminho(entrada), esperado) << entrada;
}

TEST(Caminho, TrocarExtensao) {
  const std::pair<const wchar_t*, const wchar_t*> casos[] = {
      {L"C:\\TEMP\\SETUP.EXE", L"C:\\TEMP\\SETUP.LOG"},
      {L"SETUP.TAR.GZ", L"SETUP.TAR.LOG"},
      {L"SETUP", L"SETUP.LOG"},
      {L"C:\\PASTA.D\\SETUP", L"C:\\PASTA.D\\SETUP.LOG"},
      {L"pasta.d/SETUP", L"pasta.d/SETUP.LOG"},
      {L"C:.D", L"C:.LOG"},
      {L"", L".LOG"},
  };
  for (auto [entrada, esperado] : casos) EXPECT_EQ(Trocar_Extensao(entrada, L".LOG"), esperado) << entrada;
}
