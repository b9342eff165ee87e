// Owners for what the layer creates: GDI objects and device contexts, the
// object selected into a context, GDI+ objects, a COM stream, a window.
// Each is released exactly once, also when a step after it throws.
#pragma once
#include <windows.h>

#include <objidl.h>

#include "forms/ui/gdiplus_flat.h"
#include "foundation/handle.h"

namespace ui {

template <class T>
struct GdiObjectTraits {  // fonts, brushes, pens, bitmaps, regions
  using type = T;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { DeleteObject(h); }
};
using Font = UniqueHandle<GdiObjectTraits<HFONT>>;
using Brush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using Pen = UniqueHandle<GdiObjectTraits<HPEN>>;
using Bitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;

struct MemoryDcTraits {  // CreateCompatibleDC
  using type = HDC;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { DeleteDC(h); }
};
using MemoryDc = UniqueHandle<MemoryDcTraits>;

struct WindowTraits {  // windows the layer makes beside its forms (tooltips)
  using type = HWND;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { DestroyWindow(h); }
};
using Window = UniqueHandle<WindowTraits>;

struct FontResourceTraits {  // AddFontMemResourceEx
  using type = HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { RemoveFontMemResourceEx(h); }
};
using FontResource = UniqueHandle<FontResourceTraits>;

struct GlobalMemoryTraits {  // GlobalAlloc, until a stream takes it
  using type = HGLOBAL;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { GlobalFree(h); }
};
using GlobalMemory = UniqueHandle<GlobalMemoryTraits>;

struct StreamTraits {
  using type = IStream*;
  static type invalid() noexcept { return nullptr; }
  static void close(type s) noexcept { s->Release(); }
};
using Stream = UniqueHandle<StreamTraits>;

struct GpImageTraits {
  using type = Gdiplus::GpBitmap*;
  static type invalid() noexcept { return nullptr; }
  static void close(type b) noexcept { Gdiplus::DllExports::GdipDisposeImage(b); }
};
using GpBitmapOwner = UniqueHandle<GpImageTraits>;

struct GpGraphicsTraits {
  using type = Gdiplus::GpGraphics*;
  static type invalid() noexcept { return nullptr; }
  static void close(type g) noexcept { Gdiplus::DllExports::GdipDeleteGraphics(g); }
};
using GpGraphicsOwner = UniqueHandle<GpGraphicsTraits>;

// A screen or window context from GetDC, given back to its window.
class ScreenDc {
public:
  explicit ScreenDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const noexcept { return dc_; }

private:
  HWND window_;
  HDC dc_;
};

// BeginPaint and its EndPaint.
class PaintDc {
public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~PaintDc() { EndPaint(window_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const noexcept { return dc_; }

private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// An object selected into a context until the scope ends, which puts the
// one it replaced back.
class Selection {
public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~Selection() {
    if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

// SaveDC and its RestoreDC.
class SavedDc {
public:
  explicit SavedDc(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDc() {
    if (saved_ != 0) RestoreDC(dc_, saved_);
  }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

private:
  HDC dc_;
  int saved_;
};

}  // namespace ui
