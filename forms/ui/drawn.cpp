/*
 * Implements the controls the form paints itself. Each DrawnControl attaches to its form when
 * made, asks the form to repaint its rectangle after any visible change, and detaches when
 * destroyed; the form calls paint with its off-screen DC clipped to the control's bounds, in list
 * order. Shape draws a rounded rectangle, Image decodes a PNG resource once into a premultiplied
 * GDI+ bitmap, and Label turns its caption into the shown text with break_lines, measuring pieces
 * with its real font, and can resize itself to that text.
 */
#include "forms/ui/drawn.h"

#include <algorithm>
#include <cstring>

#include "forms/ui/application.h"
#include "forms/ui/gdiplus_flat.h"
#include "foundation/falha.h"
#include "foundation/recurso.h"

namespace ui {
namespace gp = Gdiplus::DllExports;

// --- DrawnControl --------------------------------------------------------------

DrawnControl::DrawnControl(ControlHost& form, int left, int top, int width, int height)
    : Control(form, left, top, width, height) {
  form_.attach(this);
}

// The area is repainted before the form forgets the control, so nothing of it stays on screen.
DrawnControl::~DrawnControl() {
  invalidate();
  form_.detach(this);
}

// Showing or hiding again does nothing. Hiding clears the form's hot and captured pointers for it,
// so it gets no more mouse events.
void DrawnControl::set_visible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  invalidate();
  if (!on) form_.drawn_hidden(this);
}

// The form puts it at the front of its list, which is painted first and hit-tested last, so it
// lies below every other drawn control.
void DrawnControl::send_to_back() {
  form_.send_to_back(this);
  invalidate();
}

void DrawnControl::invalidate() { form_.invalidate(bounds()); }

// Both the old and the new rectangle are repainted, so no trace stays at the old place.
void DrawnControl::bounds_changed(const RECT& before) {
  form_.invalidate(before);
  invalidate();
}

// --- Shape ---------------------------------------------------------------------

Shape::Shape(ControlHost& form, int left, int top, int width, int height)
    : DrawnControl(form, left, top, width, height) {}

void Shape::set_brush_color(COLORREF c) {
  brush_ = c;
  invalidate();
}
void Shape::set_pen_color(COLORREF c) {
  pen_ = c;
  invalidate();
}
void Shape::set_pen_width(int w) {
  pen_width_ = std::max(0, w);
  invalidate();
}

// fill_ makes the form's WM_SIZE handling resize it again; with left and top 0, the client rect's
// right and bottom are its width and height.
void Shape::fill_form() {
  fill_ = true;
  RECT r;
  GetClientRect(form_.handle(), &r);
  set_bounds(0, 0, r.right, r.bottom);
}

void Shape::paint(HDC dc) {
  // A pen width of 0 gives no pen at all, and the stock NULL_PEN draws no outline.
  Pen pen(pen_width_ > 0 ? CreatePen(PS_SOLID, pen_width_, pen_) : nullptr);
  Brush brush(CreateSolidBrush(brush_));
  Selection with_pen(dc, pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(NULL_PEN));
  Selection with_brush(dc, brush.get());
  // Example: 100 by 40 with pen 1 gives x = 0, w = 100, h = 40, s = 40 and corners of 10; pen 4
  // gives x = 2, w = 97, h = 37; pen 0 gives w = 100, h = 40 after the decrement.
  int x = pen_width_ / 2;
  int w = width_ - pen_width_ + 1, h = height_ - pen_width_ + 1;
  if (pen_width_ == 0) {
    --w;
    --h;
  }
  int s = std::min(w, h);
  RoundRect(dc, left_ + x, top_ + x, left_ + x + w, top_ + x + h, s / 4, s / 4);
}

// --- Image ---------------------------------------------------------------------

