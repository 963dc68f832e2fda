/*
 * These tests exercise the package builder from start to finish. Each test writes a script and its
 * source files under the fixture's folder, runs BuildPackage into out, and reads the entries back
 * through ExtractPackedFile, so the test checks exactly what a setup would unpack. Script gives a
 * Program component with a Size chosen by the caller, a second copy of app.exe, an empty file and
 * a line marked NOT. It also gives a Docs component that states no Size. Warnings, notes and
 * errors are checked together with the script line that each one names.
 */
#include "zpkbuild/builder.h"

#include <gtest/gtest.h>

#include <map>

#include "common/strings.h"
#include "package/archive.h"
#include "package_fixture.h"
#include "zpkbuild/package_tool.h"

namespace zpkbuild {
namespace {

using zpk::FileSizeOf;
using zpk::ReadWholeFile;
using zpk::WriteWholeFile;

class Builder : public zpk::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    zpk::ForceFolders(Path("src\\files\\docs"));
    // The random bytes do not compress, so this file is stored as it is in either method, as
    // EveryShapeRoundTripsInBothMethods counts on; at 40000 bytes it also cannot fit into a
    // 30000-byte volume.
    WriteWholeFile(Path("src\\app.exe"), RandomBytes(40000, 1));
    WriteWholeFile(Path("src\\files\\docs\\guide.txt"), TextBytes(90000, 2));
    WriteWholeFile(Path("src\\empty.txt"), "");
    WriteWholeFile(Path("src\\readme.txt"), "Read me.\r\n");
  }
  std::string Script(const std::string& program_size) const {
    return "[Build]\r\nReadme=readme.txt\r\nLevel=6\r\n"
           "[Files]\r\nComponents=2\r\nC1=Program\r\nC2=Docs\r\nDefaultFolder=C:\\App\r\n"
           "[Program]\r\nDesc=The program\r\nSize=" +
           program_size +
           "\r\nRequired=1\r\n"
           "\"%appfolder%\\app.exe\"=\r\n"
           "\"%appfolder%\\app.exe2\",app.exe=COPY1\r\n"
           "\"%appfolder%\\empty.txt\"=\r\n"
           "\"%appfolder%\\never.txt\"=NOT\r\n"
           "[Docs]\r\nGROUPS=101\r\n"
           "\"%appfolder%\\docs\\guide.txt\" , files\\docs\\guide.txt=\r\n";
  }
  // A volume_size of -1 asks for a single volume, and fix turns on FixSizes; the script is always
  // written to src\setup.zpk first, so every test builds from that path.
  BuildResult Build(const std::string& script, int64_t volume_size = -1, bool fix = false) {
    WriteWholeFile(Path("src\\setup.zpk"), script);
    BuildOptions options;
    options.Script = Path("src\\setup.zpk");
    options.OutDir = Path("out");
    options.VolumeSize = volume_size;
    options.FixSizes = fix;
    return BuildPackage(options);
  }
  std::string Extracted(const std::string& index, const std::string& name) {
    const std::string dest = Path("x");
    // The old output is deleted first, so a copy left over from an earlier extraction can never
    // pass as this entry.
    zpk::DeleteFileAt(dest);
    EXPECT_EQ(zpk::ExtractPackedFile(Path("out\\") + index, Path("out"), name, Path("t.tmp"), dest, false),
              zpk::kExtracted)
        << name;
    return ReadWholeFile(dest);
  }
};

