#include "common/numbers.h"

#include <gtest/gtest.h>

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
