#include "forms/ui/application.h"

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "forms/ui/form.h"
#include "forms/ui/gdiplus_flat.h"
#include "foundation/falha.h"

namespace ui {
namespace {
bool g_terminated = false;
int g_cursor = cursor_default;
ULONG_PTR g_gdiplus = 0;
std::vector<HANDLE> g_fonts;

HCURSOR cursor_handle(int cursor) {
  switch (cursor) {
    case cursor_hourglass: return LoadCursorW(nullptr, IDC_WAIT);
    case cursor_hand: return LoadCursorW(nullptr, IDC_HAND);
    default: return LoadCursorW(nullptr, IDC_ARROW);
  }
}
}  // namespace

void initialize_application(const wchar_t* const* font_resources, int font_count) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&icc)) throw Falha(L"InitCommonControlsEx falhou");
  if (g_gdiplus == 0) {
    Gdiplus::GdiplusStartupInput in;
    if (Gdiplus::GdiplusStartup(&g_gdiplus, &in, nullptr) != Gdiplus::Ok)
      throw Falha(L"GdiplusStartup falhou");
  }
  for (int i = 0; i < font_count; ++i) {
    HRSRC r = FindResourceW(nullptr, font_resources[i], MAKEINTRESOURCEW(10) /*RT_RCDATA*/);
    if (r == nullptr) throw FalhaWin32(L"FindResourceW(" + std::wstring(font_resources[i]) + L")", GetLastError());
    HGLOBAL g = LoadResource(nullptr, r);
    void* data = g ? LockResource(g) : nullptr;
    DWORD size = SizeofResource(nullptr, r);
    if (data == nullptr || size == 0) throw Falha(L"Recurso vazio " + std::wstring(font_resources[i]));
    DWORD count = 0;
    HANDLE h = AddFontMemResourceEx(data, size, nullptr, &count);
    if (h == nullptr) throw Falha(L"AddFontMemResourceEx falhou para " + std::wstring(font_resources[i]));
    g_fonts.push_back(h);
  }
}

void finalize_application() {
  for (HANDLE h : g_fonts) RemoveFontMemResourceEx(h);
  g_fonts.clear();
  // GDI+ stays up: pictures may outlive this call in static objects.
}

void run_message_loop(Form& main_form) {
  main_form.show();
  MSG m;
  while (!g_terminated) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void terminate_application() {
  g_terminated = true;
  PostQuitMessage(0);
}

bool terminated() { return g_terminated; }
void reset_termination() { g_terminated = false; }

void set_screen_cursor(int cursor) {
  g_cursor = cursor;
  if (cursor != cursor_default) {
    SetCursor(cursor_handle(cursor));
    return;
  }
  // Back to the cursor of whatever window of ours lies under the pointer.
  POINT p;
  if (!GetCursorPos(&p)) return;
  HWND w = WindowFromPoint(p);
  if (w == nullptr || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) {
    SetCursor(cursor_handle(cursor_default));
    return;
  }
  LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(hit, WM_MOUSEMOVE));
}

int screen_cursor() { return g_cursor; }

HCURSOR screen_cursor_handle() { return cursor_handle(g_cursor); }

}  // namespace ui