namespace {
// Decoded once, into a premultiplied bitmap of our own: the stream can then go.
GpBitmapOwner load_png(const wchar_t* name) {
  // The resource bytes are copied into a movable global block, since CreateStreamOnHGlobal works
  // only on an HGLOBAL.
  const Dados_Do_Recurso png = Recurso_Binario(name);
  GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, png.tamanho));
  check_win32(mem.valid(), L"GlobalAlloc");
  void* p = GlobalLock(mem.get());
  std::memcpy(p, png.dados, png.tamanho);
  GlobalUnlock(mem.get());
  Stream stream;
  if (FAILED(CreateStreamOnHGlobal(mem.get(), TRUE, stream.put())))
    throw Falha(L"CreateStreamOnHGlobal falhou para " + std::wstring(name));
  // The stream was made with fDeleteOnRelease TRUE, so the owner gives up the block to avoid
  // freeing it twice.
  mem.release();  // the stream frees it
  GpBitmapOwner src;
  if (gp::GdipCreateBitmapFromStream(stream.get(), src.put()) != Gdiplus::Ok || !src)
    throw Falha(L"Imagem inválida no recurso " + std::wstring(name));
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(src.get(), &w);
  gp::GdipGetImageHeight(src.get(), &h);
  // The copy is an empty 32-bit premultiplied bitmap of the same size; SourceCopy writes the
  // source pixels, alpha included, instead of blending them over the empty target.
  GpBitmapOwner dst;
  Gdiplus::GpStatus st = gp::GdipCreateBitmapFromScan0(static_cast<INT>(w), static_cast<INT>(h), 0,
                                                       PixelFormat32bppPARGB, nullptr, dst.put());
  GpGraphicsOwner g;
  // Each step runs only when the one before succeeded, and any failure ends in one throw.
  if (st == Gdiplus::Ok) st = gp::GdipGetImageGraphicsContext(dst.get(), g.put());
  if (st == Gdiplus::Ok) {
    gp::GdipSetCompositingMode(g.get(), Gdiplus::CompositingModeSourceCopy);
    st = gp::GdipDrawImageRectI(g.get(), src.get(), 0, 0, static_cast<INT>(w), static_cast<INT>(h));
  }
  if (st != Gdiplus::Ok) throw Falha(L"Falha ao decodificar o recurso " + std::wstring(name));
  return dst;
}
}  // namespace

// The control starts at size 0 and then takes the picture's size through set_bounds.
Image::Image(ControlHost& form, const wchar_t* resource, int left, int top)
    : DrawnControl(form, left, top, 0, 0), bitmap_(load_png(resource)) {
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(bitmap_.get(), &w);
  gp::GdipGetImageHeight(bitmap_.get(), &h);
  picture_width_ = static_cast<int>(w);
  picture_height_ = static_cast<int>(h);
  set_bounds(left, top, picture_width_, picture_height_);
}

void Image::set_auto_size(bool on) {
  auto_size_ = on;
  if (on) set_bounds(left_, top_, picture_width_, picture_height_);
}

// The picture is drawn at its own size at left_ and top_, form coordinates since the DC is the
// form's buffer; the form's clip cuts it to the control's bounds. Nearest-neighbour with
// half-pixel offset keeps a 1:1 drawing sharp.
void Image::paint(HDC dc) {
  GpGraphicsOwner g;
  if (gp::GdipCreateFromHDC(dc, g.put()) != Gdiplus::Ok) throw Falha(L"GdipCreateFromHDC falhou");
  gp::GdipSetInterpolationMode(g.get(), Gdiplus::InterpolationModeNearestNeighbor);
  gp::GdipSetPixelOffsetMode(g.get(), Gdiplus::PixelOffsetModeHalf);
  if (gp::GdipDrawImageRectI(g.get(), bitmap_.get(), left_, top_, picture_width_, picture_height_) != Gdiplus::Ok)
    throw Falha(L"GdipDrawImageRectI falhou");
}

// --- Label ---------------------------------------------------------------------

