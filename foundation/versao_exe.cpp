/*
 * Finds the build version an executable carries by scanning its bytes for the marker word and
 * taking the digits in front of it; it also exposes this program's own marker. VersaoDoExeEqo
 * reads the file, or a temporary copy of it, in 1024-byte windows. It searches each window, joined
 * to the previous one, for the word in 8-bit or in 16-bit form. VersaoDoExeEqo_X repeats that read
 * with pauses, and for code "GR" it hands any result other than 14 digits to
 * VersaoDoExeEqo_PeloTxt. Failures are logged and become the result "?".
 */
#include "versao_exe.h"

#include <windows.h>

#include <random>

#include "foundation/globais.h"
#include "foundation/arquivos.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/texto.h"

// The marker of this release; a new build puts its own date and time first.
const char MARCA_VERSAO_INSTALADOR[] __attribute__((used)) = "20210527114900 qui 27 mai VERAPPEQO TELLUR";

// Widens the marker's 8-bit characters; its first 14 characters are the version.
std::wstring Marca_Versao_Instalador() { return Texto_De_Ansi(MARCA_VERSAO_INSTALADOR); }

namespace {
constexpr DWORD JANELA = 1024;

// Built at run time, so that the program's own data holds the marker word
// only inside its marker, never as a decoy in the reader's search texts.
const std::wstring& Palavra() {
  static const std::wstring p = std::wstring(L"VERAPP") + L"EQO";
  return p;
}
const std::wstring& Palavra_16_Bits() {
  static const std::wstring p = [] {
    std::wstring r;
    // Each character is followed by a space, matching 16-bit text once its zero bytes have been
    // turned into spaces.
    for (wchar_t c : Palavra()) (r += c) += L' ';
    return r;
  }();
  return p;
}

// n characters from antes characters before p; a start before the first
// character counts from the first.
std::wstring Trecho(const std::wstring& texto, size_t p, size_t antes, size_t n) {
  // Clamping keeps substr from starting before position 0: with p 22 and antes 26 the piece starts
  // at 0.
  return texto.substr(p >= antes ? p - antes : 0, n);
}

int Digito_Aleatorio() {
  // Seeded once from the tick count; the digit only varies the name of the copy.
  static std::minstd_rand gerador(static_cast<unsigned>(GetTickCount()));
  return static_cast<int>(gerador() % 10);
}
}  // namespace

