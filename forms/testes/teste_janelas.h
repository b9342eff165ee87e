// Test support for the real windows under Wine: message pumping, real input
// through SendInput, reading the screen, the X server's view and input
// through xdotool, running code while a modal form is
// shown, and a fixture with the two windows over an isolated product key.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "configuracao.h"
#include "forms/janelas.h"
#include "forms/mensagem_f.h"
#include "forms/prin_f.h"
#include "forms/recursos.h"
#include "forms/ui/application.h"
#include "foundation/globais.h"
#include "foundation/teste_chave.h"

// Processes the thread's messages for about ms milliseconds.
inline void Bombear(int ms = 50) {
  ULONGLONG fim = GetTickCount64() + static_cast<ULONGLONG>(ms);
  MSG m;
  do {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;  // the tests' own loop goes on
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  } while (GetTickCount64() < fim);
}

// Pumps until cond holds or ms have passed; the last value of cond.
template <class F>
bool Esperar_Ate(F cond, int ms = 2000) {
  ULONGLONG fim = GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (!cond()) {
    if (GetTickCount64() >= fim) return false;
    Bombear(20);
  }
  return true;
}

// Real input, as the user gives it.
inline void Mover_Mouse(int x, int y) {
  SetCursorPos(x, y);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
  Bombear(60);
}
inline void Botao(bool descer) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = descer ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(in));
  Bombear(60);
}
inline void Clicar(int x, int y) {
  Mover_Mouse(x, y);
  Botao(true);
  Botao(false);
}
// Press at (x, y) of the screen, move by (dx, dy) in a few steps, release.
inline void Arrastar(int x, int y, int dx, int dy) {
  Mover_Mouse(x, y);
  Botao(true);
  for (int i = 1; i <= 4; ++i) Mover_Mouse(x + dx * i / 4, y + dy * i / 4);
  Botao(false);
}
// Keys pressed together, in order, and released in the reverse order
// ({VK_MENU, VK_F4} is Alt+F4), without processing them: they wait in the
// thread's queue.
inline void Enviar_Teclas(std::initializer_list<WORD> juntas) {
  std::vector<INPUT> in;
  for (WORD vk : juntas) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    in.push_back(i);
  }
  for (auto it = juntas.end(); it != juntas.begin();) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *--it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}
inline void Tecla(WORD vk) {
  Enviar_Teclas({vk});
  Bombear(100);
}
// No input nor posted message waits in the thread's queue.
inline bool Fila_Vazia() {
  return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) == 0;
}

// One pixel of the screen as it shows.
inline COLORREF Pixel_Da_Tela(int x, int y) {
  HDC tela = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(tela);
  HBITMAP bmp = CreateCompatibleBitmap(tela, 1, 1);
  HGDIOBJ velho = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, 1, 1, tela, x, y, SRCCOPY);
  COLORREF c = GetPixel(mem, 0, 0);
  SelectObject(mem, velho);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, tela);
  return c;
}

// A rectangle of the screen as it shows, row by row, in one copy: a pixel
// at a time, every pixel is a round trip to the X server.
inline std::vector<COLORREF> Pixels_Da_Tela(const RECT& r) {
  const int w = std::max<int>(r.right - r.left, 0), h = std::max<int>(r.bottom - r.top, 0);
  std::vector<COLORREF> pixels;
  if (w == 0 || h == 0) return pixels;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC tela = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(tela);
  HBITMAP bmp = CreateDIBSection(tela, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp != nullptr) {
    HGDIOBJ velho = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, tela, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* b = static_cast<const uint32_t*>(bits);
    pixels.reserve(static_cast<size_t>(w) * h);
    // A DIB holds blue, green, red: back to a COLORREF.
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
      pixels.push_back(RGB((b[i] >> 16) & 0xFF, (b[i] >> 8) & 0xFF, b[i] & 0xFF));
    SelectObject(mem, velho);
    DeleteObject(bmp);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, tela);
  return pixels;
}