TEST_F(Builder, PacksScriptStartupEntriesAndComponentFiles) {
  const BuildResult result = Build(Script("1"), 30000);
  // The two setup entries are the script and //README, and the four data entries are app.exe,
  // app.exe2, empty.txt and guide.txt; never.txt, marked NOT, is not packed.
  EXPECT_EQ(result.SetupEntries, 2);
  EXPECT_EQ(result.DataEntries, 4);  // NOT skipped
  EXPECT_GE(result.Volumes.size(), 2u);
  // Docs states no Size: the packed script has its files' sum.
  EXPECT_EQ(Extracted("Setup.idx", "setup.zpk"),
            zpk::ReplaceAll(Script("1"), "[Docs]\r\n", "[Docs]\r\nSize=90000\r\n"));
  EXPECT_EQ(Extracted("Setup.idx", "//README"), "Read me.\r\n");
  EXPECT_EQ(Extracted("Data.idx", "%appfolder%\\app.exe"), ReadWholeFile(Path("src\\app.exe")));
  EXPECT_EQ(Extracted("Data.idx", "%appfolder%\\app.exe2"), ReadWholeFile(Path("src\\app.exe")));
  EXPECT_EQ(Extracted("Data.idx", "%appfolder%\\empty.txt"), "");
  // The name is written with %APPFOLDER% in upper case and the entry is still found, so entry
  // names are looked up without regard to case.
  EXPECT_EQ(Extracted("Data.idx", "%APPFOLDER%\\docs\\guide.txt"), ReadWholeFile(Path("src\\files\\docs\\guide.txt")));
  EXPECT_EQ(zpk::ExtractPackedFile(Path("out\\Data.idx"), Path("out"), "%appfolder%\\never.txt", Path("t.tmp"),
                                   Path("n"), false),
            zpk::kEntryMissing);
  // app.exe comes before app.exe2, so the prefix rule finds both.
  EXPECT_TRUE(VerifyPackage(Path("out")).empty());
  // Program holds app.exe twice and the empty file: a warning; Docs states
  // no Size: a note, the sum set.
  ASSERT_EQ(result.Warnings.size(), 1u);
  // 40000 bytes for app.exe, plus 40000 for its copy app.exe2, plus 0 for empty.txt gives 80000,
  // which is set against the stated Size of 1.
  EXPECT_NE(result.Warnings[0].find("setup.zpk:11: component 'Program': Size is 1, its files unpack to 80000 bytes"),
            std::string::npos)
      << result.Warnings[0];
  ASSERT_EQ(result.Notes.size(), 1u);
  EXPECT_NE(result.Notes[0].find("setup.zpk:17: component 'Docs': no Size; Size 90000"), std::string::npos)
      << result.Notes[0];
}

TEST_F(Builder, FixSizesWritesTheSumsIntoThePackedScript) {
  const BuildResult result = Build(Script("1"), -1, true);
  EXPECT_TRUE(result.Warnings.empty());  // what it fixed is no warning
  // Both sums are written, 80000 for Program and 90000 for Docs, and each one gives a note rather
  // than a warning.
  EXPECT_EQ(result.Notes.size(), 2u);
  const std::string packed = Extracted("Setup.idx", "setup.zpk");
  EXPECT_NE(packed.find("Size=80000\r\n"), std::string::npos);
  EXPECT_NE(packed.find("[Docs]\r\nSize=90000\r\nGROUPS=101"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("src\\setup.zpk")), Script("1"));  // the author's file is left alone
  // Building again from the packed script gives no warning, which shows that the sums written into
  // it match the files.
  EXPECT_TRUE(Build(packed).Warnings.empty());
}

TEST_F(Builder, ErrorsNameTheFileAndTheScriptLine) {
  zpk::DeleteFileAt(Path("src\\empty.txt"));
  try {
    Build(Script("0"));
    FAIL();
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("setup.zpk:15: source file not found: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("empty.txt"), std::string::npos) << e.what();
  }
  WriteWholeFile(Path("src\\empty.txt"), "");
  // The start-up entries must lie in the first volume.
  EXPECT_THROW(Build(Script("0"), 100), BuildError);
  // A size with the suffix k is rejected, while the names floppy and CD map to fixed byte counts.
  EXPECT_THROW(ParseVolumeSize("12k"), BuildError);
  EXPECT_EQ(ParseVolumeSize("floppy"), 1457664);
  EXPECT_EQ(ParseVolumeSize("CD"), 681574400);
}

TEST_F(Builder, SameInputSameBytesAndNoStaleVolumes) {
  Build(Script("0"), 20000);
  const std::vector<std::string> names = {"Setup.idx", "Data.idx", "Setup.zyz", "Setup.z01"};
  std::vector<std::string> first;
  for (const auto& n : names) first.push_back(ReadWholeFile(Path("out\\" + n)));
  Build(Script("0"), 20000);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadWholeFile(Path("out\\" + names[i])), first[i]) << names[i];
  // A single-volume build into the same folder removes Setup.z01, which the spanned build just
  // before it had left there.
  Build(Script("0"), -1);
  EXPECT_FALSE(zpk::FileExists(Path("out\\Setup.z01")));
}

