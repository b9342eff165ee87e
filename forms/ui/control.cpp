/*
 * Builds GDI fonts from FontSpec and keeps a control's rectangle, handing every real change to the
 * subclass through bounds_changed with the rectangle it had before.
 */
#include "forms/ui/control.h"

#include <algorithm>

#include "forms/ui/application.h"
#include "foundation/falha.h"

namespace ui {

// An empty face means the application's default face; bold maps to FW_BOLD and height goes
// straight to CreateFontW, so it follows LOGFONT's sign rule.
Font make_font(const FontSpec& f) {
  const std::wstring& face = f.face.empty() ? default_font_face() : f.face;
  Font h(CreateFontW(f.height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str()));
  if (!h) throw Falha(L"CreateFontW(" + face + L") falhou");
  return h;
}

Control::Control(ControlHost& form, int left, int top, int width, int height)
    : form_(form), left_(left), top_(top), width_(width), height_(height) {}

Control::~Control() { form_.detach(this); }

// An unchanged rectangle returns early, so bounds_changed fires only for real changes; negative
// sizes are stored as 0.
void Control::set_bounds(int l, int t, int w, int h) {
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  RECT before = bounds();
  left_ = l;
  top_ = t;
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  bounds_changed(before);
}

void Control::set_visible(bool on) { visible_ = on; }

}  // namespace ui