// Under Wine: a shell command run as a Unix program, such as xdotool, which
// sees the windows and gives input as the X server has them. Iniciar_No_X
// starts it and gives the file its output lands in once it has ended;
// Saida_Do_X waits for that (pumping messages) and reads it, "" after ms.
inline std::wstring Iniciar_No_X(const std::string& comando) {
  static int n = 0;
  const std::string saida =
      "/tmp/teste_janelas_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++n);
  std::wstring linha(L"/bin/sh -c \"");
  for (char c : "(" + comando + ") >" + saida + ".parcial 2>&1; mv " + saida + ".parcial " + saida) linha += c;
  linha += L'"';
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};  // Wine fills it with no handles of ours for a Unix program
  if (!CreateProcessW(L"Z:/bin/sh", linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return L"";
  std::wstring arquivo = L"Z:";
  for (char c : saida) arquivo += c;
  return arquivo;
}
inline std::string Saida_Do_X(const std::wstring& arquivo, int ms = 10000) {
  if (arquivo.empty() ||
      !Esperar_Ate([&] { return GetFileAttributesW(arquivo.c_str()) != INVALID_FILE_ATTRIBUTES; }, ms))
    return "";
  std::string texto;
  if (FILE* f = _wfopen(arquivo.c_str(), L"rb")) {
    char b[512];
    for (size_t k; (k = fread(b, 1, sizeof b, f)) > 0;) texto.append(b, k);
    fclose(f);
  }
  DeleteFileW(arquivo.c_str());
  return texto;
}
inline std::string Rodar_No_X(const std::string& comando) { return Saida_Do_X(Iniciar_No_X(comando)); }
// The X window Wine made for a top-level window, in decimal as xdotool
// writes it.
inline std::string Janela_X(HWND h) {
  return std::to_string(reinterpret_cast<uintptr_t>(GetPropW(h, L"__wine_x11_whole_window")));
}

// Runs acao once, about ms after the call, from inside whatever message
// loop runs then (a modal form's). Cancelar drops it if it has not run.
inline std::vector<std::pair<UINT_PTR, std::function<void()>>>& Acoes_Pendentes() {
  static std::vector<std::pair<UINT_PTR, std::function<void()>>> v;
  return v;
}
inline void CALLBACK Rodar_Acao(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto& pendentes = Acoes_Pendentes();
  for (auto it = pendentes.begin(); it != pendentes.end(); ++it)
    if (it->first == id) {
      auto f = std::move(it->second);
      pendentes.erase(it);
      f();
      return;
    }
}
inline UINT_PTR Depois(int ms, std::function<void()> acao) {
  UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(ms), &Rodar_Acao);
  Acoes_Pendentes().emplace_back(id, std::move(acao));
  return id;
}
// True when the action had not run yet.
inline bool Cancelar(UINT_PTR id) {
  KillTimer(nullptr, id);
  auto& pendentes = Acoes_Pendentes();
  for (auto it = pendentes.begin(); it != pendentes.end(); ++it)
    if (it->first == id) {
      pendentes.erase(it);
      return true;
    }
  return false;
}

// A control's rectangle in its form's client coordinates, from the window.
inline RECT Retangulo_No_Form(HWND filho) {
  RECT r;
  GetWindowRect(filho, &r);
  MapWindowPoints(nullptr, GetParent(filho), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline std::wstring Texto_Da_Janela(HWND h) {
  wchar_t b[512];
  GetWindowTextW(h, b, 512);
  return b;
}

class JanelasReais : public ChaveIsolada {
protected:
  static void SetUpTestSuite() { Iniciar_Janelas(); }

  void SetUp() override {
    ChaveIsolada::SetUp();
    ui::reset_termination();
    ui::set_screen_cursor(ui::cursor_default);
    EH_KO_U = false;
  }
  void TearDown() override {
    mensagem.reset();
    prin.reset();
    ui::set_screen_cursor(ui::cursor_default);
    Bombear(20);
    ui::reset_termination();
    prin_detalhe::Usar_Parametros_Do_Processo();
    ChaveIsolada::TearDown();
  }
  // The two windows as the entry makes them, the main one shown.
  void Abrir(std::vector<std::wstring> parametros = {L"C:\\", configuracao::CODIGO_LANCAMENTO, L"x"}) {
    prin_detalhe::Definir_Parametros(parametros);
    prin = std::make_unique<TfrmPrin>();
    mensagem = std::make_unique<TfrmMensagem>();
    prin->set_left(100);
    prin->set_top(80);
    prin->show();
    Bombear(150);
  }
  // A point of a form's client area on the screen.
  static POINT Na_Tela(const ui::Form& f, int x, int y) { return {f.left() + x, f.top() + y}; }

  std::unique_ptr<TfrmPrin> prin;
  std::unique_ptr<TfrmMensagem> mensagem;
};
