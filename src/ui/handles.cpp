/*
 * Implements Surface, an off-screen 32-bit DIB section that is selected into its own memory DC, so
 * GDI can draw on it and its pixels can be read and written directly as 0x00RRGGBB words.
 */
#include "ui/handles.h"

namespace zpk::ui {

Surface::Surface(int width, int height) : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width_;
  // A negative height makes row 0 the top row, so pixel (x, y) sits at bits_[y * width_ + x].
  bi.bmiHeader.biHeight = -height_;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_.Reset(CreateDIBSection(dc_.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  bits_ = static_cast<DWORD*>(bits);
  if (bitmap_) old_ = SelectObject(dc_.Get(), bitmap_.Get());
}

COLORREF Surface::Pixel(int x, int y) const {
  DWORD v = bits_[y * width_ + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Surface::Fill(COLORREF color) {
  GdiFlush();
  DWORD v = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  for (int i = 0; i < width_ * height_; ++i) bits_[i] = v;
}

}  // namespace zpk::ui
