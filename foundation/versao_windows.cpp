/*
 * Reads the running Windows version and turns it into a product name and a one-line description.
 * Ler_Versao_Windows calls ntdll's RtlGetVersion, looked up at run time, and reads the native
 * system info for the architecture. It then names the product with Nome_Produto_Windows, and
 * Descricao_Windows formats the result.
 */
#include "versao_windows.h"

#include <windows.h>

namespace {
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
}

std::wstring Nome_Produto_Windows(unsigned maior, unsigned menor, unsigned build, bool servidor) {
  // Version 10.0 covers several products, which are told apart by build number and by server or
  // workstation.
  if (maior == 10 && menor == 0) {
    if (!servidor) return build >= 22000 ? L"Windows 11" : L"Windows 10";
    if (build >= 20348) return L"Windows Server 2022";
    if (build >= 17763) return L"Windows Server 2019";
    return L"Windows Server 2016";
  }
  if (maior == 6) {
    switch (menor) {
      case 0: return servidor ? L"Windows Server 2008" : L"Windows Vista";
      case 1: return servidor ? L"Windows Server 2008 R2" : L"Windows 7";
      case 2: return servidor ? L"Windows Server 2012" : L"Windows 8";
      case 3: return servidor ? L"Windows Server 2012 R2" : L"Windows 8.1";
    }
  }
  if (maior == 5) return menor == 0 ? L"Windows 2000" : L"Windows XP";
  // Any other version gets the bare name.
  return L"Windows";
}

VersaoWindows Ler_Versao_Windows() {
  VersaoWindows v;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // RtlGetVersion tells the truth regardless of the manifest's compatibility list.
  auto rtl = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (rtl == nullptr || rtl(&info) != 0) {
    // Without RtlGetVersion the version falls back to 6.1, and build and service pack stay 0 from
    // the zero-filled structure.
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 1;
  }
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  v.x64 = si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
  v.maior = info.dwMajorVersion;
  v.menor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.service_pack = info.wServicePackMajor;
  // Any product type other than workstation, including a domain controller, counts as a server.
  v.nome = Nome_Produto_Windows(v.maior, v.menor, v.build, info.wProductType != VER_NT_WORKSTATION);
  return v;
}

std::wstring Descricao_Windows(const VersaoWindows& v) {
  std::wstring r = v.nome;
  // The pack is shown only when it is above 0, so version 6.3 with pack 0 reads "Windows 8.1
  // (Version 6.3, …".
  if (v.service_pack > 0) r += L" Service Pack " + std::to_wstring(v.service_pack);
  r += L" (Version " + std::to_wstring(v.maior) + L"." + std::to_wstring(v.menor) + L", Build " +
       std::to_wstring(v.build) + L", " + (v.x64 ? L"64-bit Edition" : L"32-bit Edition") + L")";
  return r;
}
