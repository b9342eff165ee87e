/*
 * Keeps a top-level popup window whose messages reach handle_message through the Form pointer
 * stored in GWLP_USERDATA, and lists its drawn and child controls for painting, hit-testing and
 * tab order. The first form made becomes the main form: the others are owned by it, and destroying
 * its window ends the application. Closing goes through close: on_close runs once, a modal loop
 * only gets its result, a close asked for while a handler runs (busy_depth_ above 0) waits in
 * close_pending_ until leave_handler, and otherwise the main form is destroyed and any other one
 * hidden. show_modal disables the thread's other windows and pumps messages until a result is set.
 */
#include "forms/ui/form.h"

#include <windowsx.h>

#include <algorithm>

#include "forms/ui/application.h"
#include "foundation/falha.h"

namespace ui {

namespace {
constexpr wchar_t kClassName[] = L"TyForm";

// The first form made is the main form; the others are owned by it.
Form* g_main_form = nullptr;

// Registers the class once per process; a class already registered also counts as success. Only
// the procedure of the first call is used.
void register_class(WNDPROC proc) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  check_win32(RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS, L"RegisterClassExW");
  done = true;
}

// Creation parameters reach WM_NCCREATE through this.
thread_local Form* t_creating = nullptr;

// The modal form's own window, which is skipped, and every window disabled for it, to enable again
// afterwards.
struct Modal_Ctx {
  HWND self;
  std::vector<HWND> disabled;
};

// The other visible, enabled windows of the thread take no input while a
// modal form is shown.
BOOL CALLBACK disable_other(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<Modal_Ctx*>(lp);
  // Only visible, enabled windows are disabled and recorded, so windows disabled for other reasons
  // stay disabled afterwards.
  if (w != c->self && IsWindowVisible(w) && IsWindowEnabled(w)) {
    EnableWindow(w, FALSE);
    c->disabled.push_back(w);
  }
  // TRUE keeps the enumeration going over all the thread's top-level windows.
  return TRUE;
}

// To the front, on the screen too. Under Wine the X window is raised only
// when no visible window stands above it in the window list, and a topmost
// one (a field's hint still showing) always does, so the window stayed under
// the one it was meant to cover: passing through the topmost band raises it
// past them all, and leaving the band keeps it an ordinary window.
void bring_to_front(HWND h) {
  constexpr UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, flags);
  SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

// A form with no window gets an all-zero rectangle, so its geometry getters return 0.
RECT window_rect(HWND h) {
  RECT r{};
  if (h != nullptr) GetWindowRect(h, &r);
  return r;
}
}  // namespace

// --- Life, geometry, state -----------------------------------------------------

