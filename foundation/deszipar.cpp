#include "deszipar.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "configuracao.h"
#include "foundation/arquivos.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/teste_deszipar.h"
#include "foundation/texto.h"
#include "foundation/win/nt_file.h"
#include "foundation/zip/leitor_zip.h"
#include "foundation/zip/nome_zip.h"

namespace {
static_assert(sizeof(wchar_t) == sizeof(char16_t));
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Without the "\\?\" form the Windows calls take a path of at most
// MAX_PATH - 1 characters, and CreateDirectoryW keeps room for an 8.3 name
// in it: every path extracted stays within what they take, and its folder
// leaves room for a temporary name as GetTempFileNameW would make it (14
// characters after the folder, within MAX_PATH).
constexpr size_t LIMITE_ARQUIVO = MAX_PATH - 1;
constexpr size_t LIMITE_PASTA = MAX_PATH - 12 - 1;
constexpr size_t LIMITE_PASTA_TEMPORARIO = MAX_PATH - 14;  // with its trailing backslash

constexpr const wchar_t* RECUSADO = L"Arquivo ZIP recusado, nada foi extra\u00EDdo: ";
// The entries before it stay.
constexpr const wchar_t* RECUSADO_DURANTE = L"Arquivo ZIP recusado durante a extra\u00E7\u00E3o: ";
constexpr const wchar_t* LIGACAO = L"pasta \u00E9 um link, jun\u00E7\u00E3o ou ponto de montagem [";

class FonteArquivo final : public zip::Fonte {
public:
  explicit FonteArquivo(HANDLE h) : h_(h) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(h, &n)) throw FalhaWin32(L"GetFileSizeEx", GetLastError());
    tamanho_ = static_cast<uint64_t>(n.QuadPart);
  }
  uint64_t tamanho() const override { return tamanho_; }
  bool ler(uint64_t pos, void* dados, size_t n) override {
    auto* p = static_cast<uint8_t*>(dados);
    while (n > 0) {
      OVERLAPPED o{};
      o.Offset = static_cast<DWORD>(pos);
      o.OffsetHigh = static_cast<DWORD>(pos >> 32);
      const DWORD pedido = static_cast<DWORD>(std::min<size_t>(n, 1u << 20));
      DWORD lido = 0;
      if (!ReadFile(h_, p, pedido, &lido, &o) || lido == 0) return false;
      p += lido;
      pos += lido;
      n -= lido;
    }
    return true;
  }

private:
  HANDLE h_;
  uint64_t tamanho_ = 0;
};

class DestinoArquivo final : public zip::Destino {
public:
  explicit DestinoArquivo(HANDLE h) : h_(h) {}
  bool escrever(const uint8_t* dados, size_t n) override {
    while (n > 0) {
      DWORD escrito = 0;
      const DWORD pedido = static_cast<DWORD>(std::min<size_t>(n, 1u << 20));
      if (!WriteFile(h_, dados, pedido, &escrito, nullptr)) {
        erro_ = GetLastError();
        return false;
      }
      if (escrito == 0) {
        erro_ = ERROR_WRITE_FAULT;
        return false;
      }
      dados += escrito;
      n -= escrito;
    }
    return true;
  }
  DWORD erro() const { return erro_; }

private:
  HANDLE h_;
  DWORD erro_ = ERROR_SUCCESS;
};

// A temporary file that is deleted unless it was renamed into place.
class Temporario {
public:
  explicit Temporario(KernelHandle h) : h_(std::move(h)) {}
  ~Temporario() {
    if (h_ && !solto_) win::delete_when_closed(h_.get());
  }
  Temporario(const Temporario&) = delete;
  Temporario& operator=(const Temporario&) = delete;
  HANDLE get() const { return h_.get(); }
  void soltar() { solto_ = true; }

private:
  KernelHandle h_;
  bool solto_ = false;
};

// Names as GetTempFileNameW gives them ("tyzXXXX.tmp"), the next free one
// in a folder, from a start that differs between runs.
class Nomes_Temporarios {
public:
  Nomes_Temporarios() : proximo_(static_cast<uint16_t>(GetTickCount() ^ GetCurrentProcessId())) {}
  std::wstring proximo() {
    wchar_t n[12];
    wsprintfW(n, L"tyz%04X.tmp", static_cast<unsigned>(proximo_++));
    return n;
  }

private:
  uint16_t proximo_;
};

