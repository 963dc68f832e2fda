// TNewGauge: the horizontal progress gauge with the percentage written in
// inverted colours across the edge of the fill. In high contrast it takes
// the system's highlight and window colours instead of its own.
#pragma once

#include <cstdint>
#include <string>

#include "ui/graphic.h"

namespace zpk {

class TNewGauge : public ui::GraphicControl {
 public:
  // 100 x 16 unless the place gives a size; range 0..100, Progress 25.
  TNewGauge(ui::Container* parent, const ui::Place& place);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  bool ShowText() const { return showText_; }
  COLORREF ForeColor() const { return foreColor_; }
  COLORREF BackColor() const { return backColor_; }

  // EInvalidOperation "Value must be between %d and %d" above MaxValue;
  // equal to MaxValue is taken (the gauge then reads "error").
  void SetMinValue(int value);
  // EInvalidOperation below MinValue; equal to MinValue is taken.
  void SetMaxValue(int value);
  // Clamped into MinValue..MaxValue; never raises. A screen reader hears the
  // new percentage (the value-change event) at most four times a second,
  // and always the full gauge.
  void SetProgress(int value);
  void SetShowText(bool value);
  void SetForeColor(COLORREF value);
  void SetBackColor(COLORREF value);

  // The percentage text ("66 %", truncated), or "error" for an empty range.
  std::string PercentText() const;
  // The filled part of a face `faceWidth` columns wide.
  int FillWidth(int faceWidth) const;

  void Paint(HDC dc) override;
  // A progress bar whose value is the percentage ("42%").
  bool Describe(ui::AccessibleFacts& facts) const override;

 private:
  // (Progress - MinValue) * scale / (MaxValue - MinValue), truncated; the
  // range must not be empty.
  int64_t Scaled(int64_t scale) const;

  int min_ = 0;
  int max_ = 100;
  int progress_ = 25;
  bool showText_ = true;
  COLORREF foreColor_ = 0x800000;
  COLORREF backColor_ = 0xFFFFFF;
  int64_t announced_ = -1;       // the percentage screen readers were last told
  uint64_t announcedAt_ = 0;     // when (GetTickCount64)
};

}  // namespace zpk