// Every shape of package, built with zlib and with LZMA: the same entries
// come out, byte for byte, through the setup's own extraction; the method
// is the script's key or the option (which wins), and a bad name is an
// error at its line.
TEST_F(Builder, EveryShapeRoundTripsInBothMethods) {
  const std::string large = TextBytes(4 * 1024 * 1024 + 777, 9);  // streams through a side file
  WriteWholeFile(Path("src\\large.txt"), large);
  WriteWholeFile(Path("src\\caf\xC3\xA9.txt"), TextBytes(3000, 10));
  const std::string files =
      "\"%appfolder%\\app.exe\"=\r\n\"%appfolder%\\empty.txt\"=\r\n\"%appfolder%\\readme.txt\"=\r\n"
      "\"%appfolder%\\docs\\guide.txt\",files\\docs\\guide.txt=\r\n\"%appfolder%\\large.txt\"=\r\n"
      "\"%appfolder%\\Caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC.txt\",caf\xC3\xA9.txt=\r\n";
  struct Shape {
    const char* what;
    std::string build;  // lines of [Build]
    int64_t volume_size;
    std::string option;  // --compression
  };
  const Shape shapes[] = {
      {"one volume", "", -1, ""},
      {"spanned volumes", "", 100000, ""},
      {"a password", "Password=secret\r\n", -1, ""},
      {"the option wins over the key", "Compression=zlib\r\n", 2000000, "lzma"},
  };
  std::map<std::string, std::string> sources = {
      {"%appfolder%\\app.exe", ReadWholeFile(Path("src\\app.exe"))},
      {"%appfolder%\\empty.txt", ""},
      {"%appfolder%\\readme.txt", ReadWholeFile(Path("src\\readme.txt"))},
      {"%appfolder%\\docs\\guide.txt", ReadWholeFile(Path("src\\files\\docs\\guide.txt"))},
      {"%appfolder%\\large.txt", large},
      {"%appfolder%\\Caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC.txt", ReadWholeFile(Path("src\\caf\xC3\xA9.txt"))},
  };
  for (const Shape& shape : shapes) {
    for (const std::string method : {"zlib", "lzma"}) {
      // When a --compression option is set it decides the method; otherwise the method of the
      // current loop pass is used.
      const bool lzma = shape.option.empty() ? method == "lzma" : shape.option == "lzma";
      // With an option set the method loop changes nothing, so only the zlib pass runs for that
      // shape.
      if (!shape.option.empty() && method == "lzma") continue;
      SCOPED_TRACE(std::string(shape.what) + ", " + (shape.option.empty() ? method : "--compression " + shape.option));
      const std::string script = "[Build]\r\n" + shape.build + (shape.option.empty() ? "Compression=" + method + "\r\n" : "") +
                                 "[Files]\r\nComponents=1\r\nC1=Program\r\nDefaultFolder=C:\\App\r\n"
                                 "[Program]\r\nSize=0\r\n" + files;
      WriteWholeFile(Path("src\\setup.zpk"), script);
      BuildOptions options;
      options.Script = Path("src\\setup.zpk");
      options.OutDir = Path("out");
      options.VolumeSize = shape.volume_size;
      options.Compression = shape.option;
      const BuildResult result = BuildPackage(options);
      // Only the 100000-byte shape falls under 1000000; its data, including the large file,
      // spreads over at least three volumes.
      if (shape.volume_size > 0 && shape.volume_size < 1000000) {
        EXPECT_GE(result.Volumes.size(), 3u);
      }
      for (const auto& [name, bytes] : sources) EXPECT_EQ(Extracted("Data.idx", name), bytes) << name;
      EXPECT_NE(Extracted("Setup.idx", "setup.zpk").find("[Program]"), std::string::npos);
      EXPECT_TRUE(VerifyPackage(Path("out")).empty());
      // What the method changed: the lines of compressed entries, and their size.
      int marked = 0, in_block = 0;
      for (const ListedEntry& entry : ListPackage(Path("out"))) {
        marked += entry.Entry.Method == zpk::Compression::Lzma;
        in_block += entry.Entry.InBlock;
      }
      // One volume: LZMA packs the six data files into one solid block. Else
      // the script, the guide, the large file and the one of the non-ASCII
      // name; the empty, tiny and random ones are stored in either method.
      const bool solid = lzma && shape.volume_size < 0;
      // Solid gives 7, the script plus the six data files in the block; spanned LZMA gives 4, the
      // four compressible entries; zlib marks none as Lzma.
      EXPECT_EQ(marked, !lzma ? 0 : solid ? 7 : 4);
      EXPECT_EQ(in_block, solid ? 6 : 0);
      EXPECT_EQ(result.Blocks, solid ? 1 : 0);
      // The text "*lzma" appears in Data.idx exactly when LZMA was the method.
      EXPECT_EQ(ReadWholeFile(Path("out\\Data.idx")).find("*lzma") != std::string::npos, lzma);
    }
  }
  WriteWholeFile(Path("src\\setup.zpk"), "[Build]\r\nCompression=lzma2\r\n[Files]\r\nComponents=0\r\n");
  BuildOptions options;
  options.Script = Path("src\\setup.zpk");
  options.OutDir = Path("out");
  try {
    BuildPackage(options);
    FAIL();
  } catch (const ScriptErrors& e) {
    EXPECT_NE(e.Message().find("setup.zpk:2: Compression must be zlib or lzma"), std::string::npos) << e.Message();
  }
}