Form::Form(const std::wstring& caption, int client_width, int client_height) : caption_(caption) {
  // The class must exist, with dispatch as its procedure, before the first window is made.
  register_class(&Form::dispatch);
  Form* main = g_main_form;
  // The first form shows in the taskbar and has no owner; a later one is owned by the main form,
  // so it stays above it and goes with it.
  DWORD ex = main == nullptr ? WS_EX_APPWINDOW : 0;
  HWND owner = main == nullptr ? nullptr : main->handle();
  // dispatch picks this up at WM_NCCREATE to bind the new handle to the object.
  t_creating = this;
  HWND h = CreateWindowExW(ex, kClassName, caption.c_str(),
                           WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                           client_width, client_height, owner, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
  // Read at once, before other calls can change the thread's last error.
  DWORD err = GetLastError();
  t_creating = nullptr;
  // A creation refused in WM_NCCREATE leaves hwnd_ set to a dead window.
  if (h == nullptr) hwnd_ = nullptr;
  if (h == nullptr) throw FalhaWin32(L"CreateWindowExW(" + caption + L")", err);
  // Becomes the main form only after the window exists.
  if (main == nullptr) {
    main_form_ = true;
    g_main_form = this;
  }
}

Form::~Form() {
  // USERDATA is cleared before DestroyWindow, so the messages of destruction reach DefWindowProcW
  // and not this half-destroyed object.
  if (g_main_form == this) g_main_form = nullptr;
  main_form_ = false;  // destroying the object asks nothing of the application
  if (hwnd_ != nullptr) {
    HWND h = hwnd_;
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(h);
  }
}

int Form::left() const { return window_rect(hwnd_).left; }
int Form::top() const { return window_rect(hwnd_).top; }
int Form::width() const {
  RECT r = window_rect(hwnd_);
  return r.right - r.left;
}
int Form::height() const {
  RECT r = window_rect(hwnd_);
  return r.bottom - r.top;
}
void Form::set_left(int v) { set_bounds(v, top(), width(), height()); }
void Form::set_top(int v) { set_bounds(left(), v, width(), height()); }
void Form::set_width(int v) { set_bounds(left(), top(), v, height()); }
void Form::set_height(int v) { set_bounds(left(), top(), width(), v); }
void Form::set_client_size(int w, int h) { set_bounds(left(), top(), w, h); }

void Form::center_on_screen() {
  // Example: a screen 1920 wide and a form 400 wide give left 960 - 200 = 760.
  set_bounds(GetSystemMetrics(SM_CXSCREEN) / 2 - width() / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - height() / 2,
             width(), height());
}

// The work area of the monitor nearest the window; when that fails, the primary monitor's work
// area from SystemParametersInfoW.
RECT Form::work_area() const {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  HMONITOR m = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  if (m != nullptr && GetMonitorInfoW(m, &mi) != FALSE) return mi.rcWork;
  RECT r{};
  check_win32(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) != FALSE, L"SystemParametersInfoW(SPI_GETWORKAREA)");
  return r;
}

void Form::set_bounds(int l, int t, int w, int h) {
  // With no window, changes of geometry are silently dropped.
  if (hwnd_ == nullptr) return;
  check_win32(SetWindowPos(hwnd_, nullptr, l, t, w, h, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE,
              L"SetWindowPos(" + caption_ + L")");
}

void Form::set_color(COLORREF c) {
  color_ = c;
  // No erase is asked for: paint fills the whole client area itself.
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

// With the layered style and a colour key, pixels of that colour show through; turning it off only
// removes the layered style.
void Form::set_transparent_color(COLORREF key, bool on) {
  LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  if (!on) {
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    return;
  }
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  check_win32(SetLayeredWindowAttributes(hwnd_, key, 0, LWA_COLORKEY) != FALSE,
              L"SetLayeredWindowAttributes(" + caption_ + L")");
}

bool Form::enabled() const { return hwnd_ != nullptr && IsWindowEnabled(hwnd_); }
void Form::set_enabled(bool on) {
  if (hwnd_ == nullptr) return;
  // Read before any change, to know later whether keys queued while disabled must be dropped.
  const bool was_enabled = IsWindowEnabled(hwnd_) != FALSE;
  if (!on) {
    // A child keeps the focus through its parent's disabling, and with it
    // the keys: the focus leaves the form's controls until it is enabled.
    ChildControl* focus = focused_control();
    if (focus != nullptr) last_focus_ = focus;
    EnableWindow(hwnd_, FALSE);
    // The focus is cleared only when it lies on this form or one of its controls.
    if (focus != nullptr || GetFocus() == hwnd_) SetFocus(nullptr);
    return;
  }
  EnableWindow(hwnd_, TRUE);
  // Keys pressed while it was disabled and still queued are dropped with it.
  if (!was_enabled) {
    MSG m;
    // Pulls every queued key message for this window and throws it away.
    while (PeekMessageW(&m, hwnd_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
  }
  // Give the focus back to the control that had it.
  HWND focus = GetFocus();
  // Given back only when this form is the active window, no control has the focus yet and the
  // remembered control is still visible.
  if (GetActiveWindow() == hwnd_ && (focus == nullptr || focus == hwnd_) && last_focus_ != nullptr &&
      last_focus_->visible())
    SetFocus(last_focus_->handle());
}
bool Form::visible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_); }

// Creation order: the first visible control that is a tab stop.
ChildControl* Form::first_tab_stop() const {
  for (ChildControl* c : children_)
    if (c->tab_stop() && c->visible()) return c;
  return nullptr;
}

// Does nothing when already visible. The focus goes to the control that had it, when still
// visible, else to the first tab stop, else to the form; on_show then runs under run_handler.
void Form::show() {
  if (hwnd_ == nullptr || visible()) return;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  if (focused_control() == nullptr) {
    ChildControl* first = last_focus_ != nullptr && last_focus_->visible() ? last_focus_ : first_tab_stop();
    SetFocus(first != nullptr ? first->handle() : hwnd_);
  }
  run_handler(L"FormShow", [this] { on_show(); });
}

void Form::hide() {
  if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
}

// Repaints synchronously, the child windows included.
void Form::repaint_now() {
  if (hwnd_ != nullptr)
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Form::invalidate(const RECT& r) {
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, &r, FALSE);
}

void Form::set_main_form() {
  Form* old = g_main_form;
  // The previous main form loses the flag, so destroying its window no longer ends the
  // application.
  if (old != nullptr && old != this) old->main_form_ = false;
  main_form_ = true;
  g_main_form = this;
  LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_APPWINDOW);
}

void Form::set_owner(const Form& owner) {
  // A form is never made its own owner.
  if (hwnd_ == nullptr || owner.handle() == hwnd_) return;
  // 0 is also the answer for a form that had no owner: the error tells.
  SetLastError(0);
  LONG_PTR before = SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.handle()));
  check_win32(before != 0 || GetLastError() == 0, L"SetWindowLongPtrW(" + caption_ + L", dono)");
}

