#include "package/index.h"

#include <gtest/gtest.h>

#include <random>

#include "common/errors.h"
#include "common/strings.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

TEST(SplitIndexLines, EndsLinesAtCrOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r\r\nc", {"a", "b", "", "c"}},
      {"a\nb\nc\n", {"a\nb\nc\n"}},  // LF alone: one line
      {"a\r\n\nb", {"a", "\nb"}},    // only one LF goes with the CR
      {"a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {std::string("\x1A", 1) + "a", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto lines = SplitIndexLines(c.text);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

TEST(ParseIndexLine, SplitsFieldsAndReadsNumberForms) {
  const IndexEntry e = ParseIndexLine("setup.zpk*Setup.zyz*0*10*20", 9);
  EXPECT_EQ(e.Volume, "Setup.zyz");
  EXPECT_EQ(e.Offset, 0);
  EXPECT_EQ(e.PackedSize, 10);
  EXPECT_EQ(e.UnpackedSize, 20);

  // The separator is any one character; the volume keeps its blanks.
  const IndexEntry f = ParseIndexLine("x|Set up.z01*  123*+7*$1F", 1);
  EXPECT_EQ(f.Volume, "Set up.z01");
  EXPECT_EQ(f.Offset, 123);
  EXPECT_EQ(f.PackedSize, 7);
  EXPECT_EQ(f.UnpackedSize, 31);

  struct Bad {
    std::string line;
    std::string field;
  };
  const Bad bad[] = {
      {"n*v*123 *1*1", "123 "},  // trailing blank
      {"n*v*1*2", ""},           // too few "*": the packed size field is empty...
      {"n*v*1", ""},             // ...or the offset
      {"n*v*1*2*", ""},          // empty unpacked size
      {"n*v*0x10*1*1", "0x10"},  // only "$" marks hexadecimal
      {"n*v*-$10*1*1", "-$10"},
      {"n*v*1*2*99999999999", "99999999999"},
      // A method mark other than "*lzma" is no number, as for any reader
      // that knows only zlib.
      {"n*v*1*2*3*zstd", "3*zstd"},
      {"n*v*1*2*3*LZMA", "3*LZMA"},
      {"n*v*1*2**lzma", "*lzma"},
      {"n*v*1*2*3 *lzma", "3 "},
      // A solid block's start and check, both numbers, both there.
      {"n*v*1*2*3*lzma*4", "3*lzma*4"},
      {"n*v*1*2*3*lzma*x*5", "3*lzma*x*5"},
      {"n*v*1*2*3*lzma*4*5*6", "3*lzma*4*5*6"},
      {"n*v*1*2*3*lzma4*5", "3*lzma4*5"},
  };
  for (const Bad& b : bad) {
    try {
      ParseIndexLine(b.line, 1);
      ADD_FAILURE() << b.line;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + b.field + "' is not a valid integer value") << b.line;
    }
  }
}

TEST(ParseIndexLine, TheMethodMarkFollowsTheUnpackedSize) {
  EXPECT_EQ(ParseIndexLine("n*v*1*2*3", 1).Method, Compression::Zlib);
  const IndexEntry e = ParseIndexLine("n*Setup.z01*1*2*$1F*lzma", 1);
  EXPECT_EQ(e.Method, Compression::Lzma);
  EXPECT_EQ(e.Volume, "Setup.z01");
  EXPECT_EQ(e.UnpackedSize, 31);
  // What the builder writes reads back, and a zlib line keeps today's form.
  IndexEntry lzma = e;
  EXPECT_EQ(FormatIndexLine("n", lzma), "n*Setup.z01*1*2*31*lzma");
  lzma.Method = Compression::Zlib;
  EXPECT_EQ(FormatIndexLine("n", lzma), "n*Setup.z01*1*2*31");

  // An entry of a solid block: its start and its check (a signed number).
  const IndexEntry b = ParseIndexLine("n*Setup.zyz*16*900*31*lzma*4096*-2", 1);
  EXPECT_TRUE(b.InBlock);
  EXPECT_EQ(b.Method, Compression::Lzma);
  EXPECT_EQ(b.UnpackedSize, 31);
  EXPECT_EQ(b.BlockStart, 4096);
  EXPECT_EQ(b.MemberCheck, 0xFFFFFFFEu);
  EXPECT_EQ(FormatIndexLine("n", b), "n*Setup.zyz*16*900*31*lzma*4096*-2");
  EXPECT_FALSE(e.InBlock);
}

TEST(PackageIndex, FindsTheFirstLineByThePrefixRule) {
  const PackageIndex index(
      "setup.zpk2*Setup.zyz*0*1*1\r\n"
      "SETUP.ZPK*Setup.zyz*1*1*1\r\n"
      "setup.zpk*Setup.zyz*2*1*1\r\n"
      "//README*Setup.zyz*3*1*1\r\n"
      "\xC4pfel*Setup.zyz*4*1*1\r\n"
      "\xE4pfel*Setup.zyz*5*1*1\r\n"
      "%appfolder%\\A[1].txt*Setup.zyz*6*1*1\r\n");
  struct Case {
    std::string name;
    size_t line;
  };
  const Case cases[] = {
      {"setup.zpk", 0},  // setup.zpk2 comes first and begins with the name
      {"Setup.Zpk2", 0},
      {"//readme", 3},
      {"\xE4PFEL", 5},  // only A-Z fold: the accented letters differ
      {"\xC4pfel", 4},
      {"%APPFOLDER%\\a[1].TXT", 6},
      {"%appfolder%\\a{1].txt", PackageIndex::kNotFound},  // '[' is not '{' folded
      {"setup.zpk3", PackageIndex::kNotFound},
      {"setup.zpk2*Setup.zyz*0*1*1+", PackageIndex::kNotFound},  // longer than every line
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(index.Find(c.name), c.line) << c.name;
}

// The kept lookup structure must answer exactly as a scan from the top.
TEST(PackageIndex, AgreesWithALinearScan) {
  std::mt19937 random(42);
  const char alphabet[] = "aAbB*%\\";
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    const size_t length = 1 + random() % 6;
    for (size_t k = 0; k < length; ++k) name += alphabet[random() % 7];
    text += name + "*v*1*1*1\r\n";
  }
  const PackageIndex index(text);
  for (int q = 0; q < 3000; ++q) {
    std::string name;
    const size_t length = random() % 8;
    for (size_t k = 0; k < length; ++k) name += alphabet[random() % 7];
    size_t expected = PackageIndex::kNotFound;
    for (size_t i = 0; i < index.LineCount(); ++i)
      if (index.Line(i).size() >= name.size() && SameTextAscii(index.Line(i).substr(0, name.size()), name)) {
        expected = i;
        break;
      }
    ASSERT_EQ(index.Find(name), expected) << name;
  }
}

// An index costs memory in proportion to its lines and bytes: a damaged one
// beyond the bounds is refused before it is held.
TEST(PackageIndex, IsRefusedBeyondItsBounds) {
  const size_t max = PackageIndex::kMaxIndexLines;
  EXPECT_EQ(PackageIndex(std::string(max - 1, '\r') + "last").LineCount(), max);
  EXPECT_EQ(PackageIndex(std::string(max, '\r') + "\x1A" + std::string(10, '\r')).LineCount(), max);
  for (const std::string& text : {std::string(max, '\r') + "one too many", std::string(max + 1, '\r')}) {
    try {
      PackageIndex index(text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "The package index is damaged: more than 1000000 lines");
    }
  }
}

TEST(NextVolumePath, FollowsTheNamingRule) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\pkg\\Setup.zyz", "C:\\pkg\\Setup.z01"},
      {"SETUP.ZYZ", "SETUP.Z01"},
      {"Setup.z01", "Setup.z02"},
      {"Setup.z09", "Setup.z10"},
      {"Setup.z99", "Setup.z100"},
      {"Setup.z100", "Setup.z101"},
      {"Setup.zYz", "Setup.z01"},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(NextVolumePath(from), to);
  try {
    NextVolumePath("Setup.abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'bc' is not a valid integer value");
  }
}

