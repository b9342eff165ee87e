// The child-window controls: Win32 child windows of their form, above every
// drawn control, that take the keyboard focus.
#pragma once
#include <windows.h>

#include <string>

#include "forms/ui/control.h"
#include "forms/ui/owners.h"

namespace ui {

class ChildControl : public Control {
public:
  ~ChildControl() override;
  HWND handle() const noexcept { return hwnd_; }
  void set_visible(bool on) override;
  void set_focus();
  bool focused() const;
  // Takes part in the tab order (the order the controls were made).
  bool tab_stop() const noexcept { return tab_stop_; }
  void bring_to_front();
  const FontSpec& font() const noexcept { return font_; }
  void set_font(const FontSpec& f);
  KeyHandler on_key_down;  // before the control handles the key

protected:
  ChildControl(ControlHost& form, const wchar_t* window_class, DWORD style, int left, int top, int width,
               int height, bool tab_stop);
  void bounds_changed(const RECT& before) override;

private:
  friend class Form;
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  // A notification (WM_COMMAND code) or a colour request from the form.
  virtual void notified(int /*code*/) {}
  virtual HBRUSH colors(HDC /*dc*/) { return nullptr; }
  static LRESULT CALLBACK subclass_proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  HWND hwnd_ = nullptr;
  FontSpec font_;
  Font hfont_;
  bool tab_stop_ = false;
};

// A child with a background of its own colour, behind its text.
class ColoredChild : public ChildControl {
public:
  void set_color(COLORREF background);
  COLORREF color() const noexcept { return background_; }

protected:
  ColoredChild(ControlHost& form, const wchar_t* window_class, DWORD style, int left, int top, int width,
               int height, bool tab_stop, COLORREF background);

private:
  HBRUSH colors(HDC dc) override;
  COLORREF background_;
  Brush brush_;
};

// A borderless single-line edit. Its text and background colours, its
// password character (0: none) and a hint shown as a tooltip.
class Edit : public ColoredChild {
public:
  Edit(ControlHost& form, int left, int top, int width, int height);
  std::wstring text() const;
  void set_text(const std::wstring& t);
  void set_password_char(wchar_t c);
  void set_hint(const std::wstring& hint);
  const std::wstring& hint() const noexcept { return hint_; }
  Handler on_change;

private:
  void notified(int code) override;
  Window tooltip_;
  std::wstring hint_;
};

// A static text on its own background (not transparent), with a click.
class StaticText : public ColoredChild {
public:
  StaticText(ControlHost& form, int left, int top, int width, int height, const std::wstring& text);
  std::wstring caption() const;
  void set_caption(const std::wstring& t);
  Handler on_click;

private:
  void notified(int code) override;
};

// The common controls' progress bar; the position stays within 0 and the
// maximum.
class ProgressBar : public ChildControl {
public:
  ProgressBar(ControlHost& form, int left, int top, int width, int height);
  int position() const;
  void set_position(int p);
  int maximum() const noexcept { return maximum_; }
  void set_maximum(int m);

private:
  int maximum_ = 100;
};

}  // namespace ui
