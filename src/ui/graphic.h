// Windowless controls: drawn by their container on its own surface, in
// z-order (creation order), opaque or transparent; and the label with a
// one-pixel shadow.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/control.h"

namespace zpk::ui {

class GraphicControl {
 public:
  virtual ~GraphicControl();
  GraphicControl(const GraphicControl&) = delete;
  GraphicControl& operator=(const GraphicControl&) = delete;

  // Draws the control; the origin is its top-left corner and drawing is
  // clipped to its bounds.
  virtual void Paint(HDC dc) = 0;
  // What the control tells screen readers; false: nothing (a decoration).
  virtual bool Describe(AccessibleFacts& /*facts*/) const { return false; }

  Container& Parent() const { return *parent_; }
  int Left() const { return place_.left; }
  int Top() const { return place_.top; }
  int Width() const { return place_.width; }
  int Height() const { return place_.height; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, place_.top, place_.width, place_.height); }
  void SetTop(int top) { SetBounds(place_.left, top, place_.width, place_.height); }
  // Where the control is, and its size, in its container's device pixels;
  // Paint draws at that size, with fonts for Dpi().
  RECT DeviceBounds() const { return parent_->DeviceRect(place_); }
  int DeviceWidth() const;
  int DeviceHeight() const;
  int Dpi() const { return parent_->Dpi(); }
  // The container's DPI has changed: the control is painted anew (and
  // measures itself again where it fits its size to a text).
  virtual void ApplyDpi() { Invalidate(); }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Opaque() const { return opaque_; }
  const FontInfo& FontOf() const { return font_; }
  void SetFont(const FontInfo& font);
  // Puts the control above the other windowless controls of its container.
  void BringToFront();

  // Marks the control's area for a later paint.
  void Invalidate();
  // Paints at once: an opaque control draws straight onto its parent's
  // surface; a transparent one has the parent repaint the area now.
  void Repaint();

 protected:
  GraphicControl(Container* parent, const Place& place, bool opaque, std::optional<FontInfo> font = {});

 private:
  Container* parent_;
  Place place_;
  bool opaque_;
  bool visible_ = true;
  FontInfo font_;
};

struct ShadowLabelArgs {
  std::string text = {};
  std::optional<FontInfo> font = {};
  COLORREF color = RGB(0, 0, 0);
  COLORREF shadowColor = kDefaultColor;  // kDefaultColor: the system window colour
  bool autoSize = true;
  bool visible = true;
};

// Text drawn twice on a transparent back: first one pixel left and up in the
// shadow colour, then in place in the text colour. The text sits at (1, 1) so
// that the shadow stays inside the control; AutoSize adds that pixel.
class ShadowLabel : public GraphicControl {
 public:
  ShadowLabel(Container* parent, const Place& place, ShadowLabelArgs args = {});
  void Paint(HDC dc) override;

  const std::string& Text() const { return args_.text; }
  void SetText(const std::string& text);
  void SetColors(COLORREF color, COLORREF shadowColor);
  void SetLabelFont(const FontInfo& font);
  void ApplyDpi() override;

 private:
  void Fit();
  ShadowLabelArgs args_;
};

}  // namespace zpk::ui
