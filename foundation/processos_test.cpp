/*
 * Exercises the process queries against real copies of fixture programs and against hand-built
 * tables. The Processos fixture copies a fixture executable into a fresh folder under a name
 * unique to this test process, starts it detached and keeps its handle. Tests wait until the
 * snapshot counts the expected copies before asking anything. TearDown ends every copy, then
 * deletes the copied files and their folders. The table tests call Contar_Na_Lista and
 * Contar_Anteriores directly, so whole-name matching and the start-order rule are checked without
 * any process.
 */
#include "foundation/processos.h"
#include "foundation/processos_detalhe.h"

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
  // Each copy is ended and waited for, up to 5 s, before any deletion, because the file of a
  // running program cannot be deleted; only after the files are gone can the emptied folders be
  // removed.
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
    // With process id 1234, Nome(L"ag") is "pt1234ag.exe" and Nome(L"AG", L".EXE") is
    // "pt1234AG.EXE", the same name once upper-cased; the id keeps parallel test processes from
    // seeing each other's copies.
    return L"pt" + std::to_wstring(GetCurrentProcessId()) + marca + extensao;
  }

  // A copy of `programa` named `nome`, in a folder of its own, started with
  // `argumentos`.
  HANDLE Iniciar(const std::wstring& nome, const wchar_t* programa = TY_PROCESSO_TESTE,
                 const std::wstring& argumentos = L"120") {
    // A folder per copy lets two copies share one file name, as the PararProcesso test needs.
    const std::wstring pasta = LogIsolado::Pasta_Temporaria_Unica(L"proc");
    pastas_.push_back(pasta);
    const std::wstring exe = pasta + nome;
    // EXPECT rather than ASSERT, since this helper returns a value; a failed copy or start is
    // reported while the test goes on.
    EXPECT_TRUE(CopyFileW(programa, exe.c_str(), FALSE)) << GetLastError();
    arquivos_.push_back(exe);
    // The quoted path comes first; CreateProcessW needs a writable command line, hence data() of a
    // local string.
    std::wstring linha = L"\"" + exe + L"\" " + argumentos;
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
    // Polls up to 100 times at 50 ms, about 5 s, because a freshly started copy may not be in the
    // snapshot yet; the count must be exact.
    for (int i = 0; i < 100 && Quantidade_em_ActiveTasks(nome) != n; ++i) Sleep(50);
    ASSERT_EQ(Quantidade_em_ActiveTasks(nome), n);
  }

  // True only when the process ended within 10 s; a timeout or a failed wait gives false.
  static bool Terminou(HANDLE p) { return WaitForSingleObject(p, 10000) == WAIT_OBJECT_0; }

  LogIsolado log_;
  std::vector<KernelHandle> processos_;
  std::vector<std::wstring> arquivos_, pastas_;
};
}  // namespace

// A name counts only when it fills a whole entry between semicolons, in any case: "agent.exe.bak",
// "xagent.exe" and the prefix "agent.ex" never match, and "?" holds no name.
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
  // The text starts and ends with ';', so every entry can be found as ";name;" with no special
  // first or last case.
  ASSERT_GE(lista.size(), 2u);
  EXPECT_EQ(lista.front(), L';');
  EXPECT_EQ(lista.back(), L';');
  EXPECT_NE(lista.find(L";" + nome + L";"), std::wstring::npos);

  // An upper-cased prefix with a mixed-case tag still finds both copies.
  EXPECT_EQ(Quantidade_em_ActiveTasks(L"PT" + std::to_wstring(GetCurrentProcessId()) + L"Ag.exe"), 2);
  EXPECT_EQ(Quantidade_em_ActiveTasks(nome + L".bak"), 1);
  EXPECT_TRUE(Tem_Em_ActiveTasks(nome));
  // One letter short, the name matches nothing.
  EXPECT_FALSE(Tem_Em_ActiveTasks(nome.substr(0, nome.size() - 1)));  // "...ag.ex"
  EXPECT_FALSE(Tem_Em_ActiveTasks(Nome(L"nenhum")));
  EXPECT_EQ(Quantidade_em_ActiveTasks(Nome(L"nenhum")), 0);
  EXPECT_EQ(log_.log(), "");
}

