// The shared three-dimensional edge routine and its six styles, used by the
// bevel and the gauge's frame.
#pragma once

#include <windows.h>

namespace zpk {

enum TNewDrawEdgeStyle { deRaised, deSunken, deSoftRaised, deSoftSunken, deThinRaised, deThinSunken };

struct NewEdge {
  UINT edge;
  UINT flags;
};

// The platform's edge and flags for a style.
NewEdge NewEdgeOf(TNewDrawEdgeStyle style);

// Frames `rect` of any canvas in the style.
void NewDrawEdge(HDC dc, RECT rect, TNewDrawEdgeStyle style);

}  // namespace zpk
