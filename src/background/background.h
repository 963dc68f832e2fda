// TBackground: a windowless control that keeps its picture in an off-screen
// buffer, computed once (the line gradient, replicated from an 8-pixel
// strip), and only copies it on paint.
#pragma once

#include <windows.h>

#include "script/gradient.h"
#include "ui/graphic.h"

namespace zpk {

enum class BackStyle { bgSingleColor, bgGradient };

class TBackground : public ui::GraphicControl {
 public:
  TBackground(ui::Container* parent, const ui::Place& place);
  ~TBackground() override;

  BackStyle Style() const { return style_; }
  void SetStyle(BackStyle style);
  COLORREF Color() const { return color_; }
  void SetColor(COLORREF color);
  const TGradient& Gradient() const { return gradient_; }
  // A change rebuilds the buffer at once and invalidates the control.
  void SetGradient(const TGradient& gradient);

  void Paint(HDC dc) override;
  // The buffer, for tests: rebuilt when the control's size no longer matches.
  HDC BufferDC();

 private:
  void RebuildBuffer();
  void Changed();

  BackStyle style_ = BackStyle::bgGradient;
  COLORREF color_ = 0;
  TGradient gradient_;
  HDC bufferDC_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int bufferWidth_ = -1;
  int bufferHeight_ = -1;
};

// Draws the line gradient (top to bottom) over (0, 0, width, height) of dc.
void PaintLineGradient(HDC dc, int width, int height, const TGradient& gradient);

}  // namespace zpk
