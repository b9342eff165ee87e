// A top-level form: a borderless popup, optionally layered with a colour key
// (every pixel painted in the key colour is see-through), that paints its
// drawn components itself and hosts child-window controls.
//
// Geometry: left(), top(), width(), height(), client_width(),
// client_height(), set_left(), set_top(), set_bounds(), set_client_size(),
// work_area().
// State: enabled()/set_enabled(bool), visible(), show(), hide(), close(),
// repaint_now() (paints the form and its children at once). A disabled form
// takes no keys: no control of it keeps the focus meanwhile, and keys still
// queued when it is enabled again are dropped.
// Modal: show_modal() disables the other windows of the thread, brings the
// form to the front (on the screen too, whatever hint is showing), runs a
// local message loop until the form closes and returns the modal result; a
// close from outside, or the end of the application, gives result_cancel.
// Busy guard: while one of its event handlers runs, a close request from
// outside (WM_CLOSE, the end of the session) waits until the handler has
// returned; close() called by a handler runs on_close() at once and destroys
// the window when the handler has returned.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/ui/child.h"
#include "forms/ui/control.h"
#include "forms/ui/drawn.h"

namespace ui {

// A modal form's result, as the Windows dialog identifiers have it.
enum ModalResult : int {
  result_none = 0,
  result_ok = IDOK,
  result_cancel = IDCANCEL,
  result_yes = IDYES,
  result_no = IDNO,
};

class Form : public ControlHost {
public:
  // Creates the window hidden. caption names the window (and the taskbar
  // button of the main form). Throws Falha when the window cannot be made.
  Form(const std::wstring& caption, int client_width, int client_height);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND handle() const noexcept override { return hwnd_; }
  const std::wstring& caption() const noexcept { return caption_; }

  int left() const;
  int top() const;
  int width() const;
  int height() const;
  int client_width() const { return width(); }  // borderless
  int client_height() const { return height(); }
  void set_left(int left);
  void set_top(int top);
  void set_width(int width);
  void set_height(int height);
  void set_bounds(int left, int top, int width, int height);
  void set_client_size(int width, int height);
  // Centres the form on the primary screen.
  void center_on_screen();
  // The work area (the screen less the taskbar) of the monitor the form is on.
  RECT work_area() const;

  // The form's colour (paints what no component covers).
  COLORREF color() const noexcept { return color_; }
  void set_color(COLORREF c);
  // Colour keying: every pixel painted in key is see-through.
  void set_transparent_color(COLORREF key, bool on);

  bool enabled() const override;
  void set_enabled(bool on);
  bool visible() const;
  void show();
  void hide();
  void close();
  void repaint_now();
  void invalidate(const RECT& r) override;

  // Closing the main form ends the application; it owns a taskbar button.
  void set_main_form();
  bool is_main_form() const noexcept { return main_form_; }

  // The window this one stays above (a form is made owned by the main form).
  void set_owner(const Form& owner);

  int show_modal();
  bool modal() const noexcept { return in_modal_loop_; }
  void set_modal_result(int result) { modal_result_ = result; }

  // Depth of the event handlers of this form now running.
  int busy_depth() const noexcept { return busy_depth_; }

  // The control that has the keyboard focus, or null (the form itself).
  ChildControl* focused_control() const;
  void focus_next(ChildControl* from, bool backwards) override;

  // Runs one event handler: counts it for the busy guard, catches and
  // reports what it throws and, when it was the outermost, carries out a
  // close that waited for it. The layer calls it around every event; a form
  // may use it for its own.
  template <class F>
  void run_handler(const wchar_t* event, F&& f) {
    enter_handler();
    try {
      f();
    } catch (const std::exception& e) {
      report_failure(event, &e);
    } catch (...) {
      report_failure(event, nullptr);
    }
    leave_handler();
  }

protected:
  // Hooks: each time the form is shown by show() (it is visible then); when it
  // closes (before it is hidden or destroyed); a key pressed while no control
  // of the form has the focus.
  virtual void on_show() {}
  virtual void on_close() {}
  virtual void on_key_down(int /*key*/) {}

private:
  static LRESULT CALLBACK dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  // The steps of handle_message; each answers the messages it handles.
  std::optional<LRESULT> paint_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> mouse_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> key_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> child_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> focus_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> close_message(UINT msg, WPARAM wp, LPARAM lp);
  std::optional<LRESULT> destroy_message(UINT msg, WPARAM wp, LPARAM lp);
  void paint(HDC dc);
  DrawnControl* drawn_at(POINT p) const;
  ChildControl* child_of(HWND h) const;
  ChildControl* first_tab_stop() const;
  void mouse_button(UINT msg, LPARAM lp);
  void mouse_move(LPARAM lp);
  void mouse_left_form();
  void set_hot(DrawnControl* c);
  void enter_handler();
  void leave_handler();
  void close_now();
  void request_close_from_outside();
  void destroy_window();

  // ControlHost.
  void attach(DrawnControl* c) override;
  void attach(ChildControl* c) override;
  void detach(Control* c) override;
  void drawn_hidden(DrawnControl* c) override;
  void send_to_back(DrawnControl* c) override;
  void child_focused(ChildControl* c) override;
  void run_event(const wchar_t* event, const std::function<void()>& f) override;
  void report_failure(const wchar_t* event, const std::exception* e) override;

  HWND hwnd_ = nullptr;
  std::wstring caption_;
  COLORREF color_ = GetSysColor(COLOR_BTNFACE);
  std::vector<DrawnControl*> drawn_;   // bottom to top
  std::vector<ChildControl*> children_;  // in tab order
  DrawnControl* hot_ = nullptr;        // under the pointer
  DrawnControl* captured_ = nullptr;   // pressed, gets the moves until released
  DrawnControl* clicked_ = nullptr;    // pressed with the left button
  ChildControl* last_focus_ = nullptr;
  bool main_form_ = false;
  bool tracking_leave_ = false;
  bool in_modal_loop_ = false;
  int modal_result_ = result_none;
  int busy_depth_ = 0;
  bool close_pending_ = false;   // a close waits for the running handler
  bool close_hook_ran_ = false;  // on_close() already ran for that close
};

// The drag of a borderless form by the mouse: a press starts it at the
// pointer's place in the pressed control; each move then shifts the form by
// the pointer's offset from there (left first, then top); a release ends it.
class FormDrag {
public:
  void press(int x, int y) {
    dragging_ = true;
    x_ = x;
    y_ = y;
  }
  void move(Form& form, int x, int y) const {
    if (!dragging_) return;
    form.set_left(form.left() + x - x_);
    form.set_top(form.top() + y - y_);
  }
  void release() { dragging_ = false; }
  bool dragging() const noexcept { return dragging_; }

private:
  bool dragging_ = false;
  int x_ = 0, y_ = 0;
};

// Shows the main form (its on_show runs) and processes messages until the
// main form is destroyed or the application is asked to end. Asked to end
// already, it shows nothing and returns at once.
void run_message_loop(Form& main_form);

}  // namespace ui
