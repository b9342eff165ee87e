/*
 * Wraps Win32 edit, static and progress-bar windows as controls of a form. ChildControl creates
 * the child window under the form's handle, subclasses it so that every message passes through
 * handle_message with this object as the reference data, gives it a font and registers it with the
 * form through attach. The destructor detaches it and removes the subclass before destroying the
 * window. Keys are filtered on the way: a disabled form drops them, Tab moves the focus through
 * the form's focus_next, and Enter, Tab and Esc characters never reach the field. The form hands
 * WM_COMMAND codes to notified and colour requests to colors, which the subclasses turn into
 * on_change, on_click and their background brush.
 */
#include "forms/ui/child.h"

#include <commctrl.h>

#include <algorithm>

#include "forms/ui/application.h"
#include "foundation/falha.h"

namespace ui {

namespace {
// Reads into a buffer one longer than the reported length, for the terminating null, then cuts the
// string to the count actually copied; a zero or negative count gives an empty string. Example:
// "abc" gives n = 3, a buffer of 4 and got = 3, so the result has 3 characters.
std::wstring window_text(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(h, t.data(), n + 1);
  t.resize(static_cast<size_t>(std::max(0, got)));
  return t;
}

// A failed SetWindowTextW goes to check_win32 with a label naming the kind of control, such as
// "SetWindowTextW(edit)".
void set_window_text(HWND h, const std::wstring& t, const wchar_t* what) {
  check_win32(SetWindowTextW(h, t.c_str()) != FALSE, std::wstring(L"SetWindowTextW(") + what + L")");
}

// Returns an owning Brush or throws Falha, so a caller never holds a null brush.
Brush solid_brush(COLORREF c) {
  Brush b(CreateSolidBrush(c));
  if (!b) throw Falha(L"CreateSolidBrush falhou");
  return b;
}
}  // namespace

// --- ChildControl --------------------------------------------------------------

ChildControl::ChildControl(ControlHost& form, const wchar_t* window_class, DWORD style, int left, int top,
                           int width, int height, bool tab_stop)
    : Control(form, left, top, width, height), tab_stop_(tab_stop) {
  // A WS_CHILD window cannot be made without a parent, so a form whose window is gone is refused
  // before any creation.
  if (form.handle() == nullptr) throw Falha(L"Controle sem janela mãe");
  // The window starts with empty text; WS_TABSTOP is added only for tab stops, and the subclass's
  // own style bits are added on top of the shared ones.
  hwnd_ = CreateWindowExW(0, window_class, L"",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (tab_stop ? WS_TABSTOP : 0) | style,
                          left, top, width, height, form.handle(), nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  check_win32(hwnd_ != nullptr, L"CreateWindowExW(" + std::wstring(window_class) + L")");
  // Subclass id 1 with this as the reference data is how subclass_proc finds the object again. On
  // failure the new window is destroyed before throwing, because this destructor never runs for a
  // constructor that throws.
  if (!SetWindowSubclass(hwnd_, &ChildControl::subclass_proc, 1, reinterpret_cast<DWORD_PTR>(this))) {
    DestroyWindow(hwnd_);
    throw Falha(L"SetWindowSubclass falhou");
  }
  // Controls made later lie above those made before.
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The font handle is kept in hfont_ for as long as the window uses it; FALSE skips a redraw of
  // the just-made window.
  hfont_ = make_font(font_);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.get()), FALSE);
  // Attached last, so the form only ever lists a control whose window and subclass already exist.
  form_.attach(this);
}

