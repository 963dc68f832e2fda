// TNewBevel: a transparent windowless frame in one of the six edge styles.
#pragma once

#include "controls/new_edge.h"
#include "ui/graphic.h"

namespace zpk {

class TNewBevel : public ui::GraphicControl {
 public:
  // 100 x 100 unless the place gives a size.
  TNewBevel(ui::Container* parent, const ui::Place& place, TNewDrawEdgeStyle style = deSunken);

  TNewDrawEdgeStyle Style() const { return style_; }
  // A changed style is painted later (the area is marked, not painted now).
  void SetStyle(TNewDrawEdgeStyle style);

  void Paint(HDC dc) override;

 private:
  TNewDrawEdgeStyle style_;
};

}  // namespace zpk
