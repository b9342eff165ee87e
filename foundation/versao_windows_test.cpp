/*
 * Checks the description text for workstation and server cases on versions 6.1, 6.3 and 10.0, with
 * and without a service pack, on both architectures.
 */
#include "foundation/versao_windows.h"

#include <gtest/gtest.h>

TEST(DescricaoWindows, FormasEProdutos) {
  struct Caso {
    unsigned maior, menor, build, sp;
    bool servidor, x64;
    const wchar_t* esperado;
  } casos[] = {
      {6, 1, 7601, 1, false, true, L"Windows 7 Service Pack 1 (Version 6.1, Build 7601, 64-bit Edition)"},
      {6, 3, 9600, 0, false, false, L"Windows 8.1 (Version 6.3, Build 9600, 32-bit Edition)"},
      {6, 3, 9600, 0, true, true, L"Windows Server 2012 R2 (Version 6.3, Build 9600, 64-bit Edition)"},
      {10, 0, 17763, 0, true, true, L"Windows Server 2019 (Version 10.0, Build 17763, 64-bit Edition)"},
      {10, 0, 19045, 0, false, true, L"Windows 10 (Version 10.0, Build 19045, 64-bit Edition)"},
  };
  for (const Caso& c : casos) {
    // Fields are given in the declaration order of VersaoWindows: name, major, minor, build,
    // service pack, x64.
    VersaoWindows v{Nome_Produto_Windows(c.maior, c.menor, c.build, c.servidor), c.maior, c.menor,
                    c.build, c.sp, c.x64};
    EXPECT_EQ(Descricao_Windows(v), c.esperado);
  }
}
