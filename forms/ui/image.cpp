// Pictures: PNG resources decoded once by GDI+ into premultiplied bitmaps.
#include <objbase.h>

#include "forms/ui/control.h"
#include "forms/ui/form.h"
#include "forms/ui/gdiplus_flat.h"
#include "foundation/falha.h"

namespace ui {
namespace gp = Gdiplus::DllExports;

namespace {
// Copies the resource into movable global memory, which is what CreateStreamOnHGlobal wraps.
// Passing TRUE hands that memory to the stream, which frees it on its final Release. So GlobalFree
// runs only when the stream could not be made, and every later path releases just the stream.
Gdiplus::GpBitmap* load_png(const wchar_t* name) {
  HRSRC r = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10) /*RT_RCDATA*/);
  if (r == nullptr) throw FalhaWin32(L"FindResourceW(" + std::wstring(name) + L")", GetLastError());
  HGLOBAL res = LoadResource(nullptr, r);
  const void* data = res ? LockResource(res) : nullptr;
  DWORD size = SizeofResource(nullptr, r);
  if (data == nullptr || size == 0) throw Falha(L"Recurso vazio " + std::wstring(name));
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (mem == nullptr) throw FalhaWin32(L"GlobalAlloc", GetLastError());
  void* p = GlobalLock(mem);
  memcpy(p, data, size);
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
    GlobalFree(mem);
    throw Falha(L"CreateStreamOnHGlobal falhou para " + std::wstring(name));
  }
  Gdiplus::GpBitmap* src = nullptr;
  Gdiplus::GpStatus st = gp::GdipCreateBitmapFromStream(stream, &src);
  if (st != Gdiplus::Ok || src == nullptr) {
    stream->Release();
    throw Falha(L"Imagem inválida no recurso " + std::wstring(name));
  }
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(src, &w);
  gp::GdipGetImageHeight(src, &h);
  // Decode now, into a bitmap of our own: the stream can then go.
  Gdiplus::GpBitmap* dst = nullptr;
  // The decoded copy is 32bpp premultiplied ARGB and is owned by this code alone. The source
  // bitmap and its stream are then let go, and only dst is returned to the caller, who must
  // dispose of it.
  st = gp::GdipCreateBitmapFromScan0(static_cast<INT>(w), static_cast<INT>(h), 0,
                                     PixelFormat32bppPARGB, nullptr, &dst);
  Gdiplus::GpGraphics* g = nullptr;
  if (st == Gdiplus::Ok) st = gp::GdipGetImageGraphicsContext(dst, &g);
  if (st == Gdiplus::Ok) {
    // SourceCopy writes each source pixel, alpha included, straight into dst instead of blending
    // it over the new bitmap's initial contents.
    gp::GdipSetCompositingMode(g, Gdiplus::CompositingModeSourceCopy);
    st = gp::GdipDrawImageRectI(g, src, 0, 0, static_cast<INT>(w), static_cast<INT>(h));
    gp::GdipDeleteGraphics(g);
  }
  // The image is disposed before its stream is released, since GDI+ reads from the stream for as
  // long as an image made from it lives.
  gp::GdipDisposeImage(src);
  stream->Release();
  if (st != Gdiplus::Ok) {
    if (dst != nullptr) gp::GdipDisposeImage(dst);
    throw Falha(L"Falha ao decodificar o recurso " + std::wstring(name));
  }
  return dst;
}
}  // namespace

// The control starts at 0x0; its bounds are set from the decoded picture's size once that is
// known.
Image::Image(Form& form, const wchar_t* resource, int left, int top)
    : DrawnControl(form, left, top, 0, 0) {
  auto* bmp = load_png(resource);
  bitmap_ = bmp;
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(bmp, &w);
  gp::GdipGetImageHeight(bmp, &h);
  picture_width_ = static_cast<int>(w);
  picture_height_ = static_cast<int>(h);
  set_bounds(left, top, picture_width_, picture_height_);
}

Image::~Image() {
  if (bitmap_ != nullptr) gp::GdipDisposeImage(static_cast<Gdiplus::GpBitmap*>(bitmap_));
}

// Turning auto size off leaves the current bounds as they are; turning it on snaps them back to
// the picture's size.
void Image::set_auto_size(bool on) {
  auto_size_ = on;
  if (on) set_bounds(left_, top_, picture_width_, picture_height_);
}

// Draws the picture at its own size at left_/top_, whatever the bounds are, with nearest-neighbour
// sampling and a half-pixel offset so pixels map one to one. The graphics is deleted before any
// throw, so a failed draw does not leak it.
void Image::paint(HDC dc) {
  Gdiplus::GpGraphics* g = nullptr;
  if (gp::GdipCreateFromHDC(dc, &g) != Gdiplus::Ok) throw Falha(L"GdipCreateFromHDC falhou");
  gp::GdipSetInterpolationMode(g, Gdiplus::InterpolationModeNearestNeighbor);
  gp::GdipSetPixelOffsetMode(g, Gdiplus::PixelOffsetModeHalf);
  Gdiplus::GpStatus st = gp::GdipDrawImageRectI(g, static_cast<Gdiplus::GpBitmap*>(bitmap_), left_,
                                                top_, picture_width_, picture_height_);
  gp::GdipDeleteGraphics(g);
  if (st != Gdiplus::Ok) throw Falha(L"GdipDrawImageRectI falhou");
}

}  // namespace ui
