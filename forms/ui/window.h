// A thin owner of one Win32 top-level window: registers its class once,
// creates it and routes its messages to a virtual handler.
#pragma once
#include <windows.h>

#include <string>

namespace ui {

class Window {
public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND handle() const noexcept { return hwnd_; }
  void show(int how = SW_SHOW);
  void close();

protected:
  // Creates the window; the class is registered under class_name on first use.
  void create(const wchar_t* class_name, const std::wstring& caption, DWORD style, DWORD ex_style,
              int x, int y, int width, int height, HWND owner = nullptr);
  virtual LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT default_handling(UINT msg, WPARAM wp, LPARAM lp);

private:
  static LRESULT CALLBACK dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// The application's message loop; returns when WM_QUIT arrives.
int run_message_loop();
// Asks the message loop to end, as closing the main window does.
void terminate_application();

}  // namespace ui