[[noreturn]] void Recusar_Ligacao(const wchar_t* recusado, const std::wstring& caminho) {
  throw Falha(recusado + std::wstring(LIGACAO) + caminho + L"]");
}

// The extraction holds its folders open without sharing deletion, so no
// one can rename one away and put a link in its place while it writes:
// a folder checked when it opens stays checked.
constexpr ACCESS_MASK ACESSO_PASTA =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES;
constexpr ULONG PARTILHA_PASTA = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The folder nome in the folder pai, created when criar and missing, never
// reached through a link, junction or mount point: the handle is of the
// name itself (FILE_OPEN_REPARSE_POINT) and must not be one. Where the
// handle does not show a link (Wine opens the target of a Unix symbolic
// link), the parent's listing of the name must show a plain folder with
// the handle's id. caminho names it in messages.
KernelHandle Abrir_Pasta(HANDLE pai, const std::wstring& nome, const std::wstring& caminho, bool criar) {
  KernelHandle h;
  bool criada = false;
  win::Status s = win::open_below(pai, nome, ACESSO_PASTA, PARTILHA_PASTA, criar ? FILE_OPEN_IF : FILE_OPEN,
                                  FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, h, &criada);
  if (s != 0) throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  if (criada) return h;  // ours, made just now
  ULONG atributos = 0;
  if ((s = win::attributes_of(h.get(), atributos)) != 0)
    throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) Recusar_Ligacao(RECUSADO_DURANTE, caminho);
  win::DirectoryEntry listada;
  LONGLONG id = 0;
  if ((s = win::entry_in(pai, nome, listada)) != 0 || (s = win::id_of(h.get(), id)) != 0)
    throw FalhaWin32(L"Pasta [" + caminho + L"]", win::win32_error(s));
  // An id of 0 is a file system without ids, and without links.
  if ((listada.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || (listada.id != 0 && listada.id != id))
    Recusar_Ligacao(RECUSADO_DURANTE, caminho);
  return h;
}

// The destination, opened and checked as every folder below it, from its
// parent; a drive root from its path.
KernelHandle Abrir_Destino(const std::wstring& pasta) {  // full, ends in a backslash
  const std::wstring sem_barra = pasta.substr(0, pasta.size() - 1);
  const size_t barra = sem_barra.rfind(L'\\');
  if (barra == std::wstring::npos) {
    KernelHandle h(CreateFileW(pasta.c_str(), ACESSO_PASTA, PARTILHA_PASTA, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) throw FalhaWin32(L"Pasta [" + pasta + L"]", GetLastError());
    ULONG atributos = 0;
    if (win::Status s = win::attributes_of(h.get(), atributos); s != 0)
      throw FalhaWin32(L"Pasta [" + pasta + L"]", win::win32_error(s));
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) Recusar_Ligacao(RECUSADO_DURANTE, pasta);
    return h;
  }
  const std::wstring acima = sem_barra.substr(0, barra + 1);
  KernelHandle pai(CreateFileW(acima.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!pai) throw FalhaWin32(L"Pasta [" + acima + L"]", GetLastError());
  return Abrir_Pasta(pai.get(), sem_barra.substr(barra + 1), pasta, false);
}

// The folders of the extraction by their path below the destination, each
// opened from its parent's handle and kept open while the extraction runs.
class Pastas {
public:
  Pastas(std::wstring destino, KernelHandle h) : destino_(std::move(destino)), h_(std::move(h)) {}
  // The folder of the first n parts, made when missing.
  HANDLE pasta(const std::vector<std::u16string>& partes, size_t n) {
    if (n == 0) return h_.get();
    std::wstring relativo = Relativo(partes, n);
    if (const auto it = abertas_.find(relativo); it != abertas_.end()) return it->second.get();
    // Past the bound, they are opened afresh from the destination down.
    if (abertas_.size() >= LIMITE) abertas_.clear();
    const HANDLE pai = pasta(partes, n - 1);
    KernelHandle h = Abrir_Pasta(pai, W(partes[n - 1]), destino_ + relativo, true);
    return abertas_.emplace(std::move(relativo), std::move(h)).first->second.get();
  }
  // The full path of the first n parts, for messages.
  std::wstring caminho(const std::vector<std::u16string>& partes, size_t n) const {
    return destino_ + Relativo(partes, n);
  }

private:
  static constexpr size_t LIMITE = 1024;
  static std::wstring Relativo(const std::vector<std::u16string>& partes, size_t n) {
    std::wstring r;
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) r += L'\\';
      r.append(partes[i].begin(), partes[i].end());
    }
    return r;
  }
  std::wstring destino_;  // full, with its backslash
  KernelHandle h_;
  std::map<std::wstring, KernelHandle> abertas_;
};

