/*
 * Draws a windowless bevel by framing the control's whole device rectangle in the stored style; a
 * place with no size becomes 100 by 100.
 */
#include "controls/new_bevel.h"

namespace zpk {
namespace {

ui::Place SizedOrDefault(ui::Place p) {
  // Only when both are zero: 50 by 0 is kept.
  if (p.width == 0 && p.height == 0) p.width = p.height = 100;
  return p;
}

}  // namespace

TNewBevel::TNewBevel(ui::Container* parent, const ui::Place& place, TNewDrawEdgeStyle style)
    : GraphicControl(parent, SizedOrDefault(place), false), style_(style) {}

void TNewBevel::SetStyle(TNewDrawEdgeStyle style) {
  if (style == style_) return;
  style_ = style;
  Invalidate();
}

void TNewBevel::Paint(HDC dc) { NewDrawEdge(dc, RECT{0, 0, DeviceWidth(), DeviceHeight()}, style_); }

}  // namespace zpk
