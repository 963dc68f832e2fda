/*
 * Table-driven checks of the path, padding, replacement and ASCII case helpers, each failure
 * message naming the input of its case.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

namespace zpk {
namespace {

// An empty path gets no separator added, and a drive written with or without its separator ends as
// "C:" after RemoveBackslash.
TEST(Strings, Backslashes) {
  struct Case {
    const char* in;
    const char* added;
    const char* removed;
  } cases[] = {
      {"", "", ""},
      {"C:", "C:\\", "C:"},
      {"C:\\", "C:\\", "C:"},
      {"C:\\a\\\\", "C:\\a\\\\", "C:\\a\\"},  // only one is removed
      {"dir", "dir\\", "dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddBackslash(c.in), c.added) << c.in;
    EXPECT_EQ(RemoveBackslash(c.in), c.removed) << c.in;
  }
}

// Padding goes on the left, and a text already at or past the length comes back as is. With "ab"
// on "x", the first piece gives length 3, still below 4, so a second is added, giving 5.
TEST(Strings, PadString) {
  EXPECT_EQ(PadString("7", 3, "0"), "007");
  EXPECT_EQ(PadString("12", 2, "0"), "12");
  EXPECT_EQ(PadString("100", 2, "0"), "100");
  EXPECT_EQ(PadString("", 2, "0"), "00");
  EXPECT_EQ(PadString("x", 4, "ab"), "ababx");  // whole pieces until long enough
}

TEST(Strings, ReplaceAllIsExactLeftToRightAndNeverRematches) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* out;
  } cases[] = {
      {"%a%\\x\\%a%", "%a%", "C:", "C:\\x\\C:"},
      {"%A%", "%a%", "C:", "%A%"},         // case-sensitive
      {"aaa", "aa", "b", "ba"},            // left to right, no overlap
      {"%v%", "%v%", "%v%%v%", "%v%%v%"},  // inserted text is not expanded again
      {"x%v%y", "%v%", "", "xy"},
      {"abc", "", "z", "abc"},
      {"wordinside", "din", "D", "worDside"},
  };
  // In "aaa" the match at 0 is replaced and the search goes on after the matched text, where only
  // one "a" is left. An empty pattern leaves the text unchanged.
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text;
}

TEST(Strings, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_EQ(LowerCaseAscii("SETUP.ZPK \xC9"), "setup.zpk \xC9");
  EXPECT_EQ(UpperCaseAscii("a\xE9z"), "A\xE9Z");
  EXPECT_TRUE(SameTextAscii("Setup.ZYZ", "setup.zyz"));
  EXPECT_FALSE(SameTextAscii("\xC9", "\xE9"));
  EXPECT_FALSE(SameTextAscii("ab", "abc"));
  EXPECT_TRUE(StartsWithTextAscii("SETUP.zpk2", "setup.ZPK"));
  EXPECT_FALSE(StartsWithTextAscii("setup", "setup.zpk"));
}

// ExtractFilePath keeps the trailing separator or the drive colon, and a bare name has an empty
// path.
TEST(Strings, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("C:\\a\\b.txt"), "C:\\a\\");
  EXPECT_EQ(ExtractFileName("C:\\a\\b.txt"), "b.txt");
  EXPECT_EQ(ExtractFilePath("C:b.txt"), "C:");
  EXPECT_EQ(ExtractFilePath("b.txt"), "");
  EXPECT_EQ(ExtractFileName("b.txt"), "b.txt");
}

}  // namespace
}  // namespace zpk
