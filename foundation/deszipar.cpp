#include "deszipar.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "configuracao.h"
#include "foundation/arquivos.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/pastas_seguras.h"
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
  if (erro == zip::Erro::DiretorioGrande)
    m += L" tamanho[" + std::to_wstring(p.diretorio) + L"] limite[" + std::to_wstring(zip::DIRETORIO_MAXIMO) + L"]";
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
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) pastas_seguras::Recusar_Ligacao(RECUSADO, caminho);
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

// A test seam: the product never sets it, and it stays null there; only
// the extraction's tests do, to change the destination between entries.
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
    pastas_seguras::Pastas pastas(pasta, pastas_seguras::Abrir_Destino(pasta));
    Nomes_Temporarios nomes;
    zip::Memoria memoria;
    for (size_t i = 0; i < p.entradas.size(); ++i) {
      if (i > 0 && deszipar_teste::entre_entradas) deszipar_teste::entre_entradas(i);  // tests only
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
