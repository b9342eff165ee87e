// What is application-wide: the start-up of the layer, the message loop,
// the quit request and the screen cursor.
#pragma once
#include <string>

namespace ui {

class Form;

// Registers the common controls, starts GDI+ and registers the fonts carried
// as resources (for this process alone). Once, before the first form.
void initialize_application(const wchar_t* const* font_resources = nullptr, int font_count = 0);
void finalize_application();

// Shows the main form (its on_show runs) and processes messages until the
// main form is destroyed or the application is asked to end.
void run_message_loop(Form& main_form);
// Asks the application to end: the message loop stops as soon as it takes
// the request; a modal form being shown closes with IDCANCEL.
void terminate_application();
bool terminated();

// The application-wide cursor: while not 0 it replaces every window's own.
// 0 default, -11 hourglass, -21 hand (other values: the arrow).
constexpr int cursor_default = 0;
constexpr int cursor_hourglass = -11;
constexpr int cursor_hand = -21;
void set_screen_cursor(int cursor);
int screen_cursor();

// Test hooks: forget the quit request (a test runs several applications).
void reset_termination();

}  // namespace ui
