/*
 * Drives TNewGauge through its setters and paints it into memory surfaces. The cases check the
 * percentage text, the fill width, the frame and text colours, the default values, repaint counts
 * and the exceptions raised for out-of-range bounds. Each case builds a fresh Host form and gauge,
 * so no state carries over between cases.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>

#include "common/errors.h"
#include "controls/new_gauge.h"
#include "ui/form.h"
#include "ui/handles.h"

namespace zpk {
namespace {

using ui::Surface;

// The foreground and background colours a new gauge starts with, as StartsWithItsDefaults
// confirms.
constexpr COLORREF kFore = 0x800000, kBack = 0xFFFFFF;

class Host : public ui::Form {
 public:
  Host() : Form({.caption = "Gauge", .clientWidth = 200, .clientHeight = 60, .font = ui::FontPoints("Arial", 8)}) {}
};

// Counts the paints a gauge makes.
class CountingGauge : public TNewGauge {
 public:
  using TNewGauge::TNewGauge;
  // Counts each call and then paints as usual, so a test can tell whether a setter painted at
  // once.
  void Paint(HDC dc) override {
    ++paints;
    TNewGauge::Paint(dc);
  }
  int paints = 0;
};

// One paint case: bounds and progress, the gauge's pixel width, and the expected text and fill
// columns within a face 4 pixels narrower than the gauge.
struct PaintCase {
  const char* name;
  int min, max, progress;
  int width;
  bool showText;
  const char* text;
  int fill;  // face columns in the foreground colour
};

// Paints the gauge into a memory surface and checks every face pixel: left of
// the fill edge the foreground colour, right of it the background colour,
// except inside the text's box, where the text is drawn in the other colour.
TEST(TNewGauge, PaintsTheFillAndTheTextInInvertedColours) {
  // In the 0..3 case the face is 14 - 4 = 10 columns, and 2 of 3 gives 6.67, truncated to 6
  // columns and 66 %. With equal bounds the text reads "error" and nothing is filled.
  const PaintCase cases[] = {
      {"0 %", 0, 100, 0, 104, true, "0 %", 0},
      {"100 %", 0, 100, 100, 104, true, "100 %", 100},
      {"50 % on 104 pixels", 0, 100, 50, 104, true, "50 %", 50},
      {"2 of 0..3 truncated", 0, 3, 2, 14, true, "66 %", 6},
      {"equal bounds", 5, 5, 5, 104, true, "error", 0},
      {"no text", 0, 100, 50, 104, false, "50 %", 50},
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    TNewGauge gauge(&host, {0, 0, c.width, 20});
    gauge.SetMaxValue(c.max);  // order keeps every step valid for these cases
    gauge.SetMinValue(c.min);
    gauge.SetProgress(c.progress);
    gauge.SetShowText(c.showText);
    EXPECT_EQ(gauge.PercentText(), c.text);

    Surface s(c.width, 20);
    // Any pixel the gauge leaves unpainted keeps this marker colour and fails the colour check
    // below.
    s.Fill(RGB(1, 2, 3));
    gauge.Paint(s.Dc());
    GdiFlush();
    // The face lies inside a 2-pixel frame on every side: rows 0, 1, 18 and 19 are frame and are
    // checked at the end.
    const int w = c.width - 4, h = 16;
    SIZE text = ui::TextExtent(ui::GetFont(gauge.FontOf(), 96), c.text);
    // The expected text box is centred in the face, with each half truncated.
    const int tx = w / 2 - text.cx / 2, ty = h / 2 - text.cy / 2;
    int inkOnFill = 0, inkOnEmpty = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF p = s.Pixel(x + 2, y + 2);
        bool left = x < c.fill;
        bool inText = c.showText && x >= tx && x < tx + text.cx && y >= ty && y < ty + text.cy;
        if (!inText) {
          ASSERT_EQ(p, left ? kFore : kBack) << x << "," << y;
        } else if (left && p == kBack) {
          ++inkOnFill;
        } else if (!left && p == kFore) {
          ++inkOnEmpty;
        }
      }
    // Ink is expected on a side only if the text box reaches it. At 0 %, tx is not below a fill of
    // 0, so no ink may lie on the fill.
    bool textLeft = c.showText && tx < c.fill, textRight = c.showText && tx + text.cx > c.fill;
    EXPECT_EQ(inkOnFill > 0, textLeft);
    EXPECT_EQ(inkOnEmpty > 0, textRight);
    // The sunken frame around it.
    EXPECT_EQ(s.Pixel(c.width / 2, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(s.Pixel(c.width / 2, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(s.Pixel(c.width / 2, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(s.Pixel(c.width / 2, 18), GetSysColor(COLOR_3DLIGHT));
  }
}

// The percentage and the fill are exact quotients, truncated: a floating-point
// product lands below a whole number (29 of 100 read "28 %"), and the widest
// ranges must not overflow.
TEST(TNewGauge, PercentAndFillAreExactTruncatedQuotients) {
  // Worked numbers: 13 in 10..20 is 3 of 10, so 30 %, and 3*96/10 = 28.8 gives 28 columns. -158 in
  // -300..-100 is 142 of 200, so 71 %, and 142*33/200 = 23.4 gives 23. The whole int range spans
  // 2^32-1, more than an int holds, and INT_MAX-1 sits 2^32-2 into it, giving 99 % and a fill of
  // INT_MAX-1.
  struct Case {
    const char* name;
    int min, max, progress, face;
    const char* text;
    int fill;
  } cases[] = {
      {"29 of 100", 0, 100, 29, 100, "29 %", 29},
      {"57 of 100", 0, 100, 57, 100, "57 %", 57},
      {"58 of 100 on 50 columns", 0, 100, 58, 50, "58 %", 29},
      {"empty", 0, 100, 0, 100, "0 %", 0},
      {"full", 0, 100, 100, 96, "100 %", 96},
      {"just below full", 0, 1000, 999, 96, "99 %", 95},
      {"range above 0", 10, 20, 13, 96, "30 %", 28},
      {"negative range", -300, -100, -158, 33, "71 %", 23},
      {"whole int range, bottom", INT_MIN, INT_MAX, INT_MIN, INT_MAX, "0 %", 0},
      {"whole int range, middle", INT_MIN, INT_MAX, 0, 1000, "50 %", 500},
      {"whole int range, one below the top", INT_MIN, INT_MAX, INT_MAX - 1, INT_MAX, "99 %", INT_MAX - 1},
      {"whole int range, top", INT_MIN, INT_MAX, INT_MAX, INT_MAX, "100 %", INT_MAX},
      {"one step of the widest range", INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX, "0 %", 0},
      {"near the top", INT_MAX - 100, INT_MAX, INT_MAX - 71, 1000, "29 %", 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    TNewGauge gauge(&host, {});
    // Lowering min to INT_MIN first lets any max be set. For -300..-100, setting max to -100 while
    // min is still 0 would raise.
    gauge.SetMinValue(INT_MIN);
    gauge.SetMaxValue(c.max);
    gauge.SetMinValue(c.min);
    gauge.SetProgress(c.progress);
    // Checks that no clamping happened, so the text and fill belong to the intended progress.
    ASSERT_EQ(gauge.Progress(), c.progress);
    EXPECT_EQ(gauge.PercentText(), c.text);
    EXPECT_EQ(gauge.FillWidth(c.face), c.fill);
  }
}

TEST(TNewGauge, StartsWithItsDefaults) {
  Host host;
  TNewGauge gauge(&host, {});
  EXPECT_EQ(gauge.Width(), 100);
  EXPECT_EQ(gauge.Height(), 16);
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 25);
  EXPECT_TRUE(gauge.ShowText());
  EXPECT_EQ(gauge.ForeColor(), kFore);
  EXPECT_EQ(gauge.BackColor(), kBack);
}

// Moving a bound past the progress drags the progress with it: max 10 pulls 25 down to 10, and min
// 60 pushes it up to 60.
TEST(TNewGauge, SettersClampMoveProgressWithTheBoundsAndRepaintOnlyOnAChange) {
  struct Case {
    const char* name;
    std::function<void(TNewGauge&)> set;
    int min, max, progress;
    int paints;
  } cases[] = {
      {"progress below min", [](TNewGauge& g) { g.SetProgress(-5); }, 0, 100, 0, 1},
      {"progress above max", [](TNewGauge& g) { g.SetProgress(1000); }, 0, 100, 100, 1},
      {"same progress", [](TNewGauge& g) { g.SetProgress(25); }, 0, 100, 25, 0},
      {"clamped to the same",
       [](TNewGauge& g) {
         // -1 clamps to 0 and paints once. -9 clamps to 0 again, which is no change, so there is
         // no second paint.
         g.SetProgress(-1);
         g.SetProgress(-9);
       },
       0, 100, 0, 1},
      {"max below progress", [](TNewGauge& g) { g.SetMaxValue(10); }, 0, 10, 10, 1},
      {"min above progress", [](TNewGauge& g) { g.SetMinValue(60); }, 60, 100, 60, 1},
      {"max equal to min", [](TNewGauge& g) { g.SetMaxValue(0); }, 0, 0, 0, 1},
      {"same max", [](TNewGauge& g) { g.SetMaxValue(100); }, 0, 100, 25, 0},
      {"same colours and text",
       [](TNewGauge& g) {
         g.SetForeColor(kFore);
         g.SetBackColor(kBack);
         g.SetShowText(true);
       },
       0, 100, 25, 0},
      {"new colour", [](TNewGauge& g) { g.SetForeColor(0xFF); }, 0, 100, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    CountingGauge gauge(&host, {10, 10, 104, 20});
    ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);  // a hidden parent has no surface to paint on
    UpdateWindow(host.Handle());
    // Showing the host paints the gauge once, and resetting the counter keeps that paint out of
    // the count.
    gauge.paints = 0;
    c.set(gauge);
    EXPECT_EQ(gauge.MinValue(), c.min);
    EXPECT_EQ(gauge.MaxValue(), c.max);
    EXPECT_EQ(gauge.Progress(), c.progress);
    EXPECT_EQ(gauge.paints, c.paints);  // at once, without a message loop
  }
}

TEST(TNewGauge, OutOfRangeBoundsRaiseAndChangeNothing) {
  struct Case {
    const char* name;
    int min, max;  // before
    bool setMin;
    int value;
    const char* message;
  } cases[] = {
      {"min above max", 0, 100, true, 101, "Value must be between -2147483647 and 99"},
      {"max below min", 10, 100, false, 9, "Value must be between 11 and 2147483647"},
      {"max below a negative min", -50, 100, false, -51, "Value must be between -49 and 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    TNewGauge gauge(&host, {});
    gauge.SetMinValue(c.min);
    gauge.SetMaxValue(c.max);
    // Progress 30 lies inside the bounds of each case, so finding 30 unchanged afterwards shows
    // the failed call did not move it.
    gauge.SetProgress(30);
    try {
      if (c.setMin)
        gauge.SetMinValue(c.value);
      else
        gauge.SetMaxValue(c.value);
      FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
      // The message gives the allowed range one step inside the other bound: max 100 allows a min
      // up to 99, and min 10 allows a max from 11.
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(gauge.MinValue(), c.min);
    EXPECT_EQ(gauge.MaxValue(), c.max);
    EXPECT_EQ(gauge.Progress(), 30);
  }
}

}  // namespace
}  // namespace zpk
