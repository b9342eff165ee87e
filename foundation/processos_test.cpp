#include "foundation/processos.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "foundation/globais.h"
#include "foundation/handle.h"
#include "foundation/teste_log.h"
#include "foundation/texto.h"

namespace {
// Copies of the waiting fixture program, started under names chosen per test
// process (CTest runs tests in parallel) and ended when the test ends.
class Processos : public ::testing::Test {
protected:
  void TearDown() override {
    for (KernelHandle& p : processos_) {
      TerminateProcess(p.get(), 0);
      WaitForSingleObject(p.get(), 5000);
    }
    processos_.clear();
    for (const std::wstring& a : arquivos_) DeleteFileW(a.c_str());
    for (auto it = pastas_.rbegin(); it != pastas_.rend(); ++it) RemoveDirectoryW(it->c_str());
  }

  // A name no other test process uses: the prefix, this process id, the tag.
  static std::wstring Nome(const std::wstring& marca, const std::wstring& extensao = L".exe") {
    return L"pt" + std::to_wstring(GetCurrentProcessId()) + marca + extensao;
  }

  HANDLE Iniciar(const std::wstring& nome) {
    const std::wstring pasta = LogIsolado::Pasta_Temporaria_Unica(L"proc");
    pastas_.push_back(pasta);
    const std::wstring exe = pasta + nome;
    EXPECT_TRUE(CopyFileW(TY_PROCESSO_TESTE, exe.c_str(), FALSE)) << GetLastError();
    arquivos_.push_back(exe);
    std::wstring linha = L"\"" + exe + L"\" 120";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(exe.c_str(), linha.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                               nullptr, nullptr, &si, &pi))
        << GetLastError();
    CloseHandle(pi.hThread);
    processos_.emplace_back(pi.hProcess);
    return pi.hProcess;
  }

  // Waits until the snapshot shows the process as started.
  static void Esperar_Quantidade(const std::wstring& nome, int n) {
    for (int i = 0; i < 100 && Quantidade_em_ActiveTasks(nome) != n; ++i) Sleep(50);
    ASSERT_EQ(Quantidade_em_ActiveTasks(nome), n);
  }

  static bool Terminou(HANDLE p) { return WaitForSingleObject(p, 10000) == WAIT_OBJECT_0; }

  LogIsolado log_;
  std::vector<KernelHandle> processos_;
  std::vector<std::wstring> arquivos_, pastas_;
};
}  // namespace

TEST(ListaDeProcessos, ContaNomesInteirosSemDiferencaDeCaixa) {
  using processos_detalhe::Contar_Na_Lista;
  struct Caso {
    const wchar_t *lista, *exe;
    int n;
  } casos[] = {
      {L";agent.exe;AGENT.EXE;agent.exe.bak;", L"Agent.exe", 2},
      {L";agent.exe;AGENT.EXE;agent.exe.bak;", L"agent.ex", 0},
      {L";agent.exe;agent.exe;agent.exe;", L"AGENT.EXE", 3},
      {L";xagent.exe;agent.exex;", L"agent.exe", 0},
      {L";a.exe;", L"a.exe", 1},
      {L";a.exe;b.exe;", L"b.exe", 1},
      {L"?", L"a.exe", 0},
  };
  for (const Caso& c : casos) EXPECT_EQ(Contar_Na_Lista(c.lista, c.exe), c.n) << c.lista << " " << c.exe;
}

