// The Windows side of the whole-installation tests, run inside the test
// host next to the installer:
//   sonda_instalacao servico NAME          the service as the SCM has it (JSON)
//   sonda_instalacao chave NAME...         product-key values through the
//                                          product's own reader (JSON)
//   sonda_instalacao bruto                 the product key's value names and
//                                          values as stored (JSON)
//   sonda_instalacao chave_somente_leitura the product key, made read-only for
//                                          everyone (writes then fail with 5)
//   sonda_instalacao iniciar NAME          starts a service
//   sonda_instalacao parar NAME            stops a service, and waits until
//                                          it has stopped
//   sonda_instalacao travar FILE tudo|vez  holds a lock on FILE, as another
//                                          program may, until it is ended:
//                                          every byte, or the byte at which
//                                          copies of the log take turns;
//                                          prints, once held, whether the
//                                          system refuses to read inside it
//                                          (JSON)
//   sonda_instalacao processos EXE         how many processes run EXE (JSON)
//   sonda_instalacao fechar close|sistema|sessao|sessao_forcada
//                                          asks the main window to close: a
//                                          posted WM_CLOSE, the window menu's
//                                          close (the taskbar's), or the end
//                                          of the session
// Exit code 0 on success, 1 on a failure (printed), 2 on bad usage.
#include <windows.h>

#include <sddl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/chave_tellur.h"
#include "foundation/eqo_tools_ud_aes.h"
#include "foundation/handle.h"
#include "foundation/testes/travar_log.h"
#include "foundation/texto.h"

namespace {
std::string U8(const std::wstring& w) { return Para_std_string_UTF8(w); }

int Falha(const std::string& texto, DWORD erro) {
  std::printf("%s: %lu\n", texto.c_str(), static_cast<unsigned long>(erro));
  return 1;
}

int Servico(const std::wstring& nome) {
  nlohmann::json r{{"servico", U8(nome)}, {"existe", false}};
  ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return Falha("OpenSCManagerW", GetLastError());
  ServiceHandle s(OpenServiceW(scm.get(), nome.c_str(), SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
  if (s) {
    r["existe"] = true;
    SERVICE_STATUS st{};
    if (QueryServiceStatus(s.get(), &st)) r["estado"] = st.dwCurrentState;
    DWORD n = 0;
    QueryServiceConfigW(s.get(), nullptr, 0, &n);
    std::string buffer(n, '\0');
    auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (n > 0 && QueryServiceConfigW(s.get(), cfg, n, &n)) {
      r["inicio"] = cfg->dwStartType;
      r["caminho"] = U8(cfg->lpBinaryPathName ? cfg->lpBinaryPathName : L"");
    }
  } else {
    r["erro"] = GetLastError();
  }
  std::printf("%s\n", r.dump().c_str());
  return 0;
}

int Chave(int n, wchar_t** nomes) {
  std::wstring mensagem;
  if (!Carregar_Cifrador32_DLL_uD_AES(mensagem)) return Falha("the encryption library: " + U8(mensagem), 0);
  nlohmann::json r = nlohmann::json::object();
  for (int i = 0; i < n; ++i) r[U8(nomes[i])] = U8(LerChaveTELLUR2(nomes[i], L"?"));
  std::printf("%s\n", r.dump().c_str());
  return 0;
}

int Bruto() {
  HKEY k = nullptr;
  LONG e = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TELLUR", 0, KEY_READ | KEY_WOW64_32KEY, &k);
  nlohmann::json r = nlohmann::json::object();
  if (e == ERROR_FILE_NOT_FOUND) {
    std::printf("%s\n", r.dump().c_str());
    return 0;
  }
  if (e != ERROR_SUCCESS) return Falha("RegOpenKeyExW", static_cast<DWORD>(e));
  RegKey dono(k);
  for (DWORD i = 0;; ++i) {
    std::wstring nome(16384, L'\0');
    std::wstring valor(65536, L'\0');
    DWORD n_nome = static_cast<DWORD>(nome.size());
    DWORD n_valor = static_cast<DWORD>(valor.size() * sizeof(wchar_t));
    DWORD tipo = 0;
    e = RegEnumValueW(k, i, nome.data(), &n_nome, nullptr, &tipo, reinterpret_cast<BYTE*>(valor.data()), &n_valor);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return Falha("RegEnumValueW", static_cast<DWORD>(e));
    nome.resize(n_nome);
    valor.resize(n_valor / sizeof(wchar_t));
    while (!valor.empty() && valor.back() == L'\0') valor.pop_back();
    r[U8(nome)] = tipo == REG_SZ ? U8(valor) : "<type " + std::to_string(tipo) + ">";
  }
  std::printf("%s\n", r.dump().c_str());
  return 0;
}

int Chave_Somente_Leitura() {
  HKEY k = nullptr;
  LONG e = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TELLUR", 0, nullptr, 0,
                           KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr);
  if (e != ERROR_SUCCESS) return Falha("RegCreateKeyExW", static_cast<DWORD>(e));
  RegKey dono(k);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &sd, nullptr))
    return Falha("ConvertStringSecurityDescriptorToSecurityDescriptorW", GetLastError());
  e = RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  return e == ERROR_SUCCESS ? 0 : Falha("RegSetKeySecurity", static_cast<DWORD>(e));
}

