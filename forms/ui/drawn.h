// The drawn controls: painted by their form and given the mouse through it.
// A press on one captures the mouse for it until the button is released
// (moves and the release go to the pressed control). Click: the left button
// pressed and released over the same control.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "forms/ui/control.h"
#include "forms/ui/owners.h"

namespace ui {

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
  DrawnControl(ControlHost& form, int left, int top, int width, int height);
  void bounds_changed(const RECT& before) override;

private:
  friend class Form;
  virtual void paint(HDC dc) = 0;
};

// A rounded rectangle, brush and pen, inset by half the pen width, with a
// corner ellipse of a quarter of the shorter side.
class Shape : public DrawnControl {
public:
  Shape(ControlHost& form, int left, int top, int width, int height);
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
  Image(ControlHost& form, const wchar_t* resource, int left = 0, int top = 0);
  int picture_width() const noexcept { return picture_width_; }
  int picture_height() const noexcept { return picture_height_; }
  void set_auto_size(bool on);
  bool auto_size() const noexcept { return auto_size_; }

private:
  void paint(HDC dc) override;
  GpBitmapOwner bitmap_;
  int picture_width_ = 0, picture_height_ = 0;
  bool auto_size_ = true;
};

// A transparent text, centred both ways, lines split at line feeds and,
// only when a wrap width is set, at that width (break_lines); a taller text
// is cut at its top and bottom. Auto-size: the control takes the text's
// natural size, measured with the real font.
class Label : public DrawnControl {
public:
  Label(ControlHost& form, int left, int top, int width, int height, const FontSpec& font);
  const std::wstring& caption() const noexcept { return caption_; }
  void set_caption(const std::wstring& text);
  void set_auto_size(bool on);
  bool auto_size() const noexcept { return auto_size_; }
  const FontSpec& font() const noexcept { return font_; }
  void set_font(const FontSpec& f);
  // Lines wider than this are broken; 0 (the default): never.
  void set_wrap_width(int width);
  int wrap_width() const noexcept { return wrap_width_; }
  // The text as it is drawn: the caption with the breaks of the wrap width.
  const std::wstring& shown_text() const noexcept { return shown_; }
  // The size the shown text takes in this font.
  SIZE text_size() const;

private:
  void paint(HDC dc) override;
  void fit();
  void wrap();
  std::wstring caption_;
  std::wstring shown_;
  FontSpec font_;
  Font hfont_;
  int wrap_width_ = 0;
  bool auto_size_ = false;
};

// Breaks every line of text (lines end at line feeds) that is wider than
// max_width: after the last word that fits, or, when not even the first
// word fits, inside it after the last character that fits (at least one
// character a line; a surrogate pair or a combining mark stays with the
// character before it). The blanks at a break are dropped; a line that fits
// is kept as it is. width_of gives the width of a piece of one line.
std::wstring break_lines(const std::wstring& text, int max_width,
                         const std::function<int(std::wstring_view)>& width_of);

}  // namespace ui
