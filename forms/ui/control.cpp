#include "forms/ui/control.h"

#include <commctrl.h>

#include <algorithm>

#include "forms/ui/form.h"
#include "foundation/falha.h"

namespace ui {

namespace {
HFONT make_font(const FontSpec& f) {
  HFONT h = CreateFontW(f.height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, DEFAULT_PITCH, f.face.c_str());
  if (h == nullptr) throw Falha(L"CreateFontW(" + f.face + L") falhou");
  return h;
}

std::wstring window_text(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(h, t.data(), n + 1);
  t.resize(static_cast<size_t>(std::max(0, got)));
  return t;
}

void set_window_text(HWND h, const std::wstring& t, const wchar_t* what) {
  if (!SetWindowTextW(h, t.c_str())) throw FalhaWin32(std::wstring(L"SetWindowTextW(") + what + L")", GetLastError());
}

// A child's background: the new brush first, so a failure keeps the old one.
void replace_background(HWND h, HBRUSH& brush, COLORREF& background, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  if (b == nullptr) throw Falha(L"CreateSolidBrush falhou");
  if (brush != nullptr) DeleteObject(brush);
  brush = b;
  background = c;
  InvalidateRect(h, nullptr, TRUE);
}
}  // namespace

// --- Control -----------------------------------------------------------------

Control::Control(Form& form, int left, int top, int width, int height)
    : form_(form), left_(left), top_(top), width_(width), height_(height) {}

Control::~Control() { form_.remove(this); }

void Control::set_bounds(int l, int t, int w, int h) {
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  RECT before = bounds();
  left_ = l;
  top_ = t;
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  bounds_changed(before);
}

void Control::set_visible(bool on) { visible_ = on; }

// --- Drawn controls ------------------------------------------------------------

DrawnControl::DrawnControl(Form& form, int left, int top, int width, int height)
    : Control(form, left, top, width, height) {
  form_.drawn_.push_back(this);
}

DrawnControl::~DrawnControl() {
  invalidate();
  form_.remove(this);
}

void DrawnControl::set_visible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  invalidate();
  if (!on) {
    if (form_.hot_ == this) form_.hot_ = nullptr;
    if (form_.captured_ == this) form_.captured_ = nullptr;
  }
}

void DrawnControl::send_to_back() {
  auto& v = form_.drawn_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  invalidate();
}

void DrawnControl::invalidate() { form_.invalidate(bounds()); }

void DrawnControl::bounds_changed(const RECT& before) {
  form_.invalidate(before);
  invalidate();
}

// Shape.

Shape::Shape(Form& form, int left, int top, int width, int height)
    : DrawnControl(form, left, top, width, height) {}

void Shape::set_brush_color(COLORREF c) {
  brush_ = c;
  invalidate();
}
void Shape::set_pen_color(COLORREF c) {
  pen_ = c;
  invalidate();
}
void Shape::set_pen_width(int w) {
  pen_width_ = std::max(0, w);
  invalidate();
}

void Shape::fill_form() {
  fill_ = true;
  RECT r;
  GetClientRect(form_.handle(), &r);
  set_bounds(0, 0, r.right, r.bottom);
}

void Shape::paint(HDC dc) {
  HPEN pen = pen_width_ > 0 ? CreatePen(PS_SOLID, pen_width_, pen_) : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH brush = CreateSolidBrush(brush_);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  int x = pen_width_ / 2;
  int w = width_ - pen_width_ + 1, h = height_ - pen_width_ + 1;
  if (pen_width_ == 0) {
    --w;
    --h;
  }
  int s = std::min(w, h);
  RoundRect(dc, left_ + x, top_ + x, left_ + x + w, top_ + x + h, s / 4, s / 4);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  if (pen_width_ > 0) DeleteObject(pen);
  DeleteObject(brush);
}

// Label.

Label::Label(Form& form, int left, int top, int width, int height, const FontSpec& font)
    : DrawnControl(form, left, top, width, height), font_(font), hfont_(make_font(font)) {}

Label::~Label() {
  if (hfont_ != nullptr) DeleteObject(hfont_);
}

void Label::set_caption(const std::wstring& text) {
  if (text == caption_) return;
  caption_ = text;
  fit();
  invalidate();
}