// --- Closing -------------------------------------------------------------------

void Form::close() {
  if (hwnd_ == nullptr) return;
  // close_hook_ran_ stays set while a close waits for a handler to end, so the later call from
  // leave_handler does not run on_close again.
  if (!close_hook_ran_) {
    close_hook_ran_ = true;
    on_close();
  }
  // A modal form only gets its result, cancel unless one was set, and the loop in show_modal ends
  // on it; the flag is reset so the next close runs on_close again.
  if (in_modal_loop_) {
    close_hook_ran_ = false;
    if (modal_result_ == result_none) modal_result_ = result_cancel;
    return;
  }
  if (busy_depth_ > 0) {
    close_pending_ = true;  // the running handler must not lose its window
    return;
  }
  close_now();
}

void Form::close_now() {
  close_hook_ran_ = false;
  close_pending_ = false;
  // Destroying the main form's window ends the application through WM_DESTROY; any other form is
  // only hidden and can be shown again.
  if (main_form_)
    destroy_window();
  else
    hide();
}

void Form::request_close_from_outside() {
  // Inside a modal loop close only sets the result, so it runs even while a handler is busy.
  if (busy_depth_ > 0 && !in_modal_loop_) {
    close_pending_ = true;
    return;
  }
  close();
}

void Form::destroy_window() {
  if (hwnd_ != nullptr) check_win32(DestroyWindow(hwnd_) != FALSE, L"DestroyWindow(" + caption_ + L")");
}

// --- Modal showing -------------------------------------------------------------