// Detached first, so the form stops routing to it. The subclass is removed before DestroyWindow so
// that messages sent during destruction do not reach handle_message. IsWindow covers a window
// already destroyed along with its parent.
ChildControl::~ChildControl() {
  form_.detach(this);
  if (hwnd_ != nullptr) {
    RemoveWindowSubclass(hwnd_, &ChildControl::subclass_proc, 1);
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
}

// SW_SHOWNA shows the window without activating it; visible_ is what the form's tab order and
// focus restoring check.
void ChildControl::set_visible(bool on) {
  visible_ = on;
  ShowWindow(hwnd_, on ? SW_SHOWNA : SW_HIDE);
}

void ChildControl::set_focus() {
  if (hwnd_ != nullptr) SetFocus(hwnd_);
}

// True only when this window itself holds the focus, not a window inside it.
bool ChildControl::focused() const { return hwnd_ != nullptr && GetFocus() == hwnd_; }

void ChildControl::bring_to_front() {
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The new font is made first, so a throwing make_font leaves the old font and spec in place. The
// old handle is released only by the move assignment after WM_SETFONT has switched the window
// over, so the window never refers to a deleted font.
void ChildControl::set_font(const FontSpec& f) {
  Font h = make_font(f);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(h.get()), TRUE);
  hfont_ = std::move(h);
  font_ = f;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Control::set_bounds has already stored the new left_, top_, width_ and height_; the window is
// moved to them with its z-order kept.
void ChildControl::bounds_changed(const RECT&) {
  check_win32(SetWindowPos(hwnd_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE,
              L"SetWindowPos(controle)");
}

LRESULT ChildControl::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  // The keys of a disabled form reach none of its controls.
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST && !form_.enabled()) return 0;
  switch (msg) {
    case WM_KEYDOWN: {
      int key = static_cast<int>(wp);
      // The key handler runs before the control sees the key, under the form's run_event, which
      // catches what it throws.
      if (on_key_down) form_.run_event(L"KeyDown", [&] { on_key_down(key); });
      // The handler may have destroyed the window, so nothing more is done with it then.
      if (hwnd_ == nullptr || !IsWindow(hwnd_)) return 0;
      // The high bit of GetKeyState(VK_SHIFT) says Shift is held, which makes Tab go backwards;
      // returning 0 keeps the key from the window itself.
      if (key == VK_TAB) {
        form_.focus_next(this, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return 0;
      }
      break;
    }
    case WM_CHAR:
      // Enter, Tab and Esc are keys of the form, not characters of a field.
      if (wp == L'\r' || wp == L'\t' || wp == 27) return 0;
      break;
    // The form records this control as the last focused one, to give the focus back after
    // deactivation or disabling; the default handling still runs.
    case WM_SETFOCUS:
      form_.child_focused(this);
      break;
  }
  // Every message not consumed above goes on to the window's own procedure.
  return DefSubclassProc(hwnd_, msg, wp, lp);
}

// Exceptions must not cross back into the system's dispatch, so they are reported to the form and
// the message falls back to its default handling.
LRESULT CALLBACK ChildControl::subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data) {
  auto* self = reinterpret_cast<ChildControl*>(data);
  try {
    return self->handle_message(msg, wp, lp);
  } catch (const std::exception& e) {
    self->form_.report_failure(L"controle", &e);
  } catch (...) {
    self->form_.report_failure(L"controle", nullptr);
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// --- ColoredChild --------------------------------------------------------------

ColoredChild::ColoredChild(ControlHost& form, const wchar_t* window_class, DWORD style, int left, int top,
                           int width, int height, bool tab_stop, COLORREF background)
    : ChildControl(form, window_class, style, left, top, width, height, tab_stop),
      background_(background),
      brush_(CreateSolidBrush(background)) {}

// The new brush first, so that a failure keeps the old one.
void ColoredChild::set_color(COLORREF c) {
  // solid_brush throws before brush_ is assigned, so a failure keeps both the old brush and the
  // old colour.
  brush_ = solid_brush(c);
  background_ = c;
  InvalidateRect(handle(), nullptr, TRUE);
}

// Answers the form's WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC: text in the font's colour on a cell of
// the background colour, and the returned brush, still owned by brush_, paints the rest.
HBRUSH ColoredChild::colors(HDC dc) {
  SetTextColor(dc, font().color);
  SetBkColor(dc, background_);
  return brush_.get();
}

// --- Edit ----------------------------------------------------------------------

Edit::Edit(ControlHost& form, int left, int top, int width, int height)
    : ColoredChild(form, WC_EDITW, ES_LEFT | ES_AUTOHSCROLL, left, top, width, height, true, RGB(255, 255, 255)) {}

std::wstring Edit::text() const { return window_text(handle()); }

void Edit::set_text(const std::wstring& t) { set_window_text(handle(), t, L"edit"); }

// A character of 0 turns masking off; the edit is repainted to show the change at once.
void Edit::set_password_char(wchar_t c) {
  SendMessageW(handle(), EM_SETPASSWORDCHAR, c, 0);
  InvalidateRect(handle(), nullptr, TRUE);
}

// hint_ is stored first because lpszText points into its buffer. The tool is keyed on the edit's
// handle (TTF_IDISHWND) with the form as its window, so an update finds it with the same hwnd and
// uId.
void Edit::set_hint(const std::wstring& hint) {
  hint_ = hint;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = form_.handle();
  ti.uId = reinterpret_cast<UINT_PTR>(handle());
  ti.lpszText = hint_.data();
  // The tooltip is made only once; later calls just change its text.
  if (tooltip_) {
    SendMessageW(tooltip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  // A topmost popup owned by the form, so it shows above other windows and goes away with the
  // form.
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_.handle(),
                                 nullptr, GetModuleHandleW(nullptr), nullptr));
  check_win32(tooltip_.valid(), L"CreateWindowExW(tooltip)");
  // TTF_SUBCLASS lets the tooltip watch the edit's mouse messages itself, so it shows with no
  // relaying from this code.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  if (!SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) throw Falha(L"TTM_ADDTOOL falhou");
}

void Edit::notified(int code) {
  // Every other edit notification is ignored.
  if (code == EN_CHANGE && on_change) on_change();
}

// --- StaticText ----------------------------------------------------------------

StaticText::StaticText(ControlHost& form, int left, int top, int width, int height, const std::wstring& text)
    : ColoredChild(form, WC_STATICW, SS_LEFT | SS_NOTIFY, left, top, width, height, false,
                   GetSysColor(COLOR_WINDOW)) {
  // The text is set after the base constructor, since the window must exist first; SS_NOTIFY in
  // the style is what makes it send the click codes.
  set_caption(text);
}

std::wstring StaticText::caption() const { return window_text(handle()); }

void StaticText::set_caption(const std::wstring& t) { set_window_text(handle(), t, L"static"); }

void StaticText::notified(int code) {
  // A double click also counts as a click.
  if ((code == STN_CLICKED || code == STN_DBLCLK) && on_click) on_click();
}

// --- ProgressBar ---------------------------------------------------------------

ProgressBar::ProgressBar(ControlHost& form, int left, int top, int width, int height)
    : ChildControl(form, PROGRESS_CLASSW, 0, left, top, width, height, false) {
  // The range is 0 to maximum_, 100 by default; PBM_SETRANGE32 takes the low bound in wParam and
  // the high one in lParam.
  SendMessageW(handle(), PBM_SETRANGE32, 0, maximum_);
}

int ProgressBar::position() const { return static_cast<int>(SendMessageW(handle(), PBM_GETPOS, 0, 0)); }

void ProgressBar::set_position(int p) {
  // Clamped first: with a maximum of 100, 150 becomes 100 and -5 becomes 0.
  SendMessageW(handle(), PBM_SETPOS, static_cast<WPARAM>(std::clamp(p, 0, maximum_)), 0);
}

void ProgressBar::set_maximum(int m) {
  // A negative maximum becomes 0, giving the range 0 to 0.
  maximum_ = std::max(0, m);
  SendMessageW(handle(), PBM_SETRANGE32, 0, maximum_);
}

}  // namespace ui
