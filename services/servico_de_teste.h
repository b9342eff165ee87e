// Test support: copies of the agent's stand-in programs under the names of
// the family's table, each in a fresh folder with its own test switches, and
// clean-up of what a test registered or started.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/conversao.h"
#include "foundation/handle.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"
#include "foundation/win/registry.h"

namespace teste {

inline std::wstring Pasta_Do_Programa() {
  std::wstring b(32768, L'\0');
  b.resize(GetModuleFileNameW(nullptr, b.data(), static_cast<DWORD>(b.size())));
  return b.substr(0, b.find_last_of(L'\\') + 1);
}
// Where the build puts SRVTELLURYVO.EXE and TELLURYVO.EXE.
inline std::wstring Pasta_Fixtures() { return Pasta_Do_Programa() + TY_PASTA_FIXTURES_RELATIVA; }

inline void Escrever(const std::wstring& arquivo, const std::string& conteudo) {
  std::ofstream f(arquivo.c_str(), std::ios::binary | std::ios::trunc);
  f << conteudo;
}

// SRVTELLURYVO.EXE (or TELLURYVO.EXE) copied into `pasta` as `nome`, with the
// switches of its [teste] section ("parada_ms=12000\n"...).
inline std::wstring Copiar_Fixture(const std::wstring& origem, const std::wstring& pasta, const std::wstring& nome,
                                   const std::string& chaves = "") {
  const std::wstring destino = pasta + nome;
  EXPECT_TRUE(CopyFileW((Pasta_Fixtures() + origem).c_str(), destino.c_str(), FALSE)) << GetLastError();
  if (!chaves.empty()) Escrever(destino + L".ini", "[teste]\r\n" + chaves);
  return destino;
}

// Runs a command line and waits for it; the exit code.
inline DWORD Rodar_E_Esperar(const std::wstring& linha) {
  std::wstring l = linha;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, l.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return ~0u;
  KernelHandle processo(pi.hProcess), fio(pi.hThread);
  WaitForSingleObject(processo.get(), 30000);
  DWORD codigo = ~0u;
  GetExitCodeProcess(processo.get(), &codigo);
  return codigo;
}

// A process left running; ended when the test ends.
class Processo {
public:
  explicit Processo(const std::wstring& caminho) {
    std::wstring l = L"\"" + caminho + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(nullptr, l.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    processo_.reset(pi.hProcess);
    KernelHandle fio(pi.hThread);
  }
  ~Processo() {
    if (processo_ && WaitForSingleObject(processo_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(processo_.get(), 0);
      WaitForSingleObject(processo_.get(), 5000);
    }
  }
  bool rodando() const { return processo_ && WaitForSingleObject(processo_.get(), 0) == WAIT_TIMEOUT; }

private:
  KernelHandle processo_;
};

inline std::wstring Chave_Do_Servico(const std::wstring& servico) {
  return L"SYSTEM\\CurrentControlSet\\Services\\" + servico;
}

inline DWORD Estado(SC_HANDLE s, DWORD* pid = nullptr) {
  SERVICE_STATUS_PROCESS st{};
  DWORD n = 0;
  if (!QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&st), sizeof st, &n)) return 0;
  if (pid) *pid = st.dwProcessId;
  return st.dwCurrentState;
}

inline bool Esperar(SC_HANDLE s, DWORD alvo, int ms) {
  for (int t = 0; t < ms; t += 50) {
    if (Estado(s) == alvo) return true;
    Sleep(50);
  }
  return Estado(s) == alvo;
}

// Whether the process runs the service's program. The id the manager gives
// may be of a process that has ended: Wine hands ids out again soon, and the
// one that has it now may be any test's.
inline bool Programa_Do_Servico(SC_HANDLE s, HANDLE processo) {
  std::vector<BYTE> b(8192);
  DWORD n = 0;
  if (!QueryServiceConfigW(s, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data()), static_cast<DWORD>(b.size()), &n))
    return false;
  std::wstring imagem(32768, L'\0');
  DWORD tamanho = static_cast<DWORD>(imagem.size());
  if (!QueryFullProcessImageNameW(processo, 0, imagem.data(), &tamanho)) return false;
  imagem.resize(tamanho);
  // The image path may stand quoted, unquoted or with arguments: its
  // program's file name is in it.
  const std::wstring registrado = AnsiUpperCase(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b.data())->lpBinaryPathName);
  return registrado.find(AnsiUpperCase(imagem.substr(imagem.find_last_of(L'\\')))) != std::wstring::npos;
}

