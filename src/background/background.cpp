/*
 * Fills an off-screen bitmap with a solid colour or a top-to-bottom line gradient, and copies that
 * bitmap to the screen on each paint. The setters act only on a real change: they rebuild the
 * buffer and invalidate the control. Paint goes through BufferDC, which rebuilds the buffer again
 * when the control's device size differs from the size of the last build. PaintLineGradient builds
 * one narrow strip of pixels and stamps it across the width.
 */
#include "background/background.h"

#include <algorithm>
#include <vector>

namespace zpk {

void PaintLineGradient(HDC dc, int width, int height, const TGradient& gradient) {
  if (width <= 0 || height <= 0) return;
  // The strip: 8 pixels wide, one colour per line, as a top-down DIB.
  constexpr int kStrip = 8;
  const std::vector<uint32_t> lines = LineGradientColors(height, gradient);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kStrip;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(kStrip) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // COLORREF is 0x00BBGGRR; a 32-bit DIB pixel is 0x00RRGGBB.
    const uint32_t c = lines[static_cast<size_t>(y)];
    // Example: COLORREF 0x00332211 (red 0x11, blue 0x33) has its outer bytes swapped, giving
    // 0x00112233.
    const uint32_t pixel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * kStrip, kStrip, pixel);
  }
  for (int x = 0; x < width; x += kStrip) {
    // Width 20 gives pieces of 8, 8 and 4, each taken from the strip's left columns.
    const int piece = std::min(kStrip, width - x);
    SetDIBitsToDevice(dc, x, 0, static_cast<DWORD>(piece), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  }
}

TBackground::TBackground(ui::Container* parent, const ui::Place& place) : GraphicControl(parent, place, true) {}

// The first bitmap the DC held is selected back before the DC is deleted, so buffer_ is no longer
// selected when it is deleted.
TBackground::~TBackground() {
  if (bufferDC_) {
    SelectObject(bufferDC_, oldBitmap_);
    DeleteDC(bufferDC_);
  }
  if (buffer_) DeleteObject(buffer_);
}

void TBackground::SetStyle(BackStyle style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TBackground::SetColor(COLORREF color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TBackground::SetGradient(const TGradient& gradient) {
  if (gradient == gradient_) return;
  gradient_ = gradient;
  Changed();
}

void TBackground::Changed() {
  RebuildBuffer();
  Invalidate();
}

void TBackground::RebuildBuffer() {
  const int width = std::max(DeviceWidth(), 0), height = std::max(DeviceHeight(), 0);
  if (!bufferDC_) {
    HDC screen = GetDC(nullptr);
    bufferDC_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
  }
  if (width != bufferWidth_ || height != bufferHeight_) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(bufferDC_, bitmap);
    if (buffer_) {
      DeleteObject(buffer_);
    } else {
      // Only the bitmap displaced by the first selection is kept, for the destructor; later
      // resizes delete the previous buffer_ instead.
      oldBitmap_ = previous;
    }
    buffer_ = bitmap;
    bufferWidth_ = width;
    bufferHeight_ = height;
  }
  if (style_ == BackStyle::bgGradient) {
    PaintLineGradient(bufferDC_, width, height, gradient_);
  } else {
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(color_);
    FillRect(bufferDC_, &all, brush);
    DeleteObject(brush);
  }
}

HDC TBackground::BufferDC() {
  if (!bufferDC_ || bufferWidth_ != DeviceWidth() || bufferHeight_ != DeviceHeight()) RebuildBuffer();
  return bufferDC_;
}

void TBackground::Paint(HDC dc) { BitBlt(dc, 0, 0, DeviceWidth(), DeviceHeight(), BufferDC(), 0, 0, SRCCOPY); }

}  // namespace zpk
