// What every component of a form shares: its place on the form, its
// visibility, the events' handler types, fonts, and what it asks of the form
// it lies on (ControlHost, which ui::Form is).
//
// Drawn controls (drawn.h) are painted by their form, in the order they were
// added (later ones on top), and get the mouse through it; child controls
// (child.h) are Win32 child windows above every drawn control. Mouse events
// carry the pointer in the control's own coordinates.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "forms/ui/owners.h"

namespace ui {

class Control;
class DrawnControl;
class ChildControl;

enum class MouseButton { left, right, middle };

using MouseHandler = std::function<void(MouseButton button, int x, int y)>;
using MoveHandler = std::function<void(int x, int y)>;
using Handler = std::function<void()>;
using KeyHandler = std::function<void(int key)>;

// Fonts: a face (empty: the application's default face), a height in pixels
// (character height when negative, cell height when positive, as LOGFONT has
// it), bold, colour.
struct FontSpec {
  std::wstring face;
  int height = -11;
  bool bold = false;
  COLORREF color = RGB(0, 0, 0);
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
// Throws Falha when the font cannot be made.
Font make_font(const FontSpec& spec);

// The form's side of its controls.
class ControlHost {
public:
  virtual HWND handle() const noexcept = 0;
  virtual bool enabled() const = 0;
  // Schedules a repaint of the drawn part of a rectangle of the client area.
  virtual void invalidate(const RECT& r) = 0;
  // Moves the focus to the next (or previous) control in the tab order.
  virtual void focus_next(ChildControl* from, bool backwards) = 0;

protected:
  ~ControlHost() = default;

private:
  friend class Control;
  friend class DrawnControl;
  friend class ChildControl;
  virtual void attach(DrawnControl* c) = 0;
  virtual void attach(ChildControl* c) = 0;
  virtual void detach(Control* c) = 0;
  virtual void drawn_hidden(DrawnControl* c) = 0;
  virtual void send_to_back(DrawnControl* c) = 0;
  virtual void child_focused(ChildControl* c) = 0;
  // Runs one event handler under the form's busy guard and its catch.
  virtual void run_event(const wchar_t* event, const std::function<void()>& f) = 0;
  virtual void report_failure(const wchar_t* event, const std::exception* e) = 0;
};

class Control {
public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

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
  Control(ControlHost& form, int left, int top, int width, int height);
  virtual void bounds_changed(const RECT& before) = 0;
  ControlHost& form_;
  int left_, top_, width_, height_;
  bool visible_ = true;
};

}  // namespace ui
