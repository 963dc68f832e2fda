// The line gradient of the background: the colour of every line of an
// 8-pixel strip, computed once; the window replicates the strip.
#pragma once

#include <cstdint>
#include <vector>

namespace zpk {

enum class GradientDirection { diHorizonal, diVertical };

struct TGradient {
  int32_t LineSize = 3;
  uint32_t Colors[5] = {0x808080, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0x000000};  // Color1..Color5
  int32_t ColorCount = 3;
  GradientDirection LineDirection = GradientDirection::diHorizonal;

  bool operator==(const TGradient&) const = default;
};

// Colour (0x00BBGGRR) of each of the `extent` lines along the gradient
// (top to bottom for diHorizonal). Channels run as floating-point values,
// rounded half to even when a line is filled; increments are never reset at a
// band boundary; a system-colour value is split as stored.
std::vector<uint32_t> LineGradientColors(int32_t extent, const TGradient& gradient);

}  // namespace zpk