// Stops the service (ending its process when it will not stop in time),
// deletes it and removes whatever is left of its key. The manager never sees
// a killed service stop, but it deletes it all the same.
inline void Remover_Servico(const std::wstring& nome) {
  ServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ServiceHandle s(OpenServiceW(scm.get(), nome.c_str(), SERVICE_ALL_ACCESS));
  if (s) {
    if (Estado(s.get()) != SERVICE_STOPPED) {
      SERVICE_STATUS st{};
      ControlService(s.get(), SERVICE_CONTROL_STOP, &st);
      if (!Esperar(s.get(), SERVICE_STOPPED, 3000)) {
        DWORD pid = 0;
        Estado(s.get(), &pid);
        KernelHandle p(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
        if (p && Programa_Do_Servico(s.get(), p.get())) {
          TerminateProcess(p.get(), 1);
          WaitForSingleObject(p.get(), 5000);
        }
      }
    }
    EXPECT_TRUE(DeleteService(s.get())) << GetLastError();
    s.reset();
    bool apagado = false;
    for (int t = 0; t < 100 && !apagado; ++t) {
      apagado = !ServiceHandle(OpenServiceW(scm.get(), nome.c_str(), SERVICE_QUERY_STATUS));
      if (!apagado) Sleep(50);
    }
    EXPECT_TRUE(apagado) << "the service " << Para_std_string_UTF8(nome);
  }
  win::delete_tree(HKEY_LOCAL_MACHINE, Chave_Do_Servico(nome));
}

// A service name owned by one test: removed before and after it.
class ServicoDoTeste {
public:
  explicit ServicoDoTeste(std::wstring nome) : nome_(std::move(nome)) { Remover_Servico(nome_); }
  ~ServicoDoTeste() { Remover_Servico(nome_); }
  ServicoDoTeste(const ServicoDoTeste&) = delete;
  ServicoDoTeste& operator=(const ServicoDoTeste&) = delete;
  const std::wstring& nome() const { return nome_; }

private:
  std::wstring nome_;
};

// A named event that keeps a copy of the service program pending
// ("parada_ate_evento=" + nome()) until the test lets it go; let go at the
// latest when it goes, so that the service can end. Global, so that a
// service in another session sees it too.
class Liberacao {
public:
  explicit Liberacao(const std::wstring& marca)
      : nome_(L"Global\\ty_" + marca + L"_" + std::to_wstring(GetCurrentProcessId())),
        evento_(CreateEventW(nullptr, TRUE, FALSE, nome_.c_str())) {
    EXPECT_TRUE(evento_) << GetLastError();
  }
  ~Liberacao() { liberar(); }
  Liberacao(const Liberacao&) = delete;
  Liberacao& operator=(const Liberacao&) = delete;
  // The switch line for the program's [teste] section.
  std::string chave(const char* qual) const { return std::string(qual) + "=" + Para_std_string_UTF8(nome_) + "\r\n"; }
  void liberar() {
    if (evento_) SetEvent(evento_.get());
  }

private:
  std::wstring nome_;
  KernelHandle evento_;
};

// A fresh folder for one test's copies, removed with everything in it.
class PastaDoTeste {
public:
  explicit PastaDoTeste(const std::wstring& caminho = L"") {
    if (caminho.empty()) {
      pasta_ = LogIsolado::Pasta_Temporaria_Unica(L"servico");
    } else {
      pasta_ = caminho;
      CreateDirectoryW(pasta_.c_str(), nullptr);
    }
  }
  ~PastaDoTeste() {
    WIN32_FIND_DATAW d;
    FindHandle f(FindFirstFileW((pasta_ + L"*").c_str(), &d));
    if (f) {
      do {
        const std::wstring n = d.cFileName;
        if (n != L"." && n != L"..") {
          const std::wstring arquivo = pasta_ + n;
          // A copy that still runs (a service being torn down) lets go shortly.
          for (int t = 0; t < 50 && !DeleteFileW(arquivo.c_str()); ++t) Sleep(100);
        }
      } while (FindNextFileW(f.get(), &d));
    }
    f.reset();
    RemoveDirectoryW(pasta_.c_str());
  }
  PastaDoTeste(const PastaDoTeste&) = delete;
  PastaDoTeste& operator=(const PastaDoTeste&) = delete;
  const std::wstring& operator()() const { return pasta_; }

private:
  std::wstring pasta_;
};

// The log and the error log as UTF-8 text.
inline std::string U8(const std::wstring& t) { return Para_std_string_UTF8(t); }
inline bool Tem(const std::string& texto, const std::wstring& parte) {
  return texto.find(U8(parte)) != std::string::npos;
}

}  // namespace teste
