#include "controls/new_gauge.h"

#include <oleacc.h>

#include <climits>
#include <cstdint>

#include "common/errors.h"
#include "common/wide.h"
#include "controls/new_edge.h"
#include "ui/handles.h"

namespace zpk {
namespace {

ui::Place SizedOrDefault(ui::Place p) {
  if (p.width == 0 && p.height == 0) {
    p.width = 100;
    p.height = 16;
  }
  return p;
}

int Wrapped(int64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }

// One of the two images: a fill with the text in the other colour.
void PaintImage(HDC dc, int w, int h, COLORREF fill, COLORREF text, const std::string& caption, bool showText,
                HFONT font) {
  ui::Pen pen(CreatePen(PS_SOLID, 1, fill));
  ui::Brush brush(CreateSolidBrush(fill));
  ui::Selection selPen(dc, pen.Get());
  ui::Selection selBrush(dc, brush.Get());
  Rectangle(dc, 0, 0, w, h);
  if (!showText) return;
  ui::Selection selFont(dc, font);
  const std::wstring wide = Wide(caption);
  SIZE s{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &s);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  TextOutW(dc, w / 2 - s.cx / 2, h / 2 - s.cy / 2, wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace

TNewGauge::TNewGauge(ui::Container* parent, const ui::Place& place)
    : GraphicControl(parent, SizedOrDefault(place), true) {}

void TNewGauge::SetMinValue(int value) {
  if (value == min_) return;
  if (value > max_)
    throw EInvalidOperation(Format("Value must be between %d and %d", -2147483647, Wrapped(int64_t(max_) - 1)));
  min_ = value;
  if (progress_ < min_) progress_ = min_;
  Repaint();
}

void TNewGauge::SetMaxValue(int value) {
  if (value == max_) return;
  if (value < min_)
    throw EInvalidOperation(Format("Value must be between %d and %d", Wrapped(int64_t(min_) + 1), 2147483647));
  max_ = value;
  if (progress_ > max_) progress_ = max_;
  Repaint();
}

void TNewGauge::SetProgress(int value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  if (value == progress_) return;
  progress_ = value;
  Repaint();
  // The value-change event, a few times a second at most: a reader that
  // spoke every step would fall behind the copying.
  constexpr uint64_t kAnnounceEveryMs = 250;
  if (max_ == min_) return;  // "error": no value to tell
  const int64_t percent = Scaled(100);
  const uint64_t now = GetTickCount64();
  if (percent == announced_ || (progress_ != max_ && now - announcedAt_ < kAnnounceEveryMs)) return;
  announced_ = percent;
  announcedAt_ = now;
  Parent().NotifyPartChanged(*this, EVENT_OBJECT_VALUECHANGE);
}

void TNewGauge::SetShowText(bool value) {
  if (value == showText_) return;
  showText_ = value;
  Repaint();
}

void TNewGauge::SetForeColor(COLORREF value) {
  if (value == foreColor_) return;
  foreColor_ = value;
  Repaint();
}

void TNewGauge::SetBackColor(COLORREF value) {
  if (value == backColor_) return;
  backColor_ = value;
  Repaint();
}

int64_t TNewGauge::Scaled(int64_t scale) const {
  // Exact in 64 bits: the span is below 2^32 and both scales below 2^31, so
  // no product overflows, and the division truncates as the design asks
  // (a double product can land just below the whole number: 29 % read 28 %).
  return (int64_t(progress_) - min_) * scale / (int64_t(max_) - min_);
}

std::string TNewGauge::PercentText() const {
  if (max_ == min_) return "error";
  return std::to_string(Scaled(100)) + " %";
}

int TNewGauge::FillWidth(int faceWidth) const { return max_ == min_ ? 0 : static_cast<int>(Scaled(faceWidth)); }

void TNewGauge::Paint(HDC dc) {
  int width = DeviceWidth(), height = DeviceHeight();
  NewDrawEdge(dc, RECT{0, 0, width, height}, deSunken);
  int w = width - 4, h = height - 4;
  if (w <= 0 || h <= 0) return;
  std::string caption = PercentText();
  HFONT font = ui::GetFont(FontOf(), Dpi());
  // Both images carry the text at the same place, so the text reads whole
  // and changes colour exactly at the edge of the fill.
  ui::MemoryDc filledDc(dc), emptyDc(dc);
  ui::Bitmap filled(CreateCompatibleBitmap(dc, w, h)), empty(CreateCompatibleBitmap(dc, w, h));
  ui::Selection selFilled(filledDc.Get(), filled.Get());
  ui::Selection selEmpty(emptyDc.Get(), empty.Get());
  const bool system = ui::HighContrast();
  PaintImage(filledDc.Get(), w, h, system ? GetSysColor(COLOR_HIGHLIGHT) : foreColor_,
             system ? GetSysColor(COLOR_HIGHLIGHTTEXT) : backColor_, caption, showText_, font);
  PaintImage(emptyDc.Get(), w, h, system ? GetSysColor(COLOR_WINDOW) : backColor_,
             system ? GetSysColor(COLOR_WINDOWTEXT) : foreColor_, caption, showText_, font);
  int f = FillWidth(w);
  if (f > 0) BitBlt(dc, 2, 2, f, h, filledDc.Get(), 0, 0, SRCCOPY);
  if (f < w) BitBlt(dc, 2 + f, 2, w - f, h, emptyDc.Get(), f, 0, SRCCOPY);
}

bool TNewGauge::Describe(ui::AccessibleFacts& facts) const {
  facts.role = ROLE_SYSTEM_PROGRESSBAR;
  facts.state = STATE_SYSTEM_READONLY;
  facts.value = max_ == min_ ? std::string() : std::to_string(Scaled(100)) + "%";
  return true;
}

}  // namespace zpk