namespace {
// Goes with the character before it: the second half of a surrogate pair, a
// combining mark.
bool joins_previous(wchar_t c) { return (c >= 0xDC00 && c <= 0xDFFF) || (c >= 0x0300 && c <= 0x036F); }

// How many leading characters of line fit in max_width; line as a whole
// does not. At least one character, with what joins it.
size_t fitting(std::wstring_view line, int max_width, const std::function<int(std::wstring_view)>& width_of) {
  // Binary search for the longest prefix no wider than max_width. Example: "abcdef" at 10 each
  // with max 35: mid 3 is 30 and fits, mid 4 is 40 and does not, so n = 3. A line of one character
  // skips the loop and ends with n = 1.
  size_t lo = 1, hi = line.size() - 1;  // the answer, when anything fits, lies in [lo, hi]
  size_t n = 0;
  while (lo <= hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (width_of(line.substr(0, mid)) <= max_width) {
      n = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  while (n > 1 && joins_previous(line[n])) --n;
  // Nothing fits, not even the first character: one is taken anyway so that the line always
  // shrinks.
  if (n == 0) n = 1;
  while (n < line.size() && joins_previous(line[n])) ++n;
  return n;
}

std::wstring break_line(std::wstring_view line, int max_width, const std::function<int(std::wstring_view)>& width_of) {
  std::wstring out;
  // Runs until the rest fits; an empty rest ends it too.
  while (!line.empty() && width_of(line) > max_width) {
    const size_t n = fitting(line, max_width, width_of);
    // The last blank that leaves a word before it on this line.
    size_t end = n, next = n;
    // When n is inside the line, the search starts at n itself, so a blank just after the part
    // that fits can take the break. Example: "hello world" with n = 7: the blank at 5 gives
    // word_end 4, end 5 and next 6, so "hello" and "world".
    size_t blank = n < line.size() ? line.find_last_of(L' ', n) : line.find_last_of(L' ', n - 1);
    if (blank != std::wstring_view::npos) {
      size_t word_end = line.find_last_not_of(L' ', blank);
      // A blank with only blanks before it leaves no word on the line, so the break stays at n,
      // inside the word.
      if (word_end != std::wstring_view::npos) {
        end = word_end + 1;
        next = line.find_first_not_of(L' ', blank);
        if (next == std::wstring_view::npos) next = line.size();
      }
    }
    out.append(line.substr(0, end));
    line = line.substr(next);
    // The line feed goes in only when text follows, so blanks dropped at the end leave no empty
    // last line.
    if (!line.empty()) out += L'\n';
  }
  out.append(line);
  return out;
}
}  // namespace

// Each piece between line feeds is broken on its own and the line feeds are kept; an empty text
// gives an empty result and a trailing line feed stays at the end.
std::wstring break_lines(const std::wstring& text, int max_width,
                         const std::function<int(std::wstring_view)>& width_of) {
  std::wstring out;
  std::wstring_view rest = text;
  for (;;) {
    size_t lf = rest.find(L'\n');
    out += break_line(rest.substr(0, lf), max_width, width_of);
    if (lf == std::wstring_view::npos) break;
    out += L'\n';
    rest = rest.substr(lf + 1);
  }
  return out;
}

Label::Label(ControlHost& form, int left, int top, int width, int height, const FontSpec& font)
    : DrawnControl(form, left, top, width, height), font_(font), hfont_(make_font(font)) {}

// The same text does nothing. wrap comes before fit because fit measures the shown text, and
// invalidate comes last, once the bounds are final.
void Label::set_caption(const std::wstring& text) {
  if (text == caption_) return;
  caption_ = text;
  wrap();
  fit();
  invalidate();
}

void Label::set_auto_size(bool on) {
  auto_size_ = on;
  fit();
}

// A new font handle is made only when face, height or bold changed; a colour change alone reuses
// the old one.
void Label::set_font(const FontSpec& f) {
  if (f.face != font_.face || f.height != font_.height || f.bold != font_.bold) hfont_ = make_font(f);
  font_ = f;
  wrap();
  fit();
  invalidate();
}

// The new width is compared before clamping; a negative width is stored as 0, which turns wrapping
// off.
void Label::set_wrap_width(int width) {
  if (width == wrap_width_) return;
  wrap_width_ = std::max(0, width);
  wrap();
  fit();
  invalidate();
}

void Label::wrap() {
  if (wrap_width_ <= 0) {
    shown_ = caption_;
    return;
  }
  // Widths are measured on a screen DC with the label's own font, the same font paint uses.
  ScreenDc dc;
  if (dc.get() == nullptr) throw Falha(L"GetDC falhou ao medir um texto");
  Selection with_font(dc.get(), hfont_.get());
  shown_ = break_lines(caption_, wrap_width_, [&](std::wstring_view piece) {
    SIZE s{};
    GetTextExtentPoint32W(dc.get(), piece.data(), static_cast<int>(piece.size()), &s);
    return static_cast<int>(s.cx);
  });
}

SIZE Label::text_size() const {
  ScreenDc dc;
  if (dc.get() == nullptr) throw Falha(L"GetDC falhou ao medir um texto");
  Selection with_font(dc.get(), hfont_.get());
  // An empty text measures as one blank, so that it keeps a line's height.
  std::wstring t = shown_.empty() ? L" " : shown_;
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT with an empty rect grows it to the text's size with nothing drawn; line feeds give
  // more lines.
  DrawTextW(dc.get(), t.c_str(), static_cast<int>(t.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  return {r.right - r.left, r.bottom - r.top};
}

void Label::fit() {
  if (!auto_size_) return;
  SIZE s = text_size();
  // Only the size changes: the label keeps its left and top.
  set_bounds(left_, top_, s.cx, s.cy);
}

void Label::paint(HDC dc) {
  if (shown_.empty()) return;
  Selection with_font(dc, hfont_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, font_.color);
  // The text's height is measured at the control's width, then centred vertically. Example: height
  // 20 and text 30 gives a top offset of -5, cutting 5 pixels at each end; DT_NOCLIP leaves the
  // cut to the form's clip rect.
  RECT calc{0, 0, width_, 0};
  int n = static_cast<int>(shown_.size());
  DrawTextW(dc, shown_.c_str(), n, &calc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  int text_h = calc.bottom - calc.top;
  RECT r = bounds();
  r.top += (height_ - text_h) / 2;
  r.bottom = r.top + text_h;
  DrawTextW(dc, shown_.c_str(), n, &r, DT_CENTER | DT_NOPREFIX | DT_EXPANDTABS | DT_NOCLIP);
}

}  // namespace ui