void Label::set_auto_size(bool on) {
  auto_size_ = on;
  fit();
}

void Label::set_font(const FontSpec& f) {
  if (f.face != font_.face || f.height != font_.height || f.bold != font_.bold) {
    HFONT h = make_font(f);
    DeleteObject(hfont_);
    hfont_ = h;
  }
  font_ = f;
  fit();
  invalidate();
}

SIZE Label::text_size() const {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) throw Falha(L"GetDC falhou ao medir um texto");
  HGDIOBJ old = SelectObject(dc, hfont_);
  // An empty text measures as one blank, so that it keeps a line's height.
  std::wstring t = caption_.empty() ? L" " : caption_;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void Label::fit() {
  if (!auto_size_) return;
  SIZE s = text_size();
  set_bounds(left_, top_, s.cx, s.cy);
}

void Label::paint(HDC dc) {
  if (caption_.empty()) return;
  HGDIOBJ old = SelectObject(dc, hfont_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, font_.color);
  RECT calc{0, 0, width_, 0};
  int n = static_cast<int>(caption_.size());
  DrawTextW(dc, caption_.c_str(), n, &calc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  int text_h = calc.bottom - calc.top;
  RECT r = bounds();
  r.top += (height_ - text_h) / 2;
  r.bottom = r.top + text_h;
  DrawTextW(dc, caption_.c_str(), n, &r, DT_CENTER | DT_NOPREFIX | DT_EXPANDTABS | DT_NOCLIP);
  SelectObject(dc, old);
}

// --- Child controls --------------------------------------------------------------

ChildControl::ChildControl(Form& form, const wchar_t* window_class, DWORD style, int left, int top,
                           int width, int height, bool tab_stop)
    : Control(form, left, top, width, height), tab_stop_(tab_stop) {
  if (form.handle() == nullptr) throw Falha(L"Controle sem janela mãe");
  hwnd_ = CreateWindowExW(0, window_class, L"",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (tab_stop ? WS_TABSTOP : 0) | style,
                          left, top, width, height, form.handle(), nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  if (hwnd_ == nullptr)
    throw FalhaWin32(L"CreateWindowExW(" + std::wstring(window_class) + L")", GetLastError());
  if (!SetWindowSubclass(hwnd_, &ChildControl::subclass_proc, 1, reinterpret_cast<DWORD_PTR>(this))) {
    DestroyWindow(hwnd_);
    throw Falha(L"SetWindowSubclass falhou");
  }
  // Controls made later lie above those made before.
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  hfont_ = make_font(font_);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_), FALSE);
  form_.children_.push_back(this);
}

