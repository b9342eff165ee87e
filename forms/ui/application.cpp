/*
 * Keeps the layer's process-wide state in file-local globals behind the header's functions.
 * initialize_application registers the common controls, starts GDI+ only while its token is zero,
 * and keeps one handle per font resource until finalize_application clears them.
 * terminate_application raises a flag that terminated() reports and posts the quit.
 * set_screen_cursor either forces a system cursor or, on cursor_default, has the window under the
 * pointer choose its own.
 */
#include "forms/ui/application.h"

#include <commctrl.h>

#include <vector>

#include "forms/ui/gdiplus_flat.h"
#include "forms/ui/owners.h"
#include "foundation/falha.h"
#include "foundation/recurso.h"

namespace ui {
namespace {
bool g_terminated = false;
Cursor g_cursor = cursor_default;
// Zero means GDI+ is not started; a later initialize_application with a nonzero token skips
// GdiplusStartup.
ULONG_PTR g_gdiplus = 0;
std::vector<FontResource> g_fonts;
std::wstring g_default_face;
FailureHook g_failure_hook = nullptr;

HCURSOR cursor_handle(Cursor cursor) {
  switch (cursor) {
    case cursor_hourglass: return LoadCursorW(nullptr, IDC_WAIT);
    case cursor_hand: return LoadCursorW(nullptr, IDC_HAND);
    // cursor_default and any value outside the enum both give the arrow.
    default: return LoadCursorW(nullptr, IDC_ARROW);
  }
}
}  // namespace

void check_win32(bool ok, const std::wstring& call) {
  if (!ok) throw FalhaWin32(call, GetLastError());
}

void initialize_application(const wchar_t* const* font_resources, int font_count) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&icc)) throw Falha(L"InitCommonControlsEx falhou");
  if (g_gdiplus == 0) {
    Gdiplus::GdiplusStartupInput in;
    if (Gdiplus::GdiplusStartup(&g_gdiplus, &in, nullptr) != Gdiplus::Ok)
      throw Falha(L"GdiplusStartup falhou");
  }
  // With the default arguments (null list, count 0) no font is registered.
  for (int i = 0; i < font_count; ++i) {
    const Dados_Do_Recurso font = Recurso_Binario(font_resources[i]);
    DWORD count = 0;
    // The resource's bytes are passed as they lie; count receives how many fonts the call added.
    FontResource h(AddFontMemResourceEx(const_cast<void*>(font.dados), font.tamanho, nullptr, &count));
    if (!h) throw Falha(L"AddFontMemResourceEx falhou para " + std::wstring(font_resources[i]));
    g_fonts.push_back(std::move(h));
  }
}

void finalize_application() {
  g_fonts.clear();
  // GDI+ stays up: pictures may outlive this call in static objects.
}

void terminate_application() {
  g_terminated = true;
  PostQuitMessage(0);
}

bool terminated() { return g_terminated; }
void reset_termination() { g_terminated = false; }

void set_screen_cursor(Cursor cursor) {
  g_cursor = cursor;
  if (cursor != cursor_default) {
    SetCursor(cursor_handle(cursor));
    return;
  }
  // Back to the cursor of whatever window of ours lies under the pointer.
  POINT p;
  if (!GetCursorPos(&p)) return;
  HWND w = WindowFromPoint(p);
  // A pointer over no window, or over a window of another thread, gets the arrow directly.
  if (w == nullptr || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) {
    SetCursor(cursor_handle(cursor_default));
    return;
  }
  // Hit-testing first gives WM_SETCURSOR the area code a real mouse move would carry, so the
  // window picks its usual cursor there.
  LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(hit, WM_MOUSEMOVE));
}

Cursor screen_cursor() { return g_cursor; }
HCURSOR screen_cursor_handle() { return cursor_handle(g_cursor); }

void set_default_font_face(const std::wstring& face) { g_default_face = face; }
const std::wstring& default_font_face() { return g_default_face; }

void set_failure_hook(FailureHook hook) { g_failure_hook = hook; }
void report_failure(const std::wstring& text, const std::exception* e) {
  if (g_failure_hook != nullptr) g_failure_hook(text, e);
}

}  // namespace ui
