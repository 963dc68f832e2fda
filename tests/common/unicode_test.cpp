/*
 * Checks the UTF-8 and UTF-16 conversions and the text decoders. Conversions replace each bad unit
 * with U+FFFD. DecodeText chooses between a UTF-8 mark and the ANSI code page. DecodeShownText
 * also accepts valid UTF-8 that has no mark. The code-page converters report through an out flag
 * whether anything was lost.
 */
#include "common/unicode.h"

#include <gtest/gtest.h>

namespace zpk {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// The invalid cases count one replacement per offending byte, not one per broken sequence: the
// three-byte encoded surrogate gives three, and the four bytes past U+10FFFF give four.
TEST(Unicode, Utf8RoundTripsThroughUtf16AndBadBytesBecomeReplacements) {
  struct Case {
    const char* name;
    std::string in;
    bool valid;
    std::u16string wide;
    std::string back;  // what comes back through UTF-16
  } cases[] = {
      {"ascii", "C:\\App", true, u"C:\\App", "C:\\App"},
      {"cyrillic", "C:\\\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", true, u"C:\\\u0422\u0435\u0441\u0442",
       "C:\\\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82"},
      {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", true, u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"full width", "\xEF\xBC\xA7", true, u"\uFF27", "\xEF\xBC\xA7"},
      {"beyond the BMP", "\xF0\x9F\x98\x80", true, u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"a 1252 byte", "\xFC", false, u"\uFFFD", kReplacement},
      {"truncated", "a\xE4\xB8", false, u"a\uFFFD\uFFFD", "a" + kReplacement + kReplacement},
      {"overlong slash", "\xC0\xAF", false, u"\uFFFD\uFFFD", kReplacement + kReplacement},
      {"encoded surrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD", kReplacement + kReplacement + kReplacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD",
       kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.name;
    EXPECT_EQ(Utf8ToUtf16(c.in), c.wide) << c.name;
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.in)), c.back) << c.name;
  }
}

// A lone high surrogate, a lone low one, or a low before a high each becomes one replacement, and
// the output in every case here is valid UTF-8.
TEST(Unicode, UnpairedSurrogatesFromThePlatformBecomeReplacements) {
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b"), "a" + kReplacement + "b");
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800"), kReplacement + kReplacement);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD83D')), kReplacement);
  EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(u"\xDE00x\xD83D")));
}

TEST(Unicode, TextIsDecodedByItsMarkOrAsTheAnsiCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ascii stays", "[General]\r\nAppname=App", "[General]\r\nAppname=App"},
      {"mark taken off", "\xEF\xBB\xBF\xC3\x9C" "ber", "\xC3\x9C" "ber"},
      {"mark alone", "\xEF\xBB\xBF", ""},
      {"1252 letters", "\xDC" "ber \x80 \x9F", "\xC3\x9C" "ber \xE2\x82\xAC \xC5\xB8"},
      {"unassigned 1252 bytes keep their value", "\x81\x8D", "\xC2\x81\xC2\x8D"},
      {"UTF-8 without the mark is 1252", "\xC3\x9C", "\xC3\x83\xC5\x93"},
  };
  // Only the mark switches to UTF-8. Without it every byte is read as one ANSI character, so the
  // two UTF-8 bytes of the last case become two characters, and unassigned bytes map to the code
  // point of the same number.
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
}

// A text the setup shows is read as the builder reads the script: valid
// UTF-8 without the mark is UTF-8 too; anything else as DecodeText reads it.
TEST(Unicode, ShownTextIsUtf8WhenItIsValidUtf8WithoutTheMark) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ascii stays", "Licence", "Licence"},
      {"mark taken off", "\xEF\xBB\xBF\xD0\x9B\xD0\x98", "\xD0\x9B\xD0\x98"},
      {"UTF-8 without the mark", "\xD0\x9B\xD0\x98\xD0\xA6 Caf\xC3\xA9", "\xD0\x9B\xD0\x98\xD0\xA6 Caf\xC3\xA9"},
      {"1252 letters are no UTF-8", "Caf\xE9 \xDC" "ber", "Caf\xC3\xA9 \xC3\x9C" "ber"},
  };
  // Bytes without a mark that are not valid UTF-8 fall back to the DecodeText reading, as the last
  // case shows.
  for (const Case& c : cases) EXPECT_EQ(DecodeShownText(c.bytes), c.text) << c.name;
}

TEST(Unicode, CodePagesConvertBothWaysAndSayWhatWasLost) {
  bool lossless = false;
  EXPECT_EQ(CodePageToUtf8("\xD2\xE5\xF1\xF2", 1251, &lossless), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");
  EXPECT_TRUE(lossless);
  EXPECT_EQ(Utf8ToCodePage("\xC3\x9C" "ber", 1252, &lossless), "\xDC" "ber");
  EXPECT_TRUE(lossless);
  // Cyrillic has no place in 1252, full-width letters no best fit.
  EXPECT_EQ(Utf8ToCodePage("\xD0\xA2", 1252, &lossless).find('?') != std::string::npos, true);
  EXPECT_FALSE(lossless);
  // Only the flag is checked here, and the converted text is discarded.
  Utf8ToCodePage("\xEF\xBC\xA7", 1252, &lossless);
  EXPECT_FALSE(lossless);
  // Every 1252 byte comes back as itself: a scrambled value read as text
  // must give its bytes back.
  std::string all;
  // The table holds every byte value except zero.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  // Code page 0 is the ANSI code page (CP_ACP), which the comment above takes to be 1252.
  EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all, 0), 0, &lossless), all);
  EXPECT_TRUE(lossless);
}

}  // namespace
}  // namespace zpk
