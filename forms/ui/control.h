// Components of a form. Drawn controls (shape, image, label) are painted by
// their form, in the order they were added (later ones on top), and get the
// mouse through it; child controls (edit, static text, progress bar) are
// Win32 child windows above every drawn control.
//
// Mouse events carry the pointer in the control's own coordinates. A press
// on a drawn control captures the mouse for it until the button is released
// (moves and the release go to the pressed control). Click: the left button
// pressed and released over the same control.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace ui {

class Form;

enum class MouseButton { left, right, middle };

using MouseHandler = std::function<void(MouseButton button, int x, int y)>;
using MoveHandler = std::function<void(int x, int y)>;
using Handler = std::function<void()>;
using KeyHandler = std::function<void(int key)>;

class Control {
public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  Form& form() const noexcept { return form_; }
  int left() const noexcept { return left_; }
  int top() const noexcept { return top_; }
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  RECT bounds() const noexcept { return {left_, top_, left_ + width_, top_ + height_}; }
  void set_left(int v) { set_bounds(v, top_, width_, height_); }
  void set_top(int v) { set_bounds(left_, v, width_, height_); }
  void set_width(int v) { set_bounds(left_, top_, v, height_); }
  void set_height(int v) { set_bounds(left_, top_, width_, v); }
  virtual void set_bounds(int left, int top, int width, int height);

  bool visible() const noexcept { return visible_; }
  virtual void set_visible(bool on);

protected:
  Control(Form& form, int left, int top, int width, int height);
  virtual void bounds_changed(const RECT& before) = 0;
  Form& form_;
  int left_, top_, width_, height_;
  bool visible_ = true;
};

// Fonts: a face, a height in pixels (character height when negative, cell
// height when positive, as LOGFONT has it), bold, colour.
struct FontSpec {
  std::wstring face = L"Noto Sans";
  int height = -11;
  bool bold = false;
  COLORREF color = RGB(0, 0, 0);
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class DrawnControl : public Control {
public:
  ~DrawnControl() override;
  void set_visible(bool on) override;
  // Puts it below every other drawn control.
  void send_to_back();
  void invalidate();

  MouseHandler on_mouse_down, on_mouse_up;
  MoveHandler on_mouse_move;
  Handler on_mouse_enter, on_mouse_leave, on_click;

protected:
  DrawnControl(Form& form, int left, int top, int width, int height);
  void bounds_changed(const RECT& before) override;

private:
  friend class Form;
  virtual void paint(HDC dc) = 0;
};

// A rounded rectangle, brush and pen, inset by half the pen width, with a
// corner ellipse of a quarter of the shorter side.
class Shape : public DrawnControl {
public:
  Shape(Form& form, int left, int top, int width, int height);
  COLORREF brush_color() const noexcept { return brush_; }
  COLORREF pen_color() const noexcept { return pen_; }
  int pen_width() const noexcept { return pen_width_; }
  void set_brush_color(COLORREF c);
  void set_pen_color(COLORREF c);
  void set_pen_width(int w);
  // Makes it fill the client area of its form (also after the form resizes).
  void fill_form();
  bool fills_form() const noexcept { return fill_; }

private:
  friend class Form;
  void paint(HDC dc) override;
  COLORREF brush_ = RGB(255, 255, 255), pen_ = RGB(0, 0, 0);
  int pen_width_ = 1;
  bool fill_ = false;
};

// A PNG picture (alpha kept) from the program's resources, drawn over what
// lies below. Auto-size: the control takes the picture's size.
class Image : public DrawnControl {
public:
  // resource: the name of an RCDATA resource of the executable holding a PNG.
  // Throws Falha when it is missing or is no picture.
  Image(Form& form, const wchar_t* resource, int left = 0, int top = 0);
  ~Image() override;
  int picture_width() const noexcept { return picture_width_; }
  int picture_height() const noexcept { return picture_height_; }
  void set_auto_size(bool on);
  bool auto_size() const noexcept { return auto_size_; }

private:
  void paint(HDC dc) override;
  void* bitmap_ = nullptr;  // GpBitmap
  int picture_width_ = 0, picture_height_ = 0;
  bool auto_size_ = true;
};

// A transparent text, centred both ways, lines split at line feeds and never
// wrapped; a taller text is cut at its top and bottom. Auto-size: the
// control takes the text's natural size, measured with the real font.
class Label : public DrawnControl {
public:
  Label(Form& form, int left, int top, int width, int height, const FontSpec& font);
  ~Label() override;
  const std::wstring& caption() const noexcept { return caption_; }
  void set_caption(const std::wstring& text);
  void set_auto_size(bool on);
  bool auto_size() const noexcept { return auto_size_; }
  const FontSpec& font() const noexcept { return font_; }
  void set_font(const FontSpec& f);
  // The size the text takes in this font.
  SIZE text_size() const;

private:
  void paint(HDC dc) override;
  void fit();
  std::wstring caption_;
  FontSpec font_;
  HFONT hfont_ = nullptr;
  bool auto_size_ = false;
};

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
  ChildControl(Form& form, const wchar_t* window_class, DWORD style, int left, int top, int width,
               int height, bool tab_stop);
  void bounds_changed(const RECT& before) override;
  virtual LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT default_handling(UINT msg, WPARAM wp, LPARAM lp);

private:
  friend class Form;
  // A notification (WM_COMMAND code) or a colour request from the form.
  virtual void notified(int /*code*/) {}
  virtual HBRUSH colors(HDC /*dc*/) { return nullptr; }
  static LRESULT CALLBACK subclass_proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  HWND hwnd_ = nullptr;
  WNDPROC base_proc_ = nullptr;
  FontSpec font_;
  HFONT hfont_ = nullptr;
  bool tab_stop_ = false;
};

// A borderless single-line edit. Its text and background colours, its
// password character (0: none) and a hint shown as a tooltip.
class Edit : public ChildControl {
public:
  Edit(Form& form, int left, int top, int width, int height);
  ~Edit() override;
  std::wstring text() const;
  void set_text(const std::wstring& t);
  void set_password_char(wchar_t c);
  void set_color(COLORREF background);
  COLORREF color() const noexcept { return background_; }
  void set_hint(const std::wstring& hint);
  const std::wstring& hint() const noexcept { return hint_; }
  Handler on_change;

private:
  void notified(int code) override;
  HBRUSH colors(HDC dc) override;
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp) override;
  COLORREF background_ = RGB(255, 255, 255);
  HBRUSH brush_ = nullptr;
  HWND tooltip_ = nullptr;
  std::wstring hint_;
};

// A static text on its own background (not transparent), with a click.
class StaticText : public ChildControl {
public:
  StaticText(Form& form, int left, int top, int width, int height, const std::wstring& text);
  ~StaticText() override;
  std::wstring caption() const;
  void set_caption(const std::wstring& t);
  void set_color(COLORREF background);
  Handler on_click;

private:
  void notified(int code) override;
  HBRUSH colors(HDC dc) override;
  COLORREF background_ = GetSysColor(COLOR_WINDOW);
  HBRUSH brush_ = nullptr;
};

// The common controls' progress bar; the position stays within 0 and the
// maximum.
class ProgressBar : public ChildControl {
public:
  ProgressBar(Form& form, int left, int top, int width, int height);
  int position() const;
  void set_position(int p);
  int maximum() const noexcept { return maximum_; }
  void set_maximum(int m);

private:
  int maximum_ = 100;
};

}  // namespace ui
