/*
 * Computes one colour per line of the background strip by walking through up to four of the
 * gradient's colours in bands of extent / n lines. Each group of LineSize lines gets the same
 * rounded colour.
 */
#include "script/gradient.h"

#include <algorithm>
#include <cmath>

namespace zpk {

namespace {

uint32_t Channel(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

uint32_t ToByte(double value) {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

}  // namespace

std::vector<uint32_t> LineGradientColors(int32_t extent, const TGradient& gradient) {
  std::vector<uint32_t> lines;
  if (extent <= 0) return lines;
  lines.resize(static_cast<size_t>(extent));
  const int32_t s = std::max<int32_t>(gradient.LineSize, 1);
  // A ColorCount below 1 falls back to 3, and one above 4 is capped at 4.
  const int32_t n = gradient.ColorCount < 1 ? 3 : std::min<int32_t>(gradient.ColorCount, 4);
  // A strip shorter than the colour count would give a step of 0; a step of 1 keeps it defined.
  const int32_t step = std::max<int32_t>(extent / n, 1);
  int32_t pos = 0, boundary = step, index = 1;
  uint32_t cur = gradient.Colors[0];
  uint32_t next = n >= 2 ? gradient.Colors[1] : gradient.Colors[0];
  double r = Channel(cur, 0), g = Channel(cur, 8), b = Channel(cur, 16);
  while (pos <= extent) {
    const uint32_t color = ToByte(r) | (ToByte(g) << 8) | (ToByte(b) << 16);
    for (int32_t line = pos; line < pos + s && line < extent; ++line) lines[static_cast<size_t>(line)] = color;
    pos += s;
    if (pos >= boundary) {
      boundary += step;
      index = std::min(index + 1, n);
      cur = next;
      next = gradient.Colors[index];
    }
    // Each group of s lines adds s/step of the pair's difference, so one band moves the channel by
    // one whole difference.
    r += (static_cast<double>(Channel(next, 0)) - Channel(cur, 0)) * s / step;
    g += (static_cast<double>(Channel(next, 8)) - Channel(cur, 8)) * s / step;
    b += (static_cast<double>(Channel(next, 16)) - Channel(cur, 16)) * s / step;
  }
  return lines;
}

}  // namespace zpk