ChildControl::~ChildControl() {
  form_.remove(this);
  if (hwnd_ != nullptr) {
    RemoveWindowSubclass(hwnd_, &ChildControl::subclass_proc, 1);
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  if (hfont_ != nullptr) DeleteObject(hfont_);
}

void ChildControl::set_visible(bool on) {
  visible_ = on;
  ShowWindow(hwnd_, on ? SW_SHOWNA : SW_HIDE);
}

void ChildControl::set_focus() {
  if (hwnd_ != nullptr) SetFocus(hwnd_);
}

bool ChildControl::focused() const { return hwnd_ != nullptr && GetFocus() == hwnd_; }

void ChildControl::bring_to_front() {
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ChildControl::set_font(const FontSpec& f) {
  HFONT h = make_font(f);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(h), TRUE);
  if (hfont_ != nullptr) DeleteObject(hfont_);
  hfont_ = h;
  font_ = f;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ChildControl::bounds_changed(const RECT&) {
  if (!SetWindowPos(hwnd_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE))
    throw FalhaWin32(L"SetWindowPos(controle)", GetLastError());
}

LRESULT ChildControl::default_handling(UINT msg, WPARAM wp, LPARAM lp) {
  return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT ChildControl::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  // The keys of a disabled form reach none of its controls.
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST && !form_.enabled()) return 0;
  switch (msg) {
    case WM_KEYDOWN: {
      int key = static_cast<int>(wp);
      if (on_key_down) form_.run_handler(L"KeyDown", [&] { on_key_down(key); });
      if (hwnd_ == nullptr || !IsWindow(hwnd_)) return 0;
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
    case WM_SETFOCUS:
      form_.last_focus_ = this;
      break;
  }
  return default_handling(msg, wp, lp);
}

LRESULT CALLBACK ChildControl::subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data) {
  auto* self = reinterpret_cast<ChildControl*>(data);
  try {
    return self->handle_message(msg, wp, lp);
  } catch (const std::exception& e) {
    self->form_.log_handler_failure(L"controle", &e);
  } catch (...) {
    self->form_.log_handler_failure(L"controle", nullptr);
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// Edit.

Edit::Edit(Form& form, int left, int top, int width, int height)
    : ChildControl(form, WC_EDITW, ES_LEFT | ES_AUTOHSCROLL, left, top, width, height, true),
      brush_(CreateSolidBrush(background_)) {}

Edit::~Edit() {
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
  if (brush_ != nullptr) DeleteObject(brush_);
}

std::wstring Edit::text() const { return window_text(handle()); }

void Edit::set_text(const std::wstring& t) { set_window_text(handle(), t, L"edit"); }

void Edit::set_password_char(wchar_t c) {
  SendMessageW(handle(), EM_SETPASSWORDCHAR, c, 0);
  InvalidateRect(handle(), nullptr, TRUE);
}

void Edit::set_color(COLORREF c) { replace_background(handle(), brush_, background_, c); }

void Edit::set_hint(const std::wstring& hint) {
  hint_ = hint;
  if (tooltip_ == nullptr) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, form_.handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tooltip_ == nullptr) throw FalhaWin32(L"CreateWindowExW(tooltip)", GetLastError());
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = form_.handle();
    ti.uId = reinterpret_cast<UINT_PTR>(handle());
    ti.lpszText = hint_.data();
    if (!SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)))
      throw Falha(L"TTM_ADDTOOL falhou");
    return;
  }
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = form_.handle();
  ti.uId = reinterpret_cast<UINT_PTR>(handle());
  ti.lpszText = hint_.data();
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void Edit::notified(int code) {
  if (code == EN_CHANGE && on_change) on_change();
}

HBRUSH Edit::colors(HDC dc) {
  SetTextColor(dc, font().color);
  SetBkColor(dc, background_);
  return brush_;
}

LRESULT Edit::handle_message(UINT msg, WPARAM wp, LPARAM lp) { return ChildControl::handle_message(msg, wp, lp); }

// Static text.

StaticText::StaticText(Form& form, int left, int top, int width, int height, const std::wstring& text)
    : ChildControl(form, WC_STATICW, SS_LEFT | SS_NOTIFY, left, top, width, height, false),
      brush_(CreateSolidBrush(background_)) {
  set_caption(text);
}

StaticText::~StaticText() {
  if (brush_ != nullptr) DeleteObject(brush_);
}

std::wstring StaticText::caption() const { return window_text(handle()); }

void StaticText::set_caption(const std::wstring& t) { set_window_text(handle(), t, L"static"); }

void StaticText::set_color(COLORREF c) { replace_background(handle(), brush_, background_, c); }

void StaticText::notified(int code) {
  if ((code == STN_CLICKED || code == STN_DBLCLK) && on_click) on_click();
}

HBRUSH StaticText::colors(HDC dc) {
  SetTextColor(dc, font().color);
  SetBkColor(dc, background_);
  return brush_;
}

// Progress bar.

ProgressBar::ProgressBar(Form& form, int left, int top, int width, int height)
    : ChildControl(form, PROGRESS_CLASSW, 0, left, top, width, height, false) {
  SendMessageW(handle(), PBM_SETRANGE32, 0, maximum_);
}

int ProgressBar::position() const { return static_cast<int>(SendMessageW(handle(), PBM_GETPOS, 0, 0)); }

void ProgressBar::set_position(int p) {
  SendMessageW(handle(), PBM_SETPOS, static_cast<WPARAM>(std::clamp(p, 0, maximum_)), 0);
}

void ProgressBar::set_maximum(int m) {
  maximum_ = std::max(0, m);
  SendMessageW(handle(), PBM_SETRANGE32, 0, maximum_);
}

}  // namespace ui