TEST_F(Processos, ListaContaEAchaPorNomeInteiro) {
  const std::wstring nome = Nome(L"ag");
  Iniciar(nome);
  Iniciar(Nome(L"AG", L".EXE"));
  Iniciar(nome + L".bak");
  Esperar_Quantidade(nome, 2);

  const std::wstring lista = ActiveTasks_2();
  ASSERT_GE(lista.size(), 2u);
  EXPECT_EQ(lista.front(), L';');
  EXPECT_EQ(lista.back(), L';');
  EXPECT_NE(lista.find(L";" + nome + L";"), std::wstring::npos);

  EXPECT_EQ(Quantidade_em_ActiveTasks(L"PT" + std::to_wstring(GetCurrentProcessId()) + L"Ag.exe"), 2);
  EXPECT_EQ(Quantidade_em_ActiveTasks(nome + L".bak"), 1);
  EXPECT_TRUE(Tem_Em_ActiveTasks(nome));
  EXPECT_FALSE(Tem_Em_ActiveTasks(nome.substr(0, nome.size() - 1)));  // "...ag.ex"
  EXPECT_FALSE(Tem_Em_ActiveTasks(Nome(L"nenhum")));
  EXPECT_EQ(Quantidade_em_ActiveTasks(Nome(L"nenhum")), 0);
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Processos, JaExecutandoSoComSegundaInstancia) {
  const std::wstring salvo = NOME_EXE_U;
  NOME_EXE_U = AnsiUpperCase(Nome(L"ja"));
  Iniciar(Nome(L"ja"));
  Esperar_Quantidade(NOME_EXE_U, 1);
  EXPECT_FALSE(Ja_Executando());
  const std::string uma = log_.log();
  EXPECT_NE(uma.find(" NOME_EXE_U[" + Para_std_string_UTF8(NOME_EXE_U) + "] em Ja_Executando\r\n"),
            std::string::npos);
  EXPECT_EQ(uma.find("TRUE em Ja_Executando"), std::string::npos);

  Iniciar(Nome(L"JA", L".EXE"));  // another folder, another case
  Esperar_Quantidade(NOME_EXE_U, 2);
  EXPECT_TRUE(Ja_Executando());
  EXPECT_NE(log_.log().find(" TRUE em Ja_Executando\r\n"), std::string::npos);
  NOME_EXE_U = salvo;
}

TEST_F(Processos, PararProcessoTerminaTodosDoNome) {
  const std::wstring nome = Nome(L"pp");
  HANDLE a = Iniciar(nome);
  HANDLE b = Iniciar(nome);
  HANDLE outro = Iniciar(Nome(L"pq"));
  Esperar_Quantidade(nome, 2);

  EXPECT_TRUE(PararProcesso(nome));
  EXPECT_TRUE(Terminou(a));
  EXPECT_TRUE(Terminou(b));
  EXPECT_EQ(WaitForSingleObject(outro, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD codigo = 99;
  GetExitCodeProcess(a, &codigo);
  EXPECT_EQ(codigo, 0u);

  std::string linha = "[";
  linha += Para_std_string_UTF8(AnsiUpperCase(nome));
  linha += "] Terminado em PararProcesso\r\n";
  const std::string log = log_.log();
  const size_t primeira = log.find(linha);
  ASSERT_NE(primeira, std::string::npos);
  EXPECT_NE(log.find(linha, primeira + 1), std::string::npos);
}

TEST_F(Processos, PararProcessoSemNenhumNaoLogaNada) {
  EXPECT_FALSE(PararProcesso(Nome(L"nenhum")));
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Processos, PararProcessoGarantidoPeloCaminho) {
  const std::wstring nome = Nome(L"pg");
  HANDLE p = Iniciar(nome);
  Esperar_Quantidade(nome, 1);

  EXPECT_TRUE(PararProcesso_Garantido(L"C:\\Program Files\\Tellur\\" + nome));
  EXPECT_TRUE(Terminou(p));
  const std::string log = log_.log();
  const std::string nome8 = Para_std_string_UTF8(AnsiUpperCase(nome));
  EXPECT_NE(log.find(" exe[" + nome8 + "] PararProcesso_Garantido\r\n"), std::string::npos);
  EXPECT_NE(log.find("[" + nome8 + "] Terminado em PararProcesso"), std::string::npos);
  EXPECT_EQ(log.find("ERRO"), std::string::npos);

  // Nothing left to stop: true at once.
  log_.limpar();
  EXPECT_TRUE(PararProcesso_Garantido(nome));
  EXPECT_EQ(log_.erros(), "");
}