// Of copies of one name, only one that started earlier counts: a later
// creation time never, the same time only with a lower process id.
TEST(OrdemDeInicio, SoContaQuemIniciouAntes) {
  using processos_detalhe::Contar_Anteriores;
  using processos_detalhe::Processo;
  const Processo eu{200, L"A.EXE", 5000};
  struct Caso {
    const char* o_que;
    Processo outro;
    int n;
  } casos[] = {
      {"earlier", {300, L"a.exe", 4999}, 1},
      {"later", {100, L"a.exe", 5001}, 0},
      {"same time, lower id", {196, L"a.exe", 5000}, 1},
      {"same time, higher id", {204, L"a.exe", 5000}, 0},
      {"this process itself", {200, L"A.EXE", 5000}, 0},
      {"creation time unread", {100, L"a.exe", std::nullopt}, 0},
  };
  for (const Caso& c : casos) EXPECT_EQ(Contar_Anteriores({c.outro}, eu), c.n) << c.o_que;
  // Each pair ordered one way: one of the two counts the other, never both.
  for (const Caso& c : casos) {
    // Itself and an unread time count neither way, so the swapped check does not apply to them.
    if (c.outro.pid == eu.pid || !c.outro.criacao) continue;
    // Roles swapped: pid 300 at 4999 counts for eu (1), while from its side eu at 5000 is later
    // (0); the sum is 1 for every row, so two copies never both see the other as first.
    EXPECT_EQ(Contar_Anteriores({eu}, c.outro) + c.n, 1) << c.o_que;
  }
  // eu is skipped, 4999 and 1 are earlier, 9000 is later: 2.
  EXPECT_EQ(Contar_Anteriores({eu, {300, L"a.exe", 4999}, {100, L"a.exe", 1}, {400, L"a.exe", 9000}}, eu), 2);
  EXPECT_EQ(Contar_Anteriores({{300, L"a.exe", 4999}}, Processo{200, L"A.EXE", std::nullopt}), 0);
}

// The FILETIME halves joined high part first, the units Processo::criacao holds: high 1 and low 2
// give 0x100000002.
static ULONGLONG Criacao(HANDLE p) {
  FILETIME c{}, f{}, k{}, u{};
  EXPECT_TRUE(GetProcessTimes(p, &c, &f, &k, &u)) << GetLastError();
  return (static_cast<ULONGLONG>(c.dwHighDateTime) << 32) | c.dwLowDateTime;
}

TEST_F(Processos, ProcessosDoNomeComSuaHoraDeCriacao) {
  const std::wstring nome = Nome(L"hc");
  HANDLE a = Iniciar(nome);
  HANDLE b = Iniciar(Nome(L"HC", L".EXE"));  // another folder, another case
  Iniciar(nome + L".bak");
  Esperar_Quantidade(nome, 2);

  std::vector<processos_detalhe::Processo> lista = processos_detalhe::Processos_Do_Nome(nome);
  ASSERT_EQ(lista.size(), 2u);
  // The snapshot's order is not fixed, so the list is put in start order before comparing.
  if (lista[0].pid != GetProcessId(a)) std::swap(lista[0], lista[1]);
  ASSERT_EQ(lista[0].pid, GetProcessId(a));
  ASSERT_EQ(lista[1].pid, GetProcessId(b));
  EXPECT_EQ(lista[0].criacao, Criacao(a));
  EXPECT_EQ(lista[1].criacao, Criacao(b));
  ASSERT_LE(Criacao(a), Criacao(b));

  // From the later copy the earlier one counts; from the earlier, none.
  const bool a_primeiro = Criacao(a) < Criacao(b) || GetProcessId(a) < GetProcessId(b);
  EXPECT_EQ(processos_detalhe::Contar_Anteriores(lista, lista[1]), a_primeiro ? 1 : 0);
  EXPECT_EQ(processos_detalhe::Contar_Anteriores(lista, lista[0]), a_primeiro ? 0 : 1);

  const processos_detalhe::Processo eu = processos_detalhe::Este_Processo();
  EXPECT_EQ(eu.pid, GetCurrentProcessId());
  EXPECT_EQ(eu.nome, NOME_EXE_U);
  EXPECT_LT(eu.criacao, Criacao(a));  // the test started them
  EXPECT_TRUE(processos_detalhe::Processos_Do_Nome(Nome(L"nenhum")).empty());
  EXPECT_EQ(log_.log(), "");
}

TEST_F(Processos, JaExecutandoNaoContaCopiasIniciadasDepois) {
  const std::wstring salvo = NOME_EXE_U;
  // Both copies start after this test program, so none is earlier than it and the answer must be
  // false.
  NOME_EXE_U = AnsiUpperCase(Nome(L"ja"));
  Iniciar(Nome(L"ja"));
  Iniciar(Nome(L"JA", L".EXE"));
  Esperar_Quantidade(NOME_EXE_U, 2);
  // This test program stands for the copy that came first.
  EXPECT_FALSE(Ja_Executando());
  const std::string log = log_.log();
  EXPECT_NE(log.find(" NOME_EXE_U[" + Para_std_string_UTF8(NOME_EXE_U) + "] em Ja_Executando\r\n"),
            std::string::npos);
  EXPECT_EQ(log.find("TRUE em Ja_Executando"), std::string::npos);
  NOME_EXE_U = salvo;
}