int Form::show_modal() {
  if (hwnd_ == nullptr) throw Falha(L"show_modal sem janela (" + caption_ + L")");
  if (in_modal_loop_) throw Falha(L"show_modal já em curso (" + caption_ + L")");
  Modal_Ctx ctx{hwnd_, {}};
  // Every other visible, enabled window of this thread stops taking input until Restore runs.
  EnumThreadWindows(GetCurrentThreadId(), &disable_other, reinterpret_cast<LPARAM>(&ctx));
  modal_result_ = result_none;
  in_modal_loop_ = true;
  // The window active before is activated again at the end, when it still exists and is visible.
  HWND before = GetActiveWindow();
  // Restore runs on every way out of the function, a throw included.
  struct Restore {
    Form& f;
    Modal_Ctx& ctx;
    HWND before;
    ~Restore() {
      // Enable the others before hiding, so that activation returns to them.
      for (HWND w : ctx.disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
      f.hide();
      f.in_modal_loop_ = false;
      if (before != nullptr && IsWindow(before) && IsWindowVisible(before)) SetActiveWindow(before);
    }
  } restore{*this, ctx, before};
  bring_to_front(hwnd_);
  ShowWindow(hwnd_, SW_SHOW);
  // Painted and put on the screen before the loop takes any input. Under
  // Wine a window shown again gets a new, empty surface, and its X window
  // maps with no picture of its own: until the first paint reaches the X
  // server, the screen shows what lies beneath (the main window), and the
  // paint waits behind every input message already queued.
  UpdateWindow(hwnd_);
  // GdiFlush pushes the GDI calls still batched for this thread out at once.
  GdiFlush();
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  // Each modal showing starts at the first tab stop, unlike show, which prefers the last focused
  // control.
  ChildControl* first = first_tab_stop();
  SetFocus(first != nullptr ? first->handle() : hwnd_);
  MSG m;
  // The loop ends when a result is set or when the window is destroyed, since WM_NCDESTROY clears
  // hwnd_.
  while (modal_result_ == result_none && hwnd_ != nullptr) {
    // When terminated() reports true, the dialog gives up with cancel.
    if (terminated()) {
      modal_result_ = result_cancel;
      break;
    }
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r == 0) {
      // The WM_QUIT was taken off the queue here, so it is posted again with the same exit code
      // for the outer loop.
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside
      modal_result_ = result_cancel;
      break;
    }
    // GetMessageW returns -1 on error; the dialog ends with cancel instead of spinning.
    if (r == -1) {
      modal_result_ = result_cancel;
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // A window destroyed with no result set also ends as cancel.
  if (modal_result_ == result_none) modal_result_ = result_cancel;
  return modal_result_;
}

void run_message_loop(Form& main_form) {
  // Asked to end before the loop: the main form is never shown, so no input
  // meant for another program's window lands in it.
  if (terminated()) return;
  main_form.show();
  MSG m;
  while (!terminated()) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    // Ends on WM_QUIT (0) or an error (-1).
    if (r == 0 || r == -1) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// --- Focus ---------------------------------------------------------------------

ChildControl* Form::focused_control() const {
  // The control whose own window, or a window inside it, holds the focus.
  HWND f = GetFocus();
  if (f == nullptr) return nullptr;
  for (ChildControl* c : children_)
    if (c->handle() == f || IsChild(c->handle(), f)) return c;
  return nullptr;
}

void Form::focus_next(ChildControl* from, bool backwards) {
  std::vector<ChildControl*> stops;
  // Stops in creation order, skipping hidden and disabled ones.
  for (ChildControl* c : children_)
    if (c->tab_stop() && c->visible() && IsWindowEnabled(c->handle())) stops.push_back(c);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), from);
  // A control not among the stops counts as index 0. Example: 3 stops, from index 0 backwards
  // gives (0 + 3 - 1) % 3 = 2; forwards from index 2 gives 0. With one stop the focus stays put.
  size_t i = it == stops.end() ? 0 : static_cast<size_t>(it - stops.begin());
  size_t n = stops.size();
  i = backwards ? (i + n - 1) % n : (i + 1) % n;
  stops[i]->set_focus();
}

// --- Handlers and the controls' side -------------------------------------------

void Form::enter_handler() { ++busy_depth_; }

void Form::leave_handler() {
  --busy_depth_;
  // Only when the outermost handler ends does a waiting close run, and its failure is reported,
  // not thrown.
  if (busy_depth_ == 0 && close_pending_ && hwnd_ != nullptr) {
    try {
      close();
    } catch (const std::exception& e) {
      report_failure(L"close", &e);
    }
  }
}

void Form::run_event(const wchar_t* event, const std::function<void()>& f) { run_handler(event, f); }

void Form::report_failure(const wchar_t* event, const std::exception* e) {
  // The message names the form's caption and the event, such as caption + "." + "Click".
  ui::report_failure(L"Erro em " + caption_ + L"." + event, e);
}

void Form::attach(DrawnControl* c) { drawn_.push_back(c); }
void Form::attach(ChildControl* c) { children_.push_back(c); }

// Every pointer the form keeps to the control is cleared; erasing from both lists is harmless,
// since the list without it is unchanged.
void Form::detach(Control* c) {
  if (hot_ == c) hot_ = nullptr;
  if (captured_ == c) captured_ = nullptr;
  if (last_focus_ == c) last_focus_ = nullptr;
  drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), c), drawn_.end());
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

