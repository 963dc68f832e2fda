/*
 * Checks the descrambling rule against a byte-by-byte reference and the file-level Descramble
 * built on it. A Descrambler keeps its key between calls to Apply, so any way of splitting a
 * buffer gives the same result. Scrambler and Descrambler undo each other. The key takes each
 * scrambled byte, so one changed byte garbles every later byte but leaves earlier ones intact.
 * Descramble writes an output of the input's length and names the file it could not open or create
 * in EFOpenError or EFCreateError.
 */
#include "package/scramble.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "package_fixture.h"

namespace zpk {
namespace {

// The rule byte by byte: out = in XOR high byte of the key; the key then
// takes the scrambled (input) byte: key = ((key + b) * 49053 + 40400) mod 2^16.
std::string ReferenceDescramble(const std::string& in, uint16_t key) {
  std::string out;
  for (const char c : in) {
    const uint8_t b = static_cast<uint8_t>(c);
    // key >> 8 is the key's high byte, the only part that touches the data.
    out.push_back(static_cast<char>(b ^ (key >> 8)));
    // The widening to uint32_t keeps the multiply unsigned: (65535 + 255) * 49053 exceeds INT_MAX.
    // The uint16_t cast then drops everything above the low 16 bits.
    key = static_cast<uint16_t>((static_cast<uint32_t>(key) + b) * 49053u + 40400u);
  }
  return out;
}

TEST(Descrambler, MatchesTheByteRuleAcrossAnySplit) {
  const std::string scrambled = PackageTest::RandomBytes(1000, 7);
  const std::string expected = ReferenceDescramble(scrambled, kScrambleStartKey);
  // The first byte is the input XOR the start key's high byte (21673 = 0x54A9).
  EXPECT_EQ(static_cast<uint8_t>(expected[0]), static_cast<uint8_t>(scrambled[0]) ^ 0x54);
  // Each size gets a fresh Descrambler started at kScrambleStartKey. 999 leaves a one-byte tail,
  // and 1000 is a single call.
  for (const size_t piece : {1, 3, 4, 5, 7, 64, 999, 1000}) {
    std::string data = scrambled;
    Descrambler descrambler;
    for (size_t at = 0; at < data.size(); at += piece)
      descrambler.Apply(reinterpret_cast<uint8_t*>(data.data()) + at, std::min(piece, data.size() - at));
    EXPECT_EQ(data, expected) << "piece " << piece;
  }
}

TEST(Descrambler, UndoesTheScramblerAndOneBadByteGarblesTheRest) {
  const std::string plain = PackageTest::TextBytes(5000, 1);
  std::string data = plain;
  Scrambler().Apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
  EXPECT_NE(data, plain);
  // The copy is taken while still scrambled, before the good copy is descrambled in place.
  std::string damaged = data;
  Descrambler().Apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
  EXPECT_EQ(data, plain);

  // Bytes 0 to 99 use keys that depend only on earlier bytes, so they decode as before. Byte 100
  // differs in its low bit, and every key after it differs.
  damaged[100] = static_cast<char>(damaged[100] ^ 1);
  Descrambler().Apply(reinterpret_cast<uint8_t*>(damaged.data()), damaged.size());
  EXPECT_EQ(damaged.substr(0, 100), plain.substr(0, 100));
  EXPECT_NE(damaged[100], plain[100]);
  size_t same_after = 0;
  for (size_t i = 101; i < plain.size(); ++i) same_after += damaged[i] == plain[i];
  // The limit is (5000 - 101) / 16 = 306 matches; random agreement gives about 19.
  EXPECT_LT(same_after, (plain.size() - 101) / 16);  // about 1 in 256 by chance
}

class DescrambleFile : public PackageTest {};

TEST_F(DescrambleFile, WritesAFileOfTheSameLength) {
  const std::string in = PackageTest::RandomBytes(200000, 3);
  WriteWholeFile(Path("in"), in);
  // The start key is a parameter; 1234 shows that the output follows it.
  Descramble(Path("in"), Path("out"), 1234);
  EXPECT_EQ(ReadWholeFile(Path("out")), ReferenceDescramble(in, 1234));

  WriteWholeFile(Path("empty"), "");
  Descramble(Path("empty"), Path("out"), kScrambleStartKey);
  EXPECT_EQ(FileSizeOf(Path("out")), 0);
}

TEST_F(DescrambleFile, ReportsTheFileItCannotOpenOrCreate) {
  try {
    Descramble(Path("missing"), Path("out"), kScrambleStartKey);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + Path("missing"));
  }
  WriteWholeFile(Path("in"), "x");
  try {
    // The output's folders do not exist, so creation fails while the input opens.
    Descramble(Path("in"), Path("no\\such\\out"), kScrambleStartKey);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + Path("no\\such\\out"));
  }
}

}  // namespace
}  // namespace zpk