std::wstring VersaoDoExeEqo(const std::wstring& exe_dado, const std::wstring& codigo, bool copiar) {
  // Every failure path returns this "?", which callers test for.
  std::wstring resultado = L"?";
  std::wstring copia;
  try {
    const std::wstring exe = AnsiUpperCase(exe_dado);
    if (!Existe_Arquivo(exe)) {
      Logar(L"fnExe[" + exe + L"] n\u00E3o existe em VersaoDoExeEqo");
      return resultado;
    }
    std::wstring trabalho = exe;
    if (copiar) {
      // At most ten such names per code.
      copia = DIR_ALLUSERS_EQO_U + L"VersaoDoExe_" + codigo + L"_" + IntParaStr(Digito_Aleatorio()) + L".txt";
      CopiarArquivo(exe, copia, false, false, false);
      trabalho = copia;
    }
    {
      // Read mode shares the file with no other opener.
      KernelHandle f(CreateFileW(trabalho.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
      // Sharing mode 0 makes the open fail while anyone else holds the file. That throws and ends
      // in "?", which reading from the copy avoids.
      if (!f) throw FalhaWin32(L"Cannot open file \"" + trabalho + L"\"", GetLastError());
      LARGE_INTEGER tamanho;
      if (!GetFileSizeEx(f.get(), &tamanho)) throw FalhaWin32(L"GetFileSizeEx", GetLastError());
      std::wstring anterior;
      // Loops size/1024 + 1 times, so a 2048-byte file gets a third read that returns zero bytes;
      // a short final read simply yields a short window.
      for (long long janela = 0; janela <= tamanho.QuadPart / JANELA; ++janela) {
        char bytes[JANELA];
        DWORD lidos = 0;
        if (!ReadFile(f.get(), bytes, JANELA, &lidos, nullptr)) throw FalhaWin32(L"ReadFile", GetLastError());
        for (DWORD i = 0; i < lidos; ++i)
          if (bytes[i] == '\0') bytes[i] = ' ';
        const std::wstring pedaco = Texto_De_Ansi(std::string(bytes, lidos));
        // Two windows together: a marker across their boundary is found.
        const std::wstring busca = anterior + pedaco;
        std::wstring tomado;
        // The 16-bit form is tried first. The marker puts 26 characters (14 digits, then weekday,
        // day and month) before the word, which doubles to 52 in 16-bit form. Taking 28 characters
        // there, or 14 here, covers just the 14 digits, and SomenteNumeros drops the spaces
        // between them.
        if (const size_t p = busca.find(Palavra_16_Bits()); p != std::wstring::npos)
          tomado = Trecho(busca, p, 52, 28);
        else if (const size_t q = busca.find(Palavra()); q != std::wstring::npos)
          tomado = Trecho(busca, q, 26, 14);
        const std::wstring digitos = SomenteNumeros(tomado, L"");
        // Fewer than 5 digits is not taken as a version, and the scan goes on with the next
        // window.
        if (digitos.size() >= 5) {
          resultado = digitos;
          break;
        }
        // Only the previous window is kept, so the search text is at most 2048 characters.
        anterior = pedaco;
      }
      if (resultado == L"?")
        Logar(L"Aten\u00E7\u00E3o! N\u00C2O encontrado V_E_R_A_P_P_E_Q_O em fnExe[" + exe + L"] stream.Size=" +
              IntParaStr(tamanho.QuadPart) + L" em VersaoDoExeEqo");
    }
    // On success the copy is deleted here, inside the try; the catch deletes it when a failure
    // happens after the copy was made.
    if (copiar) ApagarArquivo(copia, false);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em VersaoDoExeEqo", e);
    if (!copia.empty()) ApagarArquivo(copia, false);  // never the examined file itself
  }
  return resultado;
}

std::wstring VersaoDoExeEqo_X(const std::wstring& exe_dado, const std::wstring& codigo, bool copiar,
                              int tentativas) {
  std::wstring resultado = L"?";
  try {
    const std::wstring exe = AnsiUpperCase(exe_dado);
    if (!Existe_Arquivo(exe)) {
      Logar(L"fnExe[" + exe + L"] n\u00E3o existe em VersaoDoExeEqo_X");
    } else {
      // Each try is a full read of the file, and a found version ends the loop.
      for (int i = 1; i <= tentativas && resultado == L"?"; ++i) {
        resultado = VersaoDoExeEqo(exe, codigo, copiar);
        if (resultado != L"?") break;
        Logar(L"result[?] " + IntParaStr(i) + L"/" + IntParaStr(tentativas) + L" em VersaoDoExeEqo_X");
        // Makes a pause of about 200 ms between tries, with the zero sleeps giving up the time
        // slice around each wait.
        Sleep(0);
        Sleep(100);
        Sleep(0);
        Sleep(100);
      }
    }
    // Also runs when the file is missing or every try failed, since "?" is not 14 digits long.
    if (codigo == L"GR" && resultado.size() != 14) resultado = VersaoDoExeEqo_PeloTxt(exe);
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em VersaoDoExeEqo_X", e);
  }
  return resultado;
}

std::wstring VersaoDoExeEqo_PeloTxt(const std::wstring& exe) {
  try {
    (void)exe;
    Logar_Entre_Reguas(37, L"DESENVOLVER VersaoDoExeEqo_PeloTxt u4");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em VersaoDoExeEqo_PeloTxt", e);
  }
  return L"?";
}