void Form::drawn_hidden(DrawnControl* c) {
  if (hot_ == c) hot_ = nullptr;
  if (captured_ == c) captured_ = nullptr;
}

void Form::send_to_back(DrawnControl* c) {
  // Moved to the front of the list: painted first, so below every other drawn control.
  drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), c), drawn_.end());
  drawn_.insert(drawn_.begin(), c);
}

void Form::child_focused(ChildControl* c) { last_focus_ = c; }

// Only the exact handle of a child control matches.
ChildControl* Form::child_of(HWND h) const {
  for (ChildControl* c : children_)
    if (c->handle() == h) return c;
  return nullptr;
}

// --- Mouse ---------------------------------------------------------------------

DrawnControl* Form::drawn_at(POINT p) const {
  // Searched from the last in the list, which is painted on top; hidden controls are skipped.
  // PtInRect leaves out the right and bottom edges.
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
    DrawnControl* c = *it;
    RECT r = c->bounds();
    if (c->visible() && PtInRect(&r, p)) return c;
  }
  return nullptr;
}

void Form::set_hot(DrawnControl* c) {
  // No events when the hot control does not change; the leave runs before the enter.
  if (c == hot_) return;
  DrawnControl* old = hot_;
  hot_ = c;
  if (old != nullptr && old->on_mouse_leave) run_handler(L"MouseLeave", [&] { old->on_mouse_leave(); });
  if (c != nullptr && c->on_mouse_enter) run_handler(L"MouseEnter", [&] { c->on_mouse_enter(); });
}

void Form::mouse_button(UINT msg, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  MouseButton b = MouseButton::left;
  bool down = false;
  switch (msg) {
    case WM_LBUTTONDOWN: down = true; [[fallthrough]];
    case WM_LBUTTONUP: b = MouseButton::left; break;
    case WM_RBUTTONDOWN: down = true; [[fallthrough]];
    case WM_RBUTTONUP: b = MouseButton::right; break;
    case WM_MBUTTONDOWN: down = true; [[fallthrough]];
    case WM_MBUTTONUP: b = MouseButton::middle; break;
  }
  // A press counts only over a drawn control; the form takes the capture so the release arrives
  // even outside its window. Only the left button starts a click.
  if (down) {
    DrawnControl* c = drawn_at(p);
    if (c == nullptr) return;
    captured_ = c;
    if (b == MouseButton::left) clicked_ = c;
    SetCapture(hwnd_);
    if (c->on_mouse_down)
      run_handler(L"MouseDown", [&] { c->on_mouse_down(b, p.x - c->left(), p.y - c->top()); });
    return;
  }
  // The release goes to the control that got the press, when there is one, else to the one under
  // the pointer.
  DrawnControl* c = captured_ != nullptr ? captured_ : drawn_at(p);
  bool any_down = (GetKeyState(VK_LBUTTON) | GetKeyState(VK_RBUTTON) | GetKeyState(VK_MBUTTON)) & 0x8000;
  // The capture is dropped when no button is still held, or when the left button comes up during a
  // capture.
  if (!any_down || (b == MouseButton::left && captured_ != nullptr)) {
    captured_ = nullptr;
    if (GetCapture() == hwnd_) ReleaseCapture();
  }
  if (c == nullptr) return;
  RECT r = c->bounds();
  // A click needs the left button, the same control as the press, that control still visible and
  // the pointer still inside it.
  bool click = b == MouseButton::left && clicked_ == c && c->visible() && PtInRect(&r, p);
  if (b == MouseButton::left) clicked_ = nullptr;
  // As the form libraries do: the click, then the release.
  if (click && c->on_click) run_handler(L"Click", [&] { c->on_click(); });
  if (c->on_mouse_up) run_handler(L"MouseUp", [&] { c->on_mouse_up(b, p.x - c->left(), p.y - c->top()); });
}

