// What the parts of the layer share among themselves.
#pragma once
#include <windows.h>

namespace ui {
class Form;
HCURSOR screen_cursor_handle();
namespace internal {
Form* main_form();
void set_main_form(Form* f);
}  // namespace internal
}  // namespace ui
