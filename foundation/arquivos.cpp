/*
 * File helpers built on Win32 calls. Each public function catches its own exceptions, logs them
 * and returns a default (false, -1 or an empty DataHora). CopiarArquivo relies on FileSizeEQO and
 * DataHora_do_Arquivo to decide whether a copy can be skipped. ApagarArquivos hands each match to
 * ApagarArquivo. FileSizeEQO and ApagarArquivo use Existe_Arquivo and Caminho_Completo.
 */
#include "arquivos.h"

#include <windows.h>

#include <vector>

#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/texto.h"

std::wstring Caminho_Completo(const std::wstring& caminho) {
  // The first call, with no buffer, returns the length needed including the terminator. The second
  // returns the length written without it. A second result not smaller than the buffer means the
  // path no longer fits, and is treated as failure.
  DWORD n = GetFullPathNameW(caminho.c_str(), 0, nullptr, nullptr);
  if (n == 0) throw FalhaWin32(L"GetFullPathName", GetLastError());
  std::vector<wchar_t> buffer(n);
  n = GetFullPathNameW(caminho.c_str(), n, buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) throw FalhaWin32(L"GetFullPathName", GetLastError());
  return std::wstring(buffer.data(), n);
}

namespace {
constexpr DWORD NENHUM_ATRIBUTO = INVALID_FILE_ATTRIBUTES;

// Unpacks FAT date/time bit fields. Example: data 22621 gives 22621>>9 = 44 → 2024, (22621>>5)&15
// = 2, 22621&31 = 29. Hora 28079 gives 28079>>11 = 13, (28079>>5)&63 = 45, (28079&31)*2 = 30
// seconds. The date and time values are summed.
DataHora De_Data_Dos(WORD data, WORD hora) {
  DataHora d = EncodeDate((data >> 9) + 1980, (data >> 5) & 15, data & 31);
  d.valor += EncodeTime(hora >> 11, (hora >> 5) & 63, (hora & 31) * 2, 0).valor;
  return d;
}
}  // namespace