void Form::mouse_move(LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // WM_MOUSELEAVE must be asked for again after each leave; mouse_left_form clears the flag for
  // that.
  if (!tracking_leave_) {
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd_, 0};
    tracking_leave_ = TrackMouseEvent(&t) != FALSE;
  }
  DrawnControl* under = drawn_at(p);
  set_hot(under);
  // Under a capture the moves go to the pressed control, while the hot control still follows the
  // pointer.
  DrawnControl* c = captured_ != nullptr ? captured_ : under;
  if (c != nullptr && c->on_mouse_move)
    run_handler(L"MouseMove", [&] { c->on_mouse_move(p.x - c->left(), p.y - c->top()); });
}

void Form::mouse_left_form() {
  tracking_leave_ = false;
  // During a capture the hot control stays until the button is released.
  if (captured_ == nullptr) set_hot(nullptr);
}

// --- Painting ------------------------------------------------------------------

void Form::paint(HDC dc) {
  // Double buffering: a memory bitmap is filled with the form's colour, each visible drawn control
  // paints in list order, clipped to its bounds with the DC state saved and restored around it,
  // and one BitBlt puts it all on screen. A zero-sized client area paints nothing.
  RECT cr;
  GetClientRect(hwnd_, &cr);
  int w = cr.right, h = cr.bottom;
  if (w <= 0 || h <= 0) return;
  MemoryDc mem(CreateCompatibleDC(dc));
  Bitmap bmp(CreateCompatibleBitmap(dc, w, h));
  if (!mem || !bmp) throw Falha(L"Sem memória para pintar " + caption_);
  Selection with_bitmap(mem.get(), bmp.get());
  {
    Brush back(CreateSolidBrush(color_));
    FillRect(mem.get(), &cr, back.get());
  }
  for (DrawnControl* c : drawn_) {
    if (!c->visible()) continue;
    RECT r = c->bounds();
    SavedDc saved(mem.get());
    IntersectClipRect(mem.get(), r.left, r.top, r.right, r.bottom);
    c->paint(mem.get());
  }
  BitBlt(dc, 0, 0, w, h, mem.get(), 0, 0, SRCCOPY);
}

// --- Messages ------------------------------------------------------------------

LRESULT CALLBACK Form::dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The handle and the object pointer are bound at WM_NCCREATE; a message with no pointer in
  // USERDATA, before that or after WM_NCDESTROY, gets the default handling.
  if (msg == WM_NCCREATE && t_creating != nullptr) {
    t_creating->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(t_creating));
    t_creating = nullptr;
  }
  Form* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->handle_message(msg, wp, lp);
  } catch (const std::exception& e) {
    self->report_failure(L"mensagem", &e);
  } catch (...) {
    self->report_failure(L"mensagem", nullptr);
  }
  // After a reported exception the message still gets its default handling.
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Form::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  using Step = std::optional<LRESULT> (Form::*)(UINT, WPARAM, LPARAM);
  // Each step returns a value when it handled the message and nullopt otherwise; the first that
  // handles it wins, so the order matters.
  static constexpr Step steps[] = {&Form::paint_message, &Form::mouse_message, &Form::key_message,
                                   &Form::child_message, &Form::focus_message, &Form::close_message,
                                   &Form::destroy_message};
  for (Step step : steps)
    if (std::optional<LRESULT> r = (this->*step)(msg, wp, lp)) return *r;
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

std::optional<LRESULT> Form::paint_message(UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PaintDc dc(hwnd_);
      paint(dc.get());
      return 0;
    }
    case WM_ERASEBKGND:
      // Nonzero says the background is done; paint covers every pixel from its buffer, so no erase
      // flickers under it.
      return 1;
    case WM_SIZE:
      // Shapes that fill the form follow the new client size, carried in the low and high words of
      // lp.
      for (DrawnControl* c : drawn_)
        if (auto* s = dynamic_cast<Shape*>(c); s != nullptr && s->fills_form())
          s->set_bounds(0, 0, LOWORD(lp), HIWORD(lp));
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
  }
  return std::nullopt;
}

