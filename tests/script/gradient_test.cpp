#include "script/gradient.h"

#include <gtest/gtest.h>

namespace zpk {
namespace {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

TGradient Design(uint32_t c1, uint32_t c2, uint32_t c3, int32_t count, int32_t line_size = 1) {
  TGradient g;
  g.Colors[0] = c1;
  g.Colors[1] = c2;
  g.Colors[2] = c3;
  g.ColorCount = count;
  g.LineSize = line_size;
  return g;
}

TEST(Gradient, SixHundredLinesRunThroughTwoBands) {
  // Red 0 -> 150 -> 0: increments of 0.5 per line, then -0.5.
  const auto lines = LineGradientColors(600, Design(Rgb(0, 0, 0), Rgb(150, 0, 0), Rgb(0, 0, 0), 2));
  ASSERT_EQ(lines.size(), 600u);
  EXPECT_EQ(lines[0], Rgb(0, 0, 0));
  EXPECT_EQ(lines[1], Rgb(0, 0, 0));      // 0.5 rounds to even: 0
  EXPECT_EQ(lines[3], Rgb(2, 0, 0));      // 1.5 rounds to 2
  EXPECT_EQ(lines[5], Rgb(2, 0, 0));      // 2.5 rounds to 2
  EXPECT_EQ(lines[299], Rgb(150, 0, 0));  // 149.5 -> 150 (even)
  EXPECT_EQ(lines[300], Rgb(149, 0, 0));  // the increment after line 299 already belongs to the second band
  EXPECT_EQ(lines[301], Rgb(148, 0, 0));  // 148.5 -> 148
  EXPECT_EQ(lines[599], Rgb(0, 0, 0));    // 0.5 -> 0
}

TEST(Gradient, TheExtraLineKeepsTheLastValue) {
  const TGradient g = Design(Rgb(0, 0, 0), Rgb(0, 200, 0), Rgb(0, 0, 100), 2);
  const auto a = LineGradientColors(600, g);
  const auto b = LineGradientColors(601, g);
  // With 601 lines the step is still 300; line 600 repeats line 599.
  EXPECT_EQ(b[599], a[599]);
  EXPECT_EQ(b[600], b[599]);
}

TEST(Gradient, ColourCountOneIsPlainFirstColour) {
  const auto lines = LineGradientColors(50, Design(Rgb(10, 20, 30), Rgb(255, 255, 255), Rgb(0, 0, 0), 1));
  for (uint32_t c : lines) EXPECT_EQ(c, Rgb(10, 20, 30));
}

TEST(Gradient, SystemColourIsSplitAsStored) {
  const auto lines = LineGradientColors(10, Design(0x80000005u, 0x80000005u, 0x80000005u, 2));
  EXPECT_EQ(lines[0], Rgb(5, 0, 0));
  EXPECT_EQ(lines[9], Rgb(5, 0, 0));
}

TEST(Gradient, LineSizePaintsBlocksAndTinyExtentsStayDefined) {
  const auto lines = LineGradientColors(12, Design(Rgb(0, 0, 0), Rgb(60, 0, 0), Rgb(0, 0, 0), 2, 3));
  // step 6, blocks of 3 lines: +30, then the second band's -30 already after
  // the block that crosses the boundary, so 60 is never reached.
  EXPECT_EQ(lines[0], lines[2]);
  EXPECT_EQ(lines[3], Rgb(30, 0, 0));
  EXPECT_EQ(lines[5], Rgb(30, 0, 0));
  EXPECT_EQ(lines[6], Rgb(0, 0, 0));
  EXPECT_EQ(lines[11], Rgb(0, 0, 0));                               // -30 clamped to 0
  EXPECT_EQ(LineGradientColors(1, Design(1, 2, 3, 3)).size(), 1u);  // step would be 0
  EXPECT_TRUE(LineGradientColors(0, Design(1, 2, 3, 3)).empty());
}

}  // namespace
}  // namespace zpk
