/*
 * Window ties one C++ object to one HWND. create registers the class on first use with dispatch as
 * its procedure and passes this as the creation parameter. dispatch stores that pointer in
 * GWLP_USERDATA at WM_NCCREATE and routes every later message to the virtual handle_message. It
 * clears the pointer at WM_NCDESTROY. Messages arriving before WM_NCCREATE, or after the pointer
 * is cleared, go to DefWindowProcW.
 */
#include "window.h"

namespace ui {

// The pointer is cleared before DestroyWindow. By then the derived part of the object is gone, so
// the destroy messages must reach DefWindowProcW, not a virtual call on a half-destroyed object.
Window::~Window() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Window::show(int how) { ShowWindow(hwnd_, how); }

void Window::close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void Window::create(const wchar_t* class_name, const std::wstring& caption, DWORD style,
                    DWORD ex_style, int x, int y, int width, int height, HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  if (!GetClassInfoExW(instance, class_name, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Window::dispatch;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = class_name;
    RegisterClassExW(&wc);
  }
  CreateWindowExW(ex_style, class_name, caption.c_str(), style, x, y, width, height, owner, nullptr,
                  instance, this);
}

LRESULT Window::handle_message(UINT msg, WPARAM wp, LPARAM lp) { return default_handling(msg, wp, lp); }

LRESULT Window::default_handling(UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK Window::dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    LRESULT r = self->handle_message(msg, wp, lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return r;
  }
  return self->handle_message(msg, wp, lp);
}

int run_message_loop() {
  MSG m;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; the loop stops on both.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

void terminate_application() { PostQuitMessage(0); }

}  // namespace ui