// The destination folder with every missing parent; roots, shares and
// folders that exist already refuse creation, and only the end counts.
void Criar_Caminho(const std::wstring& pasta) {
  for (size_t i = pasta.find(L'\\'); i != std::wstring::npos; i = pasta.find(L'\\', i + 1))
    if (i > 0) CreateDirectoryW(pasta.substr(0, i).c_str(), nullptr);
  const DWORD atributos = GetFileAttributesW(pasta.c_str());
  if (atributos == INVALID_FILE_ATTRIBUTES || !(atributos & FILE_ATTRIBUTE_DIRECTORY))
    throw FalhaWin32(L"Pasta [" + pasta + L"]",
                     atributos == INVALID_FILE_ATTRIBUTES ? GetLastError() : static_cast<DWORD>(ERROR_DIRECTORY));
}

std::wstring Nome_Do_Log(const zip::Entrada& e) { return W(zip::Nome_Legivel(e.nome_bruto, e.nome_utf8)); }

std::wstring Motivo_Da_Recusa(zip::Erro erro, const zip::Preparado& p) {
  std::wstring m = RECUSADO + W(zip::Texto(erro));
  if (p.indice < p.entradas.size()) {
    const zip::Entrada& e = p.entradas[p.indice];
    m += L" [" + Nome_Do_Log(e) + L"]";
    if (erro == zip::Erro::MetodoNaoSuportado) m += L" m\u00E9todo[" + IntParaStr(e.metodo) + L"]";
    if (p.anterior < p.entradas.size()) m += L" colide com [" + Nome_Do_Log(p.entradas[p.anterior]) + L"]";
  }
  if (erro == zip::Erro::LimiteExcedido)
    m += L" total[" + std::to_wstring(p.total) + L"] limite[" + std::to_wstring(configuracao::ZIP_LIMITE_BYTES) +
         L"]";
  return m;
}

// Every path that the extraction will build, checked before anything is
// written. pasta is full and ends in a backslash.
void Limitar_Caminhos(const std::wstring& pasta, const std::vector<zip::Entrada>& entradas) {
  const auto motivo = [](const std::wstring& o_que, size_t n, size_t limite) {
    return Falha(RECUSADO + o_que + L" caracteres[" + std::to_wstring(n) + L"] limite[" + std::to_wstring(limite) +
                 L"]");
  };
  if (pasta.size() - 1 > LIMITE_PASTA)
    throw motivo(L"pasta de destino longa demais [" + pasta + L"]", pasta.size() - 1, LIMITE_PASTA);
  for (const zip::Entrada& e : entradas) {
    const auto limitar = [&](size_t n, size_t limite) {
      if (n > limite) throw motivo(L"caminho de destino longo demais [" + Nome_Do_Log(e) + L"]", n, limite);
    };
    size_t n = pasta.size();  // the folder so far, with its backslash
    for (size_t i = 0; i < e.partes.size(); ++i) {
      if (!e.pasta && i + 1 == e.partes.size()) {
        limitar(n, LIMITE_PASTA_TEMPORARIO);
        limitar(n + e.partes[i].size(), LIMITE_ARQUIVO);
      } else {
        limitar(n + e.partes[i].size(), LIMITE_PASTA);
      }
      n += e.partes[i].size() + 1;
    }
  }
}

// Every folder that stands already where the extraction writes, the
// destination first, must be a plain folder: a link, junction or mount
// point there, made by anyone before us, would carry the files elsewhere.
// pasta is full and ends in a backslash.
void Recusar_Ligacoes(const std::wstring& pasta, const std::vector<zip::Entrada>& entradas) {
  std::set<std::wstring> vistas;
  // False when missing: nothing below it exists either.
  const auto existe_simples = [&](const std::wstring& caminho) {
    if (vistas.count(caminho)) return true;
    // With its trailing backslash the call would describe the link's target.
    const bool raiz = caminho.size() == 3 && caminho[1] == L':';
    const DWORD atributos =
        GetFileAttributesW((raiz || caminho.back() != L'\\' ? caminho : caminho.substr(0, caminho.size() - 1)).c_str());
    if (atributos == INVALID_FILE_ATTRIBUTES) return false;
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) Recusar_Ligacao(RECUSADO, caminho);
    vistas.insert(caminho);
    return true;
  };
  if (!existe_simples(pasta)) return;
  for (const zip::Entrada& e : entradas) {
    std::wstring caminho = pasta;
    const size_t pastas = e.pasta ? e.partes.size() : e.partes.size() - 1;
    for (size_t i = 0; i < pastas; ++i) {
      caminho += W(e.partes[i]);
      if (!existe_simples(caminho)) break;
      caminho += L'\\';
    }
  }
}