int Iniciar(const std::wstring& nome) {
  ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return Falha("OpenSCManagerW", GetLastError());
  ServiceHandle s(OpenServiceW(scm.get(), nome.c_str(), SERVICE_START));
  if (!s) return Falha("OpenServiceW", GetLastError());
  return StartServiceW(s.get(), 0, nullptr) ? 0 : Falha("StartServiceW", GetLastError());
}

int Parar(const std::wstring& nome) {
  ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return Falha("OpenSCManagerW", GetLastError());
  ServiceHandle s(OpenServiceW(scm.get(), nome.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS));
  if (!s) return Falha("OpenServiceW", GetLastError());
  SERVICE_STATUS st{};
  if (!ControlService(s.get(), SERVICE_CONTROL_STOP, &st) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
    return Falha("ControlService", GetLastError());
  for (ULONGLONG fim = GetTickCount64() + 30000; GetTickCount64() < fim; Sleep(50)) {
    if (!QueryServiceStatus(s.get(), &st)) return Falha("QueryServiceStatus", GetLastError());
    if (st.dwCurrentState == SERVICE_STOPPED) return 0;
  }
  return Falha("still not stopped after 30 s, state", st.dwCurrentState);
}

int Travar(const std::wstring& arquivo, const std::wstring& faixa) {
  if (faixa != L"vez" && faixa != L"tudo") return 2;
  const DWORD todos = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  KernelHandle f(CreateFileW(arquivo.c_str(), GENERIC_READ, todos, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
  if (!f) return Falha("CreateFileW", GetLastError());
  if (!Travar_Log(f.get(), faixa == L"vez")) return Falha("LockFileEx", GetLastError());
  // Windows refuses I/O inside a locked range to every other handle, this
  // process's own too; Wine refuses none.
  bool recusa = false;
  if (faixa == L"tudo") {
    KernelHandle outro(CreateFileW(arquivo.c_str(), GENERIC_READ, todos, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    if (!outro) return Falha("CreateFileW", GetLastError());
    char c = 0;
    DWORD lidos = 0;
    recusa = !ReadFile(outro.get(), &c, 1, &lidos, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
  }
  std::printf("%s\n", nlohmann::json{{"travado", U8(faixa)}, {"recusa", recusa}}.dump().c_str());
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

int Processos(const std::wstring& exe) {
  KernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return Falha("CreateToolhelp32Snapshot", GetLastError());
  PROCESSENTRY32W e{};
  e.dwSize = sizeof(e);
  int n = 0;
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
    if (lstrcmpiW(e.szExeFile, exe.c_str()) == 0) ++n;
  std::printf("%s\n", nlohmann::json{{"exe", U8(exe)}, {"quantidade", n}}.dump().c_str());
  return 0;
}

int Fechar(const std::wstring& como) {
  HWND janela = FindWindowW(nullptr, L"Instalador");
  if (janela == nullptr) return Falha("no window \"Instalador\"", GetLastError());
  if (como == L"close") return PostMessageW(janela, WM_CLOSE, 0, 0) ? 0 : Falha("PostMessageW", GetLastError());
  if (como == L"sistema")
    return PostMessageW(janela, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : Falha("PostMessageW", GetLastError());
  if (como == L"sessao" || como == L"sessao_forcada") {
    // As the system does it: asks, then tells the answer; a forced end (the
    // user insisted) tells it ends whatever the answer.
    DWORD_PTR pode = 0;
    if (!SendMessageTimeoutW(janela, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 20000, &pode))
      return Falha("WM_QUERYENDSESSION", GetLastError());
    std::printf("WM_QUERYENDSESSION=%d\n", pode ? 1 : 0);
    DWORD_PTR nada = 0;
    const bool termina = pode || como == L"sessao_forcada";
    if (!SendMessageTimeoutW(janela, WM_ENDSESSION, termina ? TRUE : FALSE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 20000,
                             &nada))
      return Falha("WM_ENDSESSION", GetLastError());
    return 0;
  }
  return 2;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring o = argc > 1 ? argv[1] : L"";
  if (o == L"servico" && argc == 3) return Servico(argv[2]);
  if (o == L"chave" && argc > 2) return Chave(argc - 2, argv + 2);
  if (o == L"bruto" && argc == 2) return Bruto();
  if (o == L"chave_somente_leitura" && argc == 2) return Chave_Somente_Leitura();
  if (o == L"iniciar" && argc == 3) return Iniciar(argv[2]);
  if (o == L"parar" && argc == 3) return Parar(argv[2]);
  if (o == L"travar" && argc == 4) return Travar(argv[2], argv[3]);
  if (o == L"fechar" && argc == 3) return Fechar(argv[2]);
  if (o == L"processos" && argc == 3) return Processos(argv[2]);
  std::fprintf(stderr, "usage: sonda_instalacao servico NAME | chave NAME... | chave_somente_leitura |"
                       " bruto | iniciar NAME | parar NAME | travar FILE tudo|vez | processos EXE |"
                       " fechar close|sistema|sessao|sessao_forcada\n");
  return 2;
}