// An index file is read again while its stamp is too new to tell a
// rewrite: the same text keeps the index parsed once, another text (of the
// same size) is parsed anew.
TEST(PackageIndexLoad, AFileTooNewForItsStampIsParsedAgainOnlyWhenItsTextChanged) {
  testing::TempFolder folder;
  const std::string path = folder.Path("Data.idx");
  WriteWholeFile(path, "a*Setup.zyz*0*1*1\r\nb*Setup.zyz*1*1*1\r\n");
  const auto first = PackageIndex::Load(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(PackageIndex::Load(path), first);
  WriteWholeFile(path, "a*Setup.zyz*0*1*1\r\nc*Setup.zyz*1*1*1\r\n");
  const auto second = PackageIndex::Load(path);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Find("c"), 1u);
  EXPECT_EQ(second->Find("b"), PackageIndex::kNotFound);
}

// The run's adopted copy answers from the text it was given: a rewrite or
// removal of the file afterwards is not read, nor is a file of the same name
// elsewhere affected.
TEST(PackageIndexLoad, TheRunsAdoptedCopyIsNeverReadAgain) {
  testing::TempFolder folder;
  const std::string path = folder.Path("Data.idx"), other = folder.Path("Other.idx");
  WriteWholeFile(path, "a*Setup.zyz*0*1*1\r\n");
  PackageIndex::Adopt(path, "a*Setup.zyz*0*1*1\r\n");
  const auto adopted = PackageIndex::Load(path);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->Find("a"), 0u);
  WriteWholeFile(path, "z*Setup.zyz*0*1*1\r\n");
  EXPECT_EQ(PackageIndex::Load(path), adopted);
  ASSERT_TRUE(DeleteFileAt(path));
  EXPECT_EQ(PackageIndex::Load(path), adopted);
  WriteWholeFile(other, "z*Setup.zyz*0*1*1\r\n");
  const auto read = PackageIndex::Load(other);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Find("z"), 0u);
}

}  // namespace
}  // namespace zpk
