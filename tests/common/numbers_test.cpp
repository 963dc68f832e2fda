#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/errors.h"

namespace zpk {
namespace {

TEST(Numbers, StrictConversion) {
  struct Case {
    const char* text;
    bool valid;
    int32_t value;
  } cases[] = {
      {"123", true, 123},
      {"   123", true, 123},
      {"+5", true, 5},
      {"-5", true, -5},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {"$80000005", true, INT32_MIN + 5},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"123 ", false, 0},  // a trailing blank is not accepted
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$10", false, 0},  // no sign with hexadecimal
      {"+-1", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"12a", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << '"' << c.text << '"';
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(StrToIntDef(c.text, -77), c.valid ? c.value : -77) << c.text;
  }
}

TEST(Numbers, StrToIntNamesTheTextInItsError) {
  try {
    StrToInt("12 ");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12 ' is not a valid integer value");
  }
}

// Component sizes beyond 2 GiB, as zpkbuild --fix-sizes writes them.
TEST(Numbers, SixtyFourBitSizes) {
  const struct {
    const char* text;
    int64_t value;
  } good[] = {{"0", 0}, {"2147483647", 2147483647}, {"2147483648", 2147483648}, {"5368709120", 5368709120},
              {" +5368709120", 5368709120}, {"$FFFFFFFF", -1}, {"-5", -5}, {"999999999999999", 999999999999999}};
  for (const auto& c : good) EXPECT_EQ(StrToInt64(c.text), c.value) << c.text;
  for (const char* bad : {"", "1.5", "5368709120 ", "-5368709120", "1000000000000000", "$100000000", "x"})
    EXPECT_THROW(StrToInt64(bad), EConvertError) << bad;
}

TEST(Numbers, ScriptIntegerRead) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0x808000", 0x808000},
      {"0X1f", 31},
      {"0x80000005", INT32_MIN + 5},
      {"$10", 16},
      {"42", 42},
      {"0x", -1},  // not longer than 2 characters: read as decimal, malformed
      {"0", 0},
      {"", -1},
      {"yes", -1},
      {"0xZZ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptIntDef(c.text, -1), c.value) << c.text;
}

}  // namespace
}  // namespace zpk

namespace zpk {
namespace {

// The messages' own formatter against the C library's for what they use.
TEST(Format, AgreesWithTheCLibraryOnTheFormatsInUse) {
  char expected[128];
  const long long big = -9223372036854775807LL - 1;
  std::snprintf(expected, sizeof expected, "%s|%d|%i|%u|%08x|%X|%lld|%llu|%zu|%5d|%c|%%|%03d",
                "path", -2147483647 - 1, 42, 4294967295u, 0xBEEFu, 0xABCu, big, 18446744073709551615ull,
                size_t{7}, -12, 'Q', -5);
  EXPECT_EQ(Format("%s|%d|%i|%u|%08x|%X|%lld|%llu|%zu|%5d|%c|%%|%03d", "path", -2147483647 - 1, 42, 4294967295u,
                   0xBEEFu, 0xABCu, big, 18446744073709551615ull, size_t{7}, -12, 'Q', -5),
            expected);
  EXPECT_EQ(Format("Value must be between %d and %d", 0, 100), "Value must be between 0 and 100");
  EXPECT_EQ(Format("%d", 0), "0");
}

// Without the format check, which would (rightly) refuse these.
std::string Unchecked(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = FormatV(fmt, args);
  va_end(args);
  return out;
}

TEST(Format, UnknownConversionsStayAsWritten) {
  EXPECT_EQ(Unchecked("100%"), "100%");
  EXPECT_EQ(Unchecked("a %q b"), "a %q b");
}

}  // namespace
}  // namespace zpk

namespace zpk {
namespace {

// The wizard's own figures (458 x 323 client, the 75 x 23 buttons, the
// side picture at 11, 18) and the edge cases of the rounding.
TEST(Numbers, ScaleForDpi) {
  struct Case {
    int design;
    int dpi;
    int scaled;
  } cases[] = {
      {458, 96, 458},   {458, 120, 573},  {458, 144, 687},  {458, 168, 802},  {458, 192, 916},  {458, 288, 1374},
      {323, 120, 404},  {323, 144, 485},  {323, 168, 565},  {75, 120, 94},    {75, 144, 113},   {75, 168, 131},
      {23, 144, 35},    {11, 144, 17},    {1, 120, 1},      {1, 144, 2},      {1, 168, 2},      {3, 144, 5},
      {0, 192, 0},      {2, 96, 2},       {-3, 144, -5},    {-4, 144, -6},    {-11, 120, -14},  {-11, 144, -17},
      {-16, 168, -28},  {-1, 144, -2},    {-65000, 288, -195000},
      {10, 0, 10},      {10, -5, 10},  // no DPI known: design pixels
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.design, c.dpi), c.scaled) << c.design << " at " << c.dpi;
    // An offset and its negative move alike, so a layout mirrors exactly.
    EXPECT_EQ(ScaleForDpi(-c.design, c.dpi), -c.scaled) << -c.design << " at " << c.dpi;
  }
  // The product passes 32 bits before the division.
  EXPECT_EQ(ScaleForDpi(1000000000, 192), 2000000000);
  EXPECT_EQ(ScaleForDpi(-1000000000, 192), -2000000000);
}

TEST(Numbers, DesignForDpiCoversTheMeasuredLength) {
  for (int dpi : {96, 120, 144, 168, 192, 288})
    for (int device = 0; device <= 400; ++device) {
      const int design = DesignForDpi(device, dpi);
      EXPECT_GE(ScaleForDpi(design, dpi), device) << device << " at " << dpi;
      // The smallest such length: one less falls short.
      if (design > 0) {
        EXPECT_LT(ScaleForDpi(design - 1, dpi), device) << device << " at " << dpi;
      }
    }
  EXPECT_EQ(DesignForDpi(687, 144), 458);
  EXPECT_EQ(DesignForDpi(17, 144), 11);  // 11 design pixels are 16.5, rounded 17
  EXPECT_EQ(DesignForDpi(18, 144), 12);
  EXPECT_EQ(DesignForDpi(-17, 144), -11);
}

}  // namespace
}  // namespace zpk