bool Existe_Arquivo(const std::wstring& arquivo) {
  const DWORD atributos = GetFileAttributesW(arquivo.c_str());
  if (atributos == NENHUM_ATRIBUTO || (atributos & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // CreateFileW without FILE_FLAG_OPEN_REPARSE_POINT follows the link, so opening succeeds only
  // when the target is there. Zero access rights are enough to test that.
  if (!(atributos & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  // A link: its target must exist.
  KernelHandle h(CreateFileW(arquivo.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.valid();
}

bool Existe_Pasta(const std::wstring& pasta) {
  const DWORD atributos = GetFileAttributesW(pasta.c_str());
  return atributos != NENHUM_ATRIBUTO && (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void Forcar_Pastas(const std::wstring& pasta_dada) {
  std::wstring pasta = pasta_dada;
  while (pasta.size() > 3 && (pasta.back() == L'\\' || pasta.back() == L'/')) pasta.pop_back();
  if (pasta.empty() || Existe_Pasta(pasta)) return;
  const size_t barra = pasta.find_last_of(L"\\/");
  // Parents are made first, deepest last. For "X\a\b/c\", the trailing "\" goes, then "X\a\b" and
  // "X\a" are visited, and the recursion stops at the first one that exists. barra > 0 keeps a
  // leading separator from recursing on "". CreateDirectoryW's result is ignored.
  if (barra != std::wstring::npos && barra > 0) Forcar_Pastas(pasta.substr(0, barra));
  CreateDirectoryW(pasta.c_str(), nullptr);
}

std::wstring Pasta_Do_Caminho(const std::wstring& caminho) {
  // Only backslash and colon split the path. "C:x.txt" gives "C:", and a bare name gives "".
  const size_t p = caminho.find_last_of(L"\\:");
  return p == std::wstring::npos ? L"" : caminho.substr(0, p + 1);
}

bool CopiarArquivo(const std::wstring& origem_dada, const std::wstring& destino_dado,
                   bool falhar_se_existe, bool logar, bool pular_se_igual) {
  // copiado stays true once CopyFileW has succeeded, so an exception thrown while logging
  // afterwards still reports the copy as done.
  bool copiado = false;
  try {
    const std::wstring origem = AnsiUpperCase(origem_dada), destino = AnsiUpperCase(destino_dado);
    bool iguais = false;
    if (pular_se_igual) {
      const int64_t fs_origem = FileSizeEQO(origem), fs_destino = FileSizeEQO(destino);
      const DataHora dt_origem = DataHora_do_Arquivo(origem), dt_destino = DataHora_do_Arquivo(destino);
      // Only the low 32 bits of each size are compared, together with the two-second last-write
      // times. If both files are missing, -1 and -1 and two empty times also compare equal. The
      // check at the next step then sends that case on to CopyFileW.
      iguais = static_cast<uint32_t>(fs_origem) == static_cast<uint32_t>(fs_destino) &&
               dt_origem == dt_destino;
      if (iguais && logar) {
        try {
          Logar(L"Arquivos iguais em CopiarArquivo");
          Logar(L"fsOrig[" + IntParaStr(fs_origem) + L"] fsDest[" + IntParaStr(fs_destino) + L"] orig[" +
                origem + L"] em CopiarArquivo");
          Logar(L"dtOrig[" + FormatDateTime(L"yyyy-mm-dd hh:nn:ss", dt_origem) + L"] dtDest[" +
                FormatDateTime(L"yyyy-mm-dd hh:nn:ss", dt_destino) + L"] em CopiarArquivo");
        } catch (const std::exception&) {
          Logar(L"Erro de Log para arquivos iguais em CopiarArquivo");
        }
      }
    }
    if (iguais && Existe_Arquivo(destino)) return true;

    if (CopyFileW(origem.c_str(), destino.c_str(), falhar_se_existe)) {
      copiado = true;
      if (logar) Logar(L"Copiado [" + origem + L"] para [" + destino + L"] em CopiarArquivo");
      return true;
    }
    // The error is read before any Logar call can overwrite it.
    const DWORD erro = GetLastError();
    if (erro == ERROR_BAD_NETPATH) Logar(L"FALHA_DE_ENVIO_DE_ARQUIVO_U:=TRUE em CopiarArquivo");
    Logar(L"Erro ao copiar [" + origem + L"] para [" + destino + L"] [" + Texto_Erro_Sistema(erro) +
          L"] em CopiarArquivo");
    return false;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em CopiarArquivo", e);
    return copiado;
  }
}

bool ApagarArquivo(const std::wstring& arquivo, bool logar) {
  try {
    const DWORD atributos = GetFileAttributesW(arquivo.c_str());
    const bool link_de_pasta = atributos != NENHUM_ATRIBUTO && (atributos & FILE_ATTRIBUTE_DIRECTORY) &&
                               (atributos & FILE_ATTRIBUTE_REPARSE_POINT);
    // A link to a folder is a directory, so RemoveDirectoryW removes the link itself. A plain
    // folder goes to DeleteFileW, which fails on it.
    const BOOL ok = link_de_pasta ? RemoveDirectoryW(arquivo.c_str()) : DeleteFileW(arquivo.c_str());
    const DWORD erro = GetLastError();
    if (logar) {
      if (ok)
        Logar(L"Apagado [" + arquivo + L"] em ApagarArquivo");
      else
        Logar(L"N\u00C3O Apagado [" + arquivo + L"] [" + Texto_Erro_Sistema(erro) + L"] em ApagarArquivo");
    }
    return ok;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em ApagarArquivo fn[" + arquivo + L"]", e);
    return false;
  }
}

int64_t FileSizeEQO(const std::wstring& arquivo) {
  try {
    if (!Existe_Arquivo(arquivo)) return -1;
    const std::wstring completo = Caminho_Completo(arquivo);
    int64_t tamanho = -1;
    try {
      WIN32_FIND_DATAW dados;
      FindHandle busca(FindFirstFileW(completo.c_str(), &dados));
      // Example: nFileSizeHigh 1 and nFileSizeLow 0 give 4294967296.
      if (busca) tamanho = (static_cast<int64_t>(dados.nFileSizeHigh) << 32) | dados.nFileSizeLow;
    } catch (const std::exception& e) {
      Logar_Excecao(L"Erro de TSearchRec em FileSizeEQO fn[" + arquivo + L"]", e);
    }
    return tamanho;
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em FileSizeEQO fn[" + arquivo + L"]", e);
    return -1;
  }
}

DataHora DataHora_do_Arquivo(const std::wstring& arquivo) {
  try {
    WIN32_FILE_ATTRIBUTE_DATA dados;
    if (!GetFileAttributesExW(Trim(arquivo).c_str(), GetFileExInfoStandard, &dados)) return {};
    if (dados.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    FILETIME local;
    WORD data = 0, hora = 0;
    // Converting to local time first and then to DOS form truncates the seconds to even values (31
    // → 30).
    if (!FileTimeToLocalFileTime(&dados.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &data, &hora))
      return {};
    return De_Data_Dos(data, hora);
  } catch (...) {
    return {};
  }
}

void ApagarArquivos(const std::wstring& mascara_dada, bool logar) {
  std::wstring mascara;
  // aparada picks which mask the error log shows: the trimmed one only once Trim has succeeded.
  bool aparada = false;
  try {
    mascara = Trim(mascara_dada);
    aparada = true;
    // A mask without a folder searches the current one: its matches are
    // deleted there too, never in the drive's root.
    const std::wstring pasta = Pasta_Do_Caminho(mascara);
    const std::wstring prefixo = pasta.empty() ? L"" : IncluirBarra(pasta);
    int apagados = 0;
    WIN32_FIND_DATAW dados;
    FindHandle busca(FindFirstFileW(mascara.c_str(), &dados));
    if (busca) {
      do {
        const std::wstring nome = dados.cFileName;
        // Any name the mask matches, folders included, is handed to ApagarArquivo. Only successful
        // deletions are counted.
        if (nome == L"." || nome == L"..") continue;
        if (ApagarArquivo(prefixo + nome, logar)) ++apagados;
      } while (FindNextFileW(busca.get(), &dados));
    }
    if (logar) Logar(IntParaStr(apagados) + L" arquivos apagados em ApagarArquivos(" + mascara + L")");
  } catch (const std::exception& e) {
    Logar_Excecao(L"Erro em ApagarArquivos mfn[" + (aparada ? mascara : mascara_dada) + L"]", e);
  }
}