std::optional<LRESULT> Form::mouse_message(UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_SETCURSOR:
      // A cursor other than cursor_default takes the place of the class arrow, and TRUE stops the
      // default handling.
      if (screen_cursor() != cursor_default) {
        SetCursor(screen_cursor_handle());
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      mouse_button(msg, lp);
      return 0;
    case WM_MOUSEMOVE:
      mouse_move(lp);
      return 0;
    case WM_MOUSELEAVE:
      mouse_left_form();
      return 0;
    case WM_CAPTURECHANGED:
      // The capture went to another window, so no drawn control is captured any more.
      if (reinterpret_cast<HWND>(lp) != hwnd_) captured_ = nullptr;
      return 0;
  }
  return std::nullopt;
}

std::optional<LRESULT> Form::key_message(UINT msg, WPARAM wp, LPARAM) {
  if (msg < WM_KEYFIRST || msg > WM_KEYLAST) return std::nullopt;
  // A disabled form takes no key, nor Alt+F4 as a close request.
  if (!enabled()) return 0;
  // Only WM_KEYDOWN is handled here; other key messages of an enabled form get the default
  // handling.
  if (msg != WM_KEYDOWN) return std::nullopt;
  // The form's on_key_down runs only when no child control has the focus; the keys of a focused
  // control go through its own handle_message.
  if (focused_control() == nullptr) {
    int key = static_cast<int>(wp);
    run_handler(L"KeyDown", [&] { on_key_down(key); });
  }
  return 0;
}

std::optional<LRESULT> Form::child_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Only notifications from a listed child control are passed on, each under run_handler; an
      // lp of 0 carries no control.
      if (ChildControl* c = lp != 0 ? child_of(reinterpret_cast<HWND>(lp)) : nullptr) {
        int code = HIWORD(wp);
        run_handler(L"Notificação", [&] { c->notified(code); });
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (ChildControl* c = child_of(reinterpret_cast<HWND>(lp)))
        if (HBRUSH b = c->colors(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
      break;
  }
  return std::nullopt;
}

std::optional<LRESULT> Form::focus_message(UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_ACTIVATE:
      // Deactivation remembers the focused control; activation gives it the focus back and returns
      // 0, so the default handling does not move the focus to the form.
      if (LOWORD(wp) == WA_INACTIVE) {
        if (ChildControl* f = focused_control()) last_focus_ = f;
      } else if (enabled() && last_focus_ != nullptr && last_focus_->visible()) {
        SetFocus(last_focus_->handle());
        return 0;
      }
      break;
    case WM_SETFOCUS:
      // Focus landing on the form itself is passed on to the remembered control.
      if (enabled() && last_focus_ != nullptr && last_focus_->visible()) SetFocus(last_focus_->handle());
      return 0;
  }
  return std::nullopt;
}

std::optional<LRESULT> Form::close_message(UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      request_close_from_outside();
      return 0;
    case WM_SYSCOMMAND:
      // The taskbar's close: the default handling drops it for a disabled
      // window, which the form is while a handler runs; it waits instead.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        request_close_from_outside();
        return 0;
      }
      break;
    case WM_QUERYENDSESSION:
      // An installation under way is not cut short by the end of the session.
      return busy_depth_ > 0 ? FALSE : TRUE;
    case WM_ENDSESSION:
      // A nonzero wp means the session does end.
      if (wp != 0) request_close_from_outside();
      return 0;
  }
  return std::nullopt;
}

std::optional<LRESULT> Form::destroy_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DESTROY:
      // Only the main form's destruction ends the application, and only once, since the flag is
      // cleared first.
      if (main_form_) {
        main_form_ = false;
        g_main_form = nullptr;
        terminate_application();
      }
      return 0;
    case WM_NCDESTROY: {
      HWND h = hwnd_;
      // USERDATA and hwnd_ are cleared, so later messages skip this object and no mouse pointer of
      // the form outlives the window.
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      hot_ = captured_ = clicked_ = nullptr;
      return DefWindowProcW(h, msg, wp, lp);
    }
  }
  return std::nullopt;
}

}  // namespace ui
