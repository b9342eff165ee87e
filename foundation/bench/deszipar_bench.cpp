// The extraction of two archives beside the least that plain Win32 calls
// spend making the same folders and files, each file written under a
// temporary name and renamed into place:
//   - 4,000 small files (200 bytes to 3 KiB) in 40 folders;
//   - one file of 64 MiB, as the installer's own packages hold.
// The plain calls and the extraction alternate, three rounds, into fresh
// folders; each figure is the best of its three.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/deszipar.h"
#include "foundation/teste_pastas.h"
#include "foundation/teste_zip.h"

namespace {
struct Arquivo {
  std::wstring pasta;  // "" or a name, without a backslash
  std::wstring nome;
  std::string dados;
};

double Segundos() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Text-like bytes that deflate about as program files do.
std::string Dados(uint32_t& semente, size_t n) {
  static const char* const palavras[] = {"instalador ", "servico ", "pacote ", "TellurYvo ", "\r\n", "0x4F2A ",
                                         "registro ", "pasta ", "arquivo ", "versao 1.0.0.0 "};
  std::string r;
  r.reserve(n + 16);
  while (r.size() < n) {
    semente = semente * 1664525u + 1013904223u;
    if (semente >> 28 < 6) {
      r += palavras[(semente >> 8) % 10];
    } else {
      r += static_cast<char>(semente >> 16);
      r += static_cast<char>(semente >> 8);
    }
  }
  r.resize(n);
  return r;
}

std::string Utf8(const std::wstring& s) {  // ASCII names only
  return std::string(s.begin(), s.end());
}

// A deflated archive of the files, with the folders' own entries.
void Escrever_Zip(const std::wstring& caminho, const std::vector<Arquivo>& arquivos) {
  std::vector<std::pair<std::string, std::string>> entradas;
  std::wstring ultima;
  for (const Arquivo& a : arquivos) {
    if (!a.pasta.empty() && a.pasta != ultima) entradas.emplace_back(Utf8(a.pasta) + "/", "");
    ultima = a.pasta;
    entradas.emplace_back((a.pasta.empty() ? "" : Utf8(a.pasta) + "/") + Utf8(a.nome), a.dados);
  }
  std::ofstream(caminho.c_str(), std::ios::binary) << teste_zip::Zip(entradas, true);
}

// The same folders and files through plain Win32 calls. False on a failure.
bool Chamadas_Simples(const std::wstring& destino, const std::vector<Arquivo>& arquivos) {
  if (!CreateDirectoryW(destino.c_str(), nullptr)) return false;
  std::wstring ultima;
  unsigned n = 0;
  for (const Arquivo& a : arquivos) {
    const std::wstring pasta = destino + (a.pasta.empty() ? L"" : a.pasta + L"\\");
    if (!a.pasta.empty() && a.pasta != ultima && !CreateDirectoryW(pasta.c_str(), nullptr)) return false;
    ultima = a.pasta;
    wchar_t temporario[16];
    wsprintfW(temporario, L"tyz%04X.tmp", ++n & 0xFFFF);
    const std::wstring t = pasta + temporario;
    HANDLE h = CreateFileW(t.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    for (size_t feito = 0; feito < a.dados.size();) {
      DWORD escrito = 0;
      const DWORD pedido = static_cast<DWORD>(std::min<size_t>(a.dados.size() - feito, 1u << 20));
      if (!WriteFile(h, a.dados.data() + feito, pedido, &escrito, nullptr) || escrito == 0) {
        CloseHandle(h);
        return false;
      }
      feito += escrito;
    }
    CloseHandle(h);
    if (!MoveFileExW(t.c_str(), (pasta + a.nome).c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  }
  return true;
}

struct Figuras {
  double simples = 1e9, extracao = 1e9;
};

bool Medir(const wchar_t* titulo, const std::wstring& raiz, const std::vector<Arquivo>& arquivos, Figuras& f) {
  const std::wstring zip = raiz + titulo + std::wstring(L".zip");
  Escrever_Zip(zip, arquivos);
  for (int rodada = 0; rodada < 3; ++rodada) {
    const std::wstring simples = raiz + L"simples\\", extraido = raiz + L"extraido\\";
    double t = Segundos();
    if (!Chamadas_Simples(simples, arquivos)) return false;
    f.simples = std::min(f.simples, Segundos() - t);
    t = Segundos();
    if (!DesZiparArquivo(zip, extraido)) return false;
    f.extracao = std::min(f.extracao, Segundos() - t);
    Apagar_Arvore(simples);
    Apagar_Arvore(extraido);
  }
  DeleteFileW(zip.c_str());
  return true;
}
}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp)) return 1;
  const std::wstring raiz = std::wstring(temp) + L"deszipar_bench_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  if (!CreateDirectoryW(raiz.c_str(), nullptr)) return 1;

  uint32_t semente = 1;
  std::vector<Arquivo> pequenos;
  for (int p = 0; p < 40; ++p)
    for (int a = 0; a < 100; ++a) {
      semente = semente * 1664525u + 1013904223u;
      pequenos.push_back({L"pasta" + std::to_wstring(p), L"arquivo" + std::to_wstring(a) + L".txt",
                          Dados(semente, 200 + semente % 2900)});
    }
  const std::vector<Arquivo> grande{{L"", L"TELLURYVO.EXE", Dados(semente, 64u << 20)}};

  Figuras fp, fg;
  const bool ok = Medir(L"pequenos", raiz, pequenos, fp) && Medir(L"grande", raiz, grande, fg);
  Apagar_Arvore(raiz);
  if (!ok) {
    std::printf("FAILED: a step of the bench failed\n");
    return 1;
  }
  std::printf("4000 small files in 40 folders: extraction %.3f s, plain Win32 calls %.3f s: %.2fx\n", fp.extracao,
              fp.simples, fp.extracao / fp.simples);
  std::printf("one file of 64 MiB:             extraction %.3f s, plain Win32 calls %.3f s: %.2fx\n", fg.extracao,
              fg.simples, fg.extracao / fg.simples);
  return 0;
}
