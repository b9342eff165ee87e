// A user at the message window, for tests whose own thread is busy inside a
// handler while a message shows.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

// Answers the message window with Enter, as a user would press it, each
// time it shows. Only calls that send no message to the window's thread:
// that thread may be waiting for this one.
class Respondedor {
public:
  explicit Respondedor(HWND janela) : janela_(janela), t_([this] { Laco(); }) {}
  ~Respondedor() {
    parar_ = true;
    t_.join();
  }
  Respondedor(const Respondedor&) = delete;
  Respondedor& operator=(const Respondedor&) = delete;

private:
  void Laco() {
    while (!parar_) {
      if (IsWindowVisible(janela_)) {
        PostMessageW(janela_, WM_KEYDOWN, VK_RETURN, 0);
        // One Enter per showing: wait until it has gone.
        for (int i = 0; i < 500 && IsWindowVisible(janela_) && !parar_; ++i) Sleep(10);
      }
      Sleep(10);
    }
  }
  HWND janela_;
  std::atomic<bool> parar_{false};
  std::thread t_;
};
