#include "deszipar.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "configuracao.h"
#include "foundation/arquivos.h"
#include "foundation/falha.h"
#include "foundation/handle.h"
#include "foundation/log.h"
#include "foundation/texto.h"
#include "foundation/zip/leitor_zip.h"
#include "foundation/zip/nome_zip.h"

namespace {
static_assert(sizeof(wchar_t) == sizeof(char16_t));
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Without the "\\?\" form the Windows calls used here take a path of at
// most MAX_PATH - 1 characters; CreateDirectoryW keeps room for an 8.3 name
// in it, and GetTempFileNameW writes up to 14 characters after the folder
// into a MAX_PATH buffer.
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
      if (!WriteFile(h_, dados, pedido, &escrito, nullptr) || escrito == 0) return false;
      dados += escrito;
      n -= escrito;
    }
    return true;
  }

private:
  HANDLE h_;
};

// A temporary file that is deleted unless it was renamed into place.
class Temporario {
public:
  explicit Temporario(std::wstring caminho) : caminho_(std::move(caminho)) {}
  ~Temporario() {
    if (!caminho_.empty()) DeleteFileW(caminho_.c_str());
  }
  Temporario(const Temporario&) = delete;
  Temporario& operator=(const Temporario&) = delete;
  const std::wstring& caminho() const { return caminho_; }
  void soltar() { caminho_.clear(); }

private:
  std::wstring caminho_;
};

void Criar_Pasta(const std::wstring& pasta) {
  if (CreateDirectoryW(pasta.c_str(), nullptr)) return;
  const DWORD erro = GetLastError();
  const DWORD atributos = GetFileAttributesW(pasta.c_str());
  if (erro == ERROR_ALREADY_EXISTS && atributos != INVALID_FILE_ATTRIBUTES &&
      (atributos & FILE_ATTRIBUTE_DIRECTORY))
    return;
  throw FalhaWin32(L"Pasta [" + pasta + L"]", erro == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : erro);
}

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
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT)
      throw Falha(RECUSADO + std::wstring(L"pasta \u00E9 um link, jun\u00E7\u00E3o ou ponto de montagem [") + caminho + L"]");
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

void Extrair_Arquivo(zip::Fonte& fonte, const zip::Entrada& e, const std::wstring& destino) {
  const std::wstring pasta = Pasta_Do_Caminho(destino);
  wchar_t nome_temporario[MAX_PATH];
  if (pasta.size() > LIMITE_PASTA_TEMPORARIO)  // bounded up front; the buffer depends on it
    throw FalhaWin32(L"Arquivo tempor\u00E1rio em [" + pasta + L"]", ERROR_FILENAME_EXCED_RANGE);
  if (!GetTempFileNameW(pasta.c_str(), L"tyz", 0, nome_temporario))
    throw FalhaWin32(L"Arquivo tempor\u00E1rio em [" + pasta + L"]", GetLastError());
  Temporario temporario(nome_temporario);
  {
    KernelHandle f(CreateFileW(temporario.caminho().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw FalhaWin32(L"Arquivo [" + temporario.caminho() + L"]", GetLastError());
    DestinoArquivo saida(f.get());
    const zip::Erro erro = zip::Extrair(fonte, e, saida);
    if (erro == zip::Erro::FalhaDeEscrita)
      throw FalhaWin32(L"Arquivo ZIP: falha de escrita [" + Nome_Do_Log(e) + L"]", GetLastError());
    if (erro != zip::Erro::Nenhum)
      throw Falha(L"Arquivo ZIP inv\u00E1lido: " + W(zip::Texto(erro)) + L" [" + Nome_Do_Log(e) + L"]");
    Datar(f.get(), e);
  }
  if (!MoveFileExW(temporario.caminho().c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw FalhaWin32(L"Arquivo [" + destino + L"]", GetLastError());
  temporario.soltar();
}
}  // namespace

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
    for (const zip::Entrada& e : p.entradas) {
      std::wstring caminho = pasta;
      const size_t pastas = e.pasta ? e.partes.size() : e.partes.size() - 1;
      for (size_t i = 0; i < e.partes.size(); ++i) {
        caminho += W(e.partes[i]);
        if (i < pastas) {
          Criar_Pasta(caminho);
          caminho += L'\\';
        }
      }
      if (!e.pasta) Extrair_Arquivo(fonte, e, caminho);
    }
    return true;
  } catch (const std::exception& ex) {
    Logar_Excecao(L"Erro em DesZiparArquivo", ex);
    return false;
  }
}
