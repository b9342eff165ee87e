/*
 * Installs a Windows service by running its executable with "/INSTALL /SILENT" through WinExec,
 * then waits for the service to appear and makes sure its ImagePath in the registry is quoted. The
 * service name comes from NomeDoServico applied to the upper-cased path. A service that already
 * exists skips the launch but still goes through the wait and the quoting pass. The number of
 * existence checks made by the last call is kept in a file-level counter that
 * instalar_detalhe::Testes_Da_Ultima_Espera exposes.
 */
#include "instalar_servico.h"

#include <windows.h>

#include "foundation/log.h"
#include "foundation/registro.h"
#include "foundation/texto.h"
#include "services/nome_servico.h"
#include "services/servicos.h"

namespace {
// Because the counter starts at 1, the wait makes at most 30 sleeps of 500 ms, about 15 seconds,
// before giving up.
constexpr int TESTES_DE_EXISTENCIA = 31;
constexpr DWORD INTERVALO_TESTE_MS = 500;
int testes_da_ultima_espera = 0;

std::wstring Chave_Do_Servico(const std::wstring& servico) {
  return L"SYSTEM\\CurrentControlSet\\Services\\" + servico;
}
std::wstring Entre_Aspas(const std::wstring& texto) { return L"\"" + texto + L"\""; }

// The lines for the failure codes that WinExec documents.
const wchar_t* Linha_Do_Erro_WinExec(UINT codigo) {
  switch (codigo) {
    case 0: return L"The system is out of memory or resources. em em InstalarServico(";
    case ERROR_FILE_NOT_FOUND: return L"The specified file was not found. em InstalarServico(";
    case ERROR_PATH_NOT_FOUND: return L"The specified path was not found. em InstalarServico(";
    case ERROR_BAD_FORMAT:
      return L"The .EXE file is invalid (non-Win32 .EXE or error in .EXE image). em InstalarServico(";
    default: return nullptr;
  }
}
}  // namespace

int instalar_detalhe::Testes_Da_Ultima_Espera() { return testes_da_ultima_espera; }

bool InstalarServico(const std::wstring& caminho_executavel) {
  bool resultado = false;
  bool iniciado = false;
  std::wstring caminho;
  try {
    // Everything after this uses the upper-cased path: the name lookup, the log lines, the command
    // and the quoted ImagePath.
    caminho = AnsiUpperCase(caminho_executavel);
    const std::wstring servico = NomeDoServico(caminho);
    Logar(L"fn[" + caminho + L"] nome_servico[" + servico + L"] em InstalarServico");
    if (servico == L"?") {
      Logar(L"ERRO!!!!!!! Servi\u00E7o [" + caminho + L"] n\u00E3o identificado em InstalarServico");
      return false;
    }
    const std::wstring chave = Chave_Do_Servico(servico);

    if (ExisteServico(servico)) {
      Logar(L"Servi\u00E7o [" + servico + L"] fn[" + caminho + L"] j\u00E1 existe em InstalarServico");
      iniciado = resultado = true;
    } else {
      // Quoted, so that a path with blanks is never cut short at a blank.
      const std::wstring comando = Entre_Aspas(caminho) + L" /INSTALL /SILENT";
      const UINT rc = WinExec(Para_std_string_UTF8(comando).c_str(), SW_HIDE);
      // WinExec returns a value below 32 only on failure; the result then stays false, but the
      // wait below still runs.
      if (rc < 32) {
        Logar(L"Erro de WinExec comando[" + comando + L"] em InstalarServico(" + caminho + L")");
        if (const wchar_t* linha = Linha_Do_Erro_WinExec(rc)) Logar(linha + caminho + L")");
      } else {
        Logar(L"Servi\u00E7o [" + caminho + L"] instalado");
        iniciado = resultado = true;
        try {
          // Written right after launch; the executable may still rewrite ImagePath itself, and the
          // later pass catches that case.
          if (!Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, chave, L"ImagePath", Entre_Aspas(caminho), true))
            Logar(L"NOT Gravar_Chave_Registro aspas no ImagePath do servi\u00E7o em InstalarServico");
        } catch (const std::exception&) {
          Logar(L"Erro ao incluir aspas no ImagePath do servi\u00E7o em InstalarServico");
        }
      }
    }

    // The executable registers its service on its own: poll for it.
    testes_da_ultima_espera = 1;
    // Trace: a service that is present at once leaves the counter at 1, and one that never appears
    // runs it up to 31.
    for (; !ExisteServico(servico) && testes_da_ultima_espera < TESTES_DE_EXISTENCIA; ++testes_da_ultima_espera)
      Sleep(INTERVALO_TESTE_MS);

    if (!ExisteServico(servico)) {
      Logar(L"Servi\u00E7o nome_servico[" + servico + L"] n\u00E3o encontrado ap\u00F3s instala\u00E7\u00E3o!!! em InstalarServico");
      resultado = false;
    } else {
      // A service that now exists counts as success only if it already existed or its launch
      // succeeded.
      resultado = iniciado;
    }

    // Whatever the executable wrote, the Service Control Manager must never
    // take a shorter prefix of an unquoted path for the program.
    if (ExisteServico(servico)) {
      try {
        const std::wstring imagem =
            AnsiUpperCase(Ler_Chave_Registro(HKEY_LOCAL_MACHINE, chave, L"ImagePath", L""));
        // Values of five characters or fewer, including the empty default returned when the value
        // is missing, are left alone. For example, C:\A B\S.EXE is stored back as "C:\A B\S.EXE",
        // upper-cased.
        if (imagem.size() > 5 && imagem[0] != L'"') {
          Gravar_Chave_Registro(HKEY_LOCAL_MACHINE, chave, L"ImagePath", Entre_Aspas(imagem), true);
          Logar(L"incluidas aspas no ImagePath do servi\u00E7o nome_servico[" + servico + L"] em InstalarServico");
        }
      } catch (const std::exception&) {
        Logar(L"Erro ao incluir aspas no ImagePath do servi\u00E7o nome_servico[" + servico + L"] em InstalarServico");
      }
    }
  } catch (const std::exception& e) {
    Logar_Excecao(L"ERRO em InstalarServico(" + caminho + L")", e);
    // The result stays as reached so far: false unless the service was
    // already found or its executable started.
  }
  return resultado;
}
