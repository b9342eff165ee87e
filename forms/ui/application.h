// What is application-wide: the start-up of the layer, the quit request, the
// screen cursor, the default font face, where caught failures go, and the
// program's resources.
#pragma once
#include <windows.h>

#include <exception>
#include <string>

namespace ui {

// Registers the common controls, starts GDI+ and registers the fonts carried
// as resources (for this process alone). Once, before the first form.
void initialize_application(const wchar_t* const* font_resources = nullptr, int font_count = 0);
void finalize_application();

// Asks the application to end: the message loop stops as soon as it takes
// the request; a modal form being shown closes with result_cancel.
void terminate_application();
bool terminated();
// Test hooks: forget the quit request (a test runs several applications).
void reset_termination();

// The application-wide cursor: while not cursor_default it replaces every
// window's own (any other value shows the arrow).
enum Cursor : int { cursor_default = 0, cursor_hourglass = -11, cursor_hand = -21 };
void set_screen_cursor(Cursor cursor);
Cursor screen_cursor();
HCURSOR screen_cursor_handle();

// The face of fonts that name none; the application sets it before its
// first form.
void set_default_font_face(const std::wstring& face);
const std::wstring& default_font_face();

// Where the failures the layer catches go (an event handler's, a window
// message's): text names the form and the event; e is null for an
// exception of no known type. Without a hook they are dropped.
using FailureHook = void (*)(const std::wstring& text, const std::exception* e);
void set_failure_hook(FailureHook hook);
void report_failure(const std::wstring& text, const std::exception* e);

// The one way the layer checks a system call that sets the last error: when
// it failed, FalhaWin32 with the call's name and that error. (Calls that set
// none, GDI's and GDI+'s, throw Falha with their name.)
void check_win32(bool ok, const std::wstring& call);

}  // namespace ui
