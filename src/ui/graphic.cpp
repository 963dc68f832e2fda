/*
 * Windowless controls that live in their container's graphics_ list, whose order is the z-order:
 * the container paints them in that order, so later entries cover earlier ones. A control keeps
 * its place in design pixels and turns it into device pixels only through its container, both to
 * invalidate and to paint. ShadowLabel sizes itself to its text whenever the text, font or DPI
 * changes.
 */
#include "ui/graphic.h"

#include <algorithm>

#include "common/wide.h"
#include "ui/handles.h"

namespace zpk::ui {

GraphicControl::GraphicControl(Container* parent, const Place& place, bool opaque, std::optional<FontInfo> font)
    : parent_(parent), place_(place), opaque_(opaque), font_(font.value_or(parent->ChildFont())) {
  parent_->graphics_.push_back(this);
  Invalidate();
}

GraphicControl::~GraphicControl() {
  // The container must still exist here: the control leaves its list, then invalidates its area so
  // the container repaints what it uncovered.
  auto& list = parent_->graphics_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  Invalidate();
}

void GraphicControl::SetBounds(int left, int top, int width, int height) {
  if (place_.left == left && place_.top == top && place_.width == width && place_.height == height) return;
  // Invalidated both before and after the move, so the old spot and the new one are both
  // repainted.
  Invalidate();
  place_ = {left, top, width, height};
  Invalidate();
}

int GraphicControl::DeviceWidth() const {
  const RECT r = DeviceBounds();
  return r.right - r.left;
}

int GraphicControl::DeviceHeight() const {
  const RECT r = DeviceBounds();
  return r.bottom - r.top;
}

void GraphicControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Invalidate();
}

void GraphicControl::SetFont(const FontInfo& font) {
  font_ = font;
  Invalidate();
}

void GraphicControl::BringToFront() {
  auto& list = parent_->graphics_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  Invalidate();
}

void GraphicControl::Invalidate() {
  HWND h = parent_->ContainerHandle();
  // Before the container's window exists, nothing can be marked; the first paint draws the control
  // anyway.
  if (!h) return;
  const RECT r = DeviceBounds();
  InvalidateRect(h, &r, FALSE);
}

void GraphicControl::Repaint() {
  HWND h = parent_->ContainerHandle();
  if (!visible_ || !h || !IsWindowVisible(h)) return;
  // A transparent control cannot draw over a stale background, so the container repaints the area
  // at once through UpdateWindow.
  if (!opaque_) {
    Invalidate();
    UpdateWindow(h);
    return;
  }
  WindowDc dc(h);
  SavedDc saved(dc.Get());
  const RECT r = DeviceBounds();
  // Paint works from (0, 0) and is clipped to the control's size; SavedDc restores the origin and
  // clip afterwards.
  SetViewportOrgEx(dc.Get(), r.left, r.top, nullptr);
  IntersectClipRect(dc.Get(), 0, 0, r.right - r.left, r.bottom - r.top);
  Paint(dc.Get());
}

ShadowLabel::ShadowLabel(Container* parent, const Place& place, ShadowLabelArgs args)
    : GraphicControl(parent, place, false, args.font), args_(std::move(args)) {
  SetVisible(args_.visible);
  Fit();
}

void ShadowLabel::Fit() {
  if (!args_.autoSize) return;
  // Measured at the container's DPI, kept in design pixels that cover it;
  // the shadow's offset is one device pixel.
  SIZE s = TextExtent(GetFontFor(FontOf(), args_.text, Dpi()), args_.text);
  // The extra device pixel on each side makes room for the text drawn at (1, 1).
  SetBounds(Left(), Top(), Parent().Unscale(s.cx + 1), Parent().Unscale(s.cy + 1));
}

void ShadowLabel::ApplyDpi() {
  Fit();
  Invalidate();
}

void ShadowLabel::SetText(const std::string& text) {
  args_.text = text;
  Fit();
  Invalidate();
}

void ShadowLabel::SetColors(COLORREF color, COLORREF shadowColor) {
  args_.color = color;
  args_.shadowColor = shadowColor;
  Invalidate();
}

void ShadowLabel::SetLabelFont(const FontInfo& font) {
  SetFont(font);
  Fit();
}

void ShadowLabel::Paint(HDC dc) {
  Selection sel(dc, GetFontFor(FontOf(), args_.text, Dpi()));
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Wide(args_.text);
  const int n = static_cast<int>(text.size());
  COLORREF shadow = args_.shadowColor == kDefaultColor ? GetSysColor(COLOR_WINDOW) : args_.shadowColor;
  SetTextColor(dc, shadow);
  TextOutW(dc, 0, 0, text.c_str(), n);
  SetTextColor(dc, args_.color);
  TextOutW(dc, 1, 1, text.c_str(), n);
}

}  // namespace zpk::ui