void Datar(HANDLE arquivo, const zip::Entrada& e) {
  FILETIME local, utc;
  if (DosDateTimeToFileTime(e.data_dos, e.hora_dos, &local) && LocalFileTimeToFileTime(&local, &utc))
    SetFileTime(arquivo, nullptr, nullptr, &utc);
}

// The entry is written under a temporary name created in its folder and
// renamed into place there, both by the folder's handle.
void Extrair_Arquivo(zip::Fonte& fonte, const zip::Entrada& e, HANDLE pasta, const std::wstring& caminho_pasta,
                     Nomes_Temporarios& nomes, zip::Memoria& memoria) {
  KernelHandle f;
  win::Status s;
  for (unsigned tentativa = 0;; ++tentativa) {
    s = win::open_below(pasta, nomes.proximo(), GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, f);
    if (s != win::NAME_COLLISION || tentativa == 0xFFFF) break;
  }
  if (s != 0) throw FalhaWin32(L"Arquivo tempor\u00E1rio em [" + caminho_pasta + L"]", win::win32_error(s));
  Temporario temporario(std::move(f));
  DestinoArquivo saida(temporario.get());
  const zip::Erro erro = zip::Extrair(fonte, e, saida, memoria);
  if (erro == zip::Erro::FalhaDeEscrita)
    throw FalhaWin32(L"Arquivo ZIP: falha de escrita [" + Nome_Do_Log(e) + L"]", saida.erro());
  if (erro != zip::Erro::Nenhum)
    throw Falha(L"Arquivo ZIP inv\u00E1lido: " + W(zip::Texto(erro)) + L" [" + Nome_Do_Log(e) + L"]");
  Datar(temporario.get(), e);
  const std::wstring nome = W(e.partes.back());
  if ((s = win::rename_into(temporario.get(), pasta, nome, true)) != 0)
    throw FalhaWin32(L"Arquivo [" + caminho_pasta + nome + L"]", win::win32_error(s));
  temporario.soltar();
}
}  // namespace

void (*deszipar_teste::entre_entradas)(size_t) = nullptr;

bool DesZiparArquivo(const std::wstring& zip_dado, const std::wstring& pasta_dada) {
  try {
    const std::wstring arquivo = Trim(zip_dado);
    // The full form: the length limits apply to it.
    const std::wstring pasta = IncluirBarra(Caminho_Completo(IncluirBarra(pasta_dada)));
    KernelHandle h(CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) throw FalhaWin32(L"Arquivo ZIP [" + arquivo + L"]", GetLastError());
    FonteArquivo fonte(h.get());

    zip::Preparado p;
    const zip::Erro erro = zip::Preparar(fonte, configuracao::ZIP_LIMITE_BYTES, p);
    if (erro != zip::Erro::Nenhum) throw Falha(Motivo_Da_Recusa(erro, p));
    Limitar_Caminhos(pasta, p.entradas);
    Recusar_Ligacoes(pasta, p.entradas);

    Criar_Caminho(pasta);
    Pastas pastas(pasta, Abrir_Destino(pasta));
    Nomes_Temporarios nomes;
    zip::Memoria memoria;
    for (size_t i = 0; i < p.entradas.size(); ++i) {
      if (i > 0 && deszipar_teste::entre_entradas) deszipar_teste::entre_entradas(i);
      const zip::Entrada& e = p.entradas[i];
      const size_t n = e.pasta ? e.partes.size() : e.partes.size() - 1;
      const HANDLE h = pastas.pasta(e.partes, n);
      if (!e.pasta) Extrair_Arquivo(fonte, e, h, n == 0 ? pasta : pastas.caminho(e.partes, n) + L'\\', nomes, memoria);
    }
    return true;
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em DesZiparArquivo", ex);
    return false;
  }
}