// Two copies of one program ask at the same moment, each in its own folder,
// and keep running: exactly one answers true, the one that started later.
TEST_F(Processos, JaExecutandoDeDuasCopiasJuntasSoOUltimoTermina) {
  // Manual-reset events, created unset, so one SetEvent releases both copies and stays set; the
  // process id keeps the names apart between parallel runs.
  const std::wstring inicio = L"Local\\" + Nome(L"partida", L""), fim = L"Local\\" + Nome(L"fim", L"");
  KernelHandle partida(CreateEventW(nullptr, TRUE, FALSE, inicio.c_str()));
  KernelHandle saida(CreateEventW(nullptr, TRUE, FALSE, fim.c_str()));
  ASSERT_TRUE(partida && saida) << GetLastError();
  const std::wstring nome = Nome(L"ji");
  const std::wstring logs[2] = {log_.pasta() + L"a.log", log_.pasta() + L"b.log"};
  arquivos_.insert(arquivos_.end(), std::begin(logs), std::end(logs));
  HANDLE copias[2];
  for (int i = 0; i < 2; ++i)
    copias[i] = Iniciar(i == 0 ? nome : Nome(L"JI", L".EXE"), TY_INSTANCIA_TESTE,
                        inicio + L" " + fim + L" \"" + logs[i] + L"\"");
  // Both copies must be in the snapshot before the start signal, or the first to ask might not see
  // the other.
  Esperar_Quantidade(nome, 2);
  ASSERT_TRUE(SetEvent(partida.get())) << GetLastError();
  // Both have answered while both still run.
  auto respondeu = [&](int i) { return LogIsolado::Ler(logs[i]).find(" resposta=") != std::string::npos; };
  for (int i = 0; i < 200 && !(respondeu(0) && respondeu(1)); ++i) Sleep(50);
  ASSERT_TRUE(respondeu(0) && respondeu(1)) << LogIsolado::Ler(logs[0]) << LogIsolado::Ler(logs[1]);
  // Only now may the copies exit, so each answered while the other was still running.
  ASSERT_TRUE(SetEvent(saida.get())) << GetLastError();
  // 99 is neither expected code, so a failed GetExitCodeProcess cannot pass.
  DWORD codigos[2] = {99, 99};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Terminou(copias[i]));
    GetExitCodeProcess(copias[i], &codigos[i]);
  }
  const ULONGLONG ta = Criacao(copias[0]), tb = Criacao(copias[1]);
  // The same order rule as Ja_Executando: earlier creation, or the same time and the lower id.
  const int primeiro = ta < tb || (ta == tb && GetProcessId(copias[0]) < GetProcessId(copias[1])) ? 0 : 1;
  const int ultimo = 1 - primeiro;
  EXPECT_EQ(codigos[primeiro], 0u) << "the first copy stays";
  EXPECT_EQ(codigos[ultimo], 1u) << "the later copy ends";

  const std::string nome_exe = " NOME_EXE_U[" + Para_std_string_UTF8(AnsiUpperCase(nome)) + "] em Ja_Executando\r\n";
  const std::string fica = LogIsolado::Ler(logs[primeiro]), sai = LogIsolado::Ler(logs[ultimo]);
  EXPECT_NE(fica.find(nome_exe), std::string::npos) << fica;
  EXPECT_EQ(fica.find("TRUE em Ja_Executando"), std::string::npos) << fica;
  const size_t linha = sai.find(nome_exe);
  ASSERT_NE(linha, std::string::npos) << sai;
  // TRUE is searched only after the name line, so it belongs to that check.
  EXPECT_NE(sai.find(" TRUE em Ja_Executando\r\n", linha), std::string::npos) << sai;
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
  // A zero wait that times out means the copy with the other name still runs.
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
  // The line occurs once per copy, so the second search starts past the first hit.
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

  // Given a full path, only its file name is sought: the copy runs from a temporary folder, and
  // the log shows the upper-cased file name.
  EXPECT_TRUE(PararProcesso_Garantido(L"C:\\Program Files\\Tellur\\" + nome));
  EXPECT_TRUE(Terminou(p));
  const std::string log = log_.log();
  const std::string nome8 = Para_std_string_UTF8(AnsiUpperCase(nome));
  EXPECT_NE(log.find(" exe[" + nome8 + "] PararProcesso_Garantido\r\n"), std::string::npos);
  EXPECT_NE(log.find("[" + nome8 + "] Terminado em PararProcesso"), std::string::npos);
  EXPECT_EQ(log.find("ERRO"), std::string::npos);

  // Nothing left to stop: true at once.
  log_.limpar();
  // Nothing of that name runs now, so the answer is true without stopping anything.
  EXPECT_TRUE(PararProcesso_Garantido(nome));
  EXPECT_EQ(log_.erros(), "");
}