TEST_F(Builder, ProgressMovesWithinALargeFile) {
  WriteWholeFile(Path("src\\app.exe"), RandomBytes(2000000, 4));
  WriteWholeFile(Path("src\\setup.zpk"), Script("0"));
  BuildOptions options;
  options.Script = Path("src\\setup.zpk");
  options.OutDir = Path("out");
  std::vector<std::pair<int64_t, std::string>> calls;
  options.Progress = [&](int64_t done, int64_t, const std::string& entry) { calls.emplace_back(done, entry); };
  BuildPackage(options);
  // app.exe (2 MB, read in pieces) reports between its start and its end.
  size_t within = 0;
  // An app.exe call counts only when done has grown since the call before it; at least five such
  // calls show that progress is reported inside the file, not only at its start and end.
  for (size_t i = 1; i < calls.size(); ++i)
    if (calls[i].second == "%appfolder%\\app.exe" && calls[i].first > calls[i - 1].first) ++within;
  EXPECT_GE(within, 5u);
  // Across every call, done never goes down.
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].first, calls[i - 1].first);
}

TEST(OutputPathFor, KeepsEntriesInsideTheFolder) {
  // Entry names become relative paths: percent signs and leading slashes are dropped, backslashes
  // become slashes, a drive and the .. parts are removed, and a name that ends up empty becomes
  // entry.
  EXPECT_EQ(OutputPathFor("%appfolder%\\bin\\a.exe"), "appfolder/bin/a.exe");
  EXPECT_EQ(OutputPathFor("//README"), "README");
  EXPECT_EQ(OutputPathFor("C:\\..\\..\\x"), "x");
  EXPECT_EQ(OutputPathFor(".."), "entry");
}

}  // namespace
}  // namespace zpkbuild
