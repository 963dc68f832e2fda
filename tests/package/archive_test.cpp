#include "package/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/errors.h"
#include "package/index.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "package_fixture.h"

namespace zpk {
namespace {

class Extract : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    pkg_ = Path("pkg\\");
    out_ = Path("out\\");
    ASSERT_TRUE(ForceFolders(pkg_));
    ASSERT_TRUE(ForceFolders(out_));
  }
  void Pack(const std::vector<PackageFile>& files, int64_t volume_size, int level = 9,
            Compression method = Compression::Zlib, int64_t solid = 0) {
    ReleaseVolumes();  // the package is made anew
    WritePackage(pkg_, files, volume_size, level, method, solid);
  }
  void TearDown() override {
    ReleaseVolumes();  // before the folders go
    PackageTest::TearDown();
  }
  Extraction Run(const std::string& name, const std::string& dest, bool resume = false) {
    return ExtractPackedFile(pkg_ + "Data.idx", pkg_, name, Temp(), out_ + dest, resume);
  }
  std::string Temp() const { return root_ + "_zpktmp.~"; }
  // Every file the folder holds, for "nothing was left behind" checks.
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(NativePath(folder)))
      names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int32_t PackedSizeOf(const std::string& data, int level = 9) {
    VolumeWriter writer(Path(""), 0);
    const IndexEntry entry = writer.AddBytes(data, level);
    writer.Finish();
    return entry.PackedSize;
  }

  std::string pkg_, out_;
};

TEST_F(Extract, RoundTripsAcrossVolumeSizes) {
  const std::vector<PackageFile> files = {
      {"Data.idx", "%appfolder%\\empty.txt", ""},
      {"Data.idx", "%appfolder%\\readme.txt", TextBytes(300000, 1)},
      {"Data.idx", "%appfolder%\\noise.bin", RandomBytes(100000, 2)},
      {"Data.idx", "%appfolder%\\a.txt", "a"},
      {"Data.idx", "%appfolder%\\big.txt", TextBytes(700000, 3)},
  };
  for (const int64_t volume_size : {int64_t(0), int64_t(1457664), int64_t(5000), int64_t(997)}) {
    for (const auto& [level, method] : {std::pair(0, Compression::Zlib), std::pair(9, Compression::Zlib),
                                        std::pair(9, Compression::Lzma)}) {
      SCOPED_TRACE("volume size " + std::to_string(volume_size) + " level " + std::to_string(level) +
                   (method == Compression::Lzma ? " lzma" : " zlib"));
      ReleaseVolumes();
      std::filesystem::remove_all(NativePath(pkg_));
      std::filesystem::remove_all(NativePath(out_));
      ForceFolders(pkg_);
      ForceFolders(out_);
      Pack(files, volume_size, level, method);
      const auto index = PackageIndex::Load(pkg_ + "Data.idx");
      for (size_t i = 0; i < files.size(); ++i) {
        const std::string dest = "f" + std::to_string(i);
        const Extraction got = Run(files[i].Name, dest);
        ASSERT_EQ(got.Result, kExtracted) << files[i].Name;
        EXPECT_EQ(ReadWholeFile(out_ + dest), files[i].Data);
        EXPECT_EQ(got.UnpackedSize, static_cast<int32_t>(files[i].Data.size()));
        EXPECT_FALSE(FileExists(Temp()));
        // The extraction and the resume point name the last volume the entry used.
        const IndexEntry e = ParseIndexLine(index->Line(index->Find(files[i].Name)), files[i].Name.size());
        // Entries that do not shrink are stored, and stored entries keep today's line.
        EXPECT_EQ(e.Method, level > 0 && i != 0 && i != 2 && i != 3 ? method : Compression::Zlib) << files[i].Name;
        std::string last = pkg_ + e.Volume;
        for (int64_t left = e.PackedSize - (FileSizeOf(last) - e.Offset); left > 0;) {
          last = NextVolumePath(last);
          left -= FileSizeOf(last);
        }
        EXPECT_EQ(got.Volume, last);
        EXPECT_EQ(Archive().SavedVolumePath, last);
      }
      EXPECT_EQ(FilesIn(out_).size(), files.size());
    }
  }
}

// Entries of both methods in one package, across volumes: each is read by
// its own line's method.
TEST_F(Extract, APackageMayMixMethods) {
  const std::string text = TextBytes(200000, 4);
  {
    VolumeWriter writer(pkg_, 50000);
    std::vector<std::pair<std::string, IndexEntry>> lines;
    for (int i = 0; i < 6; ++i)
      lines.emplace_back("f" + std::to_string(i),
                         writer.AddBytes(text.substr(0, 30000 * (i + 1)), 9, i % 2 ? Compression::Lzma : Compression::Zlib));
    writer.Finish();
    WriteIndexFile(pkg_ + "Data.idx", lines);
  }
  const auto index = PackageIndex::Load(pkg_ + "Data.idx");
  for (int i = 0; i < 6; ++i) {
    const std::string name = "f" + std::to_string(i);
    EXPECT_EQ(ParseIndexLine(index->Line(index->Find(name)), name.size()).Method,
              i % 2 ? Compression::Lzma : Compression::Zlib);
    ASSERT_EQ(Run(name, name).Result, kExtracted);
    EXPECT_EQ(ReadWholeFile(out_ + name), text.substr(0, 30000 * (i + 1)));
  }
}

// Entries of solid blocks beside entries of their own: each comes out in
// any order (one taken before the open block's position starts the block
// again), over volumes too; an entry whose bytes or place do not match its
// line is damage at that entry, and the next one is extracted afresh.
TEST_F(Extract, SolidBlocksGiveTheirEntriesInAnyOrder) {
  std::vector<PackageFile> files;
  for (int i = 0; i < 12; ++i)
    files.push_back({"Data.idx", "f" + std::to_string(i),
                     i == 5 ? RandomBytes(30000, 7) : i == 9 ? std::string() : TextBytes(2000 + 1000 * i, i)});
  files.push_back({"Data.idx", "large", TextBytes(kWholeInMemory + 5000, 8)});  // a block alone: a stream of its own
  const std::vector<size_t> order = {0, 1, 2, 7, 3, 11, 12, 4, 5, 6, 8, 9, 10, 0, 11, 11};
  for (const auto& [level, volume_size] : {std::pair(9, int64_t(0)), std::pair(0, int64_t(0)), std::pair(9, int64_t(9000))}) {
    SCOPED_TRACE("level " + std::to_string(level) + ", volumes of " + std::to_string(volume_size));
    Pack(files, volume_size, level, Compression::Lzma, 40000);
    std::filesystem::remove_all(NativePath(out_));
    ForceFolders(out_);
    const auto index = PackageIndex::Load(pkg_ + "Data.idx");
    const auto line = [&](size_t i) {
      return ParseIndexLine(index->Line(index->Find(files[i].Name)), files[i].Name.size());
    };
    EXPECT_TRUE(line(0).InBlock && line(4).InBlock);
    EXPECT_FALSE(line(12).InBlock);
    EXPECT_NE(line(0).Offset, line(11).Offset);  // more than one block
    for (size_t n = 0; n < order.size(); ++n) {
      const size_t i = order[n];
      const std::string dest = "f" + std::to_string(n);
      ASSERT_EQ(Run(files[i].Name, dest).Result, kExtracted) << files[i].Name;
      EXPECT_EQ(ReadWholeFile(out_ + dest), files[i].Data) << files[i].Name;
    }
  }

  // A line whose check or start does not fit the block's bytes.
  Pack(files, 0, 9, Compression::Lzma, 40000);
  std::string text = ReadWholeFile(pkg_ + "Data.idx");
  const auto edit = [&](const std::string& name, const std::function<void(IndexEntry&)>& change) {
    const PackageIndex index(text);
    const std::string line(index.Line(index.Find(name)));
    IndexEntry entry = ParseIndexLine(line, name.size());
    change(entry);
    text.replace(text.find(line), line.size(), FormatIndexLine(name, entry));
  };
  edit("f2", [](IndexEntry& e) { e.MemberCheck ^= 1; });
  edit("f3", [](IndexEntry& e) { e.BlockStart += 40000; });
  WriteWholeFile(pkg_ + "Data.idx", text);
  ASSERT_EQ(Run("f1", "g1").Result, kExtracted);
  for (const char* damaged : {"f2", "f3"}) {
    try {
      Run(damaged, std::string("g") + damaged);
      ADD_FAILURE() << damaged;
    } catch (const EZlibDataError& e) {
      EXPECT_EQ(e.Message(), "zlib: Compressed data is corrupted");
    }
    EXPECT_FALSE(FileExists(out_ + "g" + damaged));
  }
  ASSERT_EQ(Run("f4", "g4").Result, kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "g4"), files[4].Data);
}

TEST_F(Extract, EntryEndingAtAVolumesEndNeedsNoNextVolume) {
  const std::string first = TextBytes(20000, 4);
  Pack({{"Data.idx", "one", first}, {"Data.idx", "two", "second"}}, PackedSizeOf(first));
  EXPECT_EQ(FileSizeOf(pkg_ + "Setup.zyz"), PackedSizeOf(first));
  ASSERT_TRUE(DeleteFileAt(pkg_ + "Setup.z01"));  // "two" lies there alone
  ASSERT_EQ(Run("one", "one"), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "one"), first);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.zyz");
}

TEST_F(Extract, EmptyFollowOnVolumeContributesNothing) {
  const std::string data = RandomBytes(3000, 5);
  Pack({{"Data.idx", "x", data}}, 1100);
  ASSERT_TRUE(FileExists(pkg_ + "Setup.z02"));
  ASSERT_FALSE(FileExists(pkg_ + "Setup.z03"));
  ASSERT_TRUE(RenameFileTo(pkg_ + "Setup.z02", pkg_ + "Setup.z03"));
  ASSERT_TRUE(RenameFileTo(pkg_ + "Setup.z01", pkg_ + "Setup.z02"));
  WriteWholeFile(pkg_ + "Setup.z01", "");
  ASSERT_EQ(Run("x", "x"), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "x"), data);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z03");
}

TEST_F(Extract, ResumesWhenTheMissingVolumesAppear) {
  const std::string data = RandomBytes(5000, 6);
  Pack({{"Data.idx", "small", "s"}, {"Data.idx", "x", data}}, 2000);
  const int64_t z01 = FileSizeOf(pkg_ + "Setup.z01");
  ASSERT_TRUE(RenameFileTo(pkg_ + "Setup.z01", Path("disk2")));
  ASSERT_TRUE(RenameFileTo(pkg_ + "Setup.z02", Path("disk3")));
  const std::string zyz = ReadWholeFile(pkg_ + "Setup.zyz");
  const std::string d2 = ReadWholeFile(Path("disk2"));

  const auto index = PackageIndex::Load(pkg_ + "Data.idx");
  const IndexEntry e = ParseIndexLine(index->Line(index->Find("x")), 1);
  const Extraction first = Run("x", "x");
  ASSERT_EQ(first.Result, kNextVolumeMissing);
  EXPECT_EQ(first.Volume, pkg_ + "Setup.z01");
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z01");
  EXPECT_EQ(Archive().SavedRemaining, e.PackedSize - static_cast<int32_t>(zyz.size() - e.Offset));
  EXPECT_EQ(first.UnpackedSize, 5000);
  EXPECT_EQ(ReadWholeFile(Temp()), zyz.substr(static_cast<size_t>(e.Offset)));
  EXPECT_FALSE(FileExists(out_ + "x"));

  // Still missing: 4 again, nothing changes.
  ASSERT_EQ(Run("x", "x", true), kNextVolumeMissing);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z01");

  ASSERT_TRUE(RenameFileTo(Path("disk2"), pkg_ + "Setup.z01"));
  ASSERT_EQ(Run("x", "x", true), kNextVolumeMissing);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z02");
  EXPECT_EQ(ReadWholeFile(Temp()), zyz.substr(static_cast<size_t>(e.Offset)) + d2);
  EXPECT_EQ(Archive().SavedRemaining, e.PackedSize - static_cast<int32_t>(zyz.size() - e.Offset + z01));

  ASSERT_TRUE(RenameFileTo(Path("disk3"), pkg_ + "Setup.z02"));
  ASSERT_EQ(Run("x", "x", true), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "x"), data);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z02");
  EXPECT_FALSE(FileExists(Temp()));
}

TEST_F(Extract, ResultsThatDoNothing) {
  Pack({{"Data.idx", "x", "data"}, {"Data.idx", "yy", "more data"}}, 0);
  const Extraction yy = Run("yy", "yy");
  ASSERT_EQ(yy.Result, kExtracted);
  ASSERT_EQ(yy.UnpackedSize, 9);

  // Destination exists: untouched, no line parsed.
  WriteWholeFile(out_ + "x", "mine");
  const Extraction exists = Run("x", "x");
  EXPECT_EQ(exists.Result, kDestExists);
  EXPECT_EQ(ReadWholeFile(out_ + "x"), "mine");
  EXPECT_EQ(exists.UnpackedSize, 0);

  // No line for the name: nothing created, nothing parsed.
  const Extraction missing = Run("readme", "Readme.txt");
  EXPECT_EQ(missing.Result, kEntryMissing);
  EXPECT_EQ(missing.UnpackedSize, 0);
  EXPECT_FALSE(FileExists(out_ + "Readme.txt"));
  EXPECT_FALSE(FileExists(Temp()));

  EXPECT_EQ(ExtractPackedFile(pkg_ + "None.idx", pkg_, "x", Temp(), out_ + "n", false), kIndexMissing);

  // First volume missing: the line was read, so its size is known.
  ReleaseVolumes();  // as at the end of a run's copying, when a disk may be taken out
  ASSERT_TRUE(DeleteFileAt(pkg_ + "Setup.zyz"));
  const Extraction volumeMissing = Run("x", "x2");
  EXPECT_EQ(volumeMissing.Result, kVolumeMissing);
  EXPECT_EQ(volumeMissing.UnpackedSize, 4);
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"x", "yy"}));
}

TEST_F(Extract, ShadowedLineFailsOnItsNumbers) {
  WriteWholeFile(pkg_ + "Data.idx", "setup.zpk2*Setup.zyz*0*10*20\r\nsetup.zpk*Setup.zyz*0*10*20\r\n");
  WriteWholeFile(pkg_ + "Setup.zyz", std::string(10, 'x'));
  try {
    Run("setup.zpk", "s");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'Setup.zyz' is not a valid integer value");
  }
  EXPECT_FALSE(FileExists(Temp()));
}

TEST_F(Extract, DamagedDataRaisesAndLeavesNoDestination) {
  const std::string data = TextBytes(200000, 7);
  struct Case {
    const char* what;
    int64_t offset;  // byte of the volume to flip, or -1
    int64_t cut;     // bytes to cut from the volume's end, or 0
    int32_t unpacked_delta;
    const char* message;
  };
  const Case cases[] = {
      {"header byte", 5, 0, 0, "zlib: Compressed data is corrupted"},
      {"payload byte", 5000, 0, 0, "zlib: Compressed data is corrupted"},
      {"last byte", -2, 0, 0, "zlib: Compressed data is corrupted"},
      {"header says more payload than the line's packed size", -1, 100, 0, "Read beyond end of file"},
      {"index says one byte more", -1, 0, 1, "zlib: Compressed data is corrupted"},
      {"index says one byte less", -1, 0, -1, "zlib: Compressed data is corrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack({{"Data.idx", "x", data}}, 0);
    std::string volume = ReadWholeFile(pkg_ + "Setup.zyz");
    if (c.offset >= 0) volume[static_cast<size_t>(c.offset)] ^= 0x20;
    if (c.offset == -2) volume.back() ^= 0x20;
    volume.resize(volume.size() - static_cast<size_t>(c.cut));
    WriteWholeFile(pkg_ + "Setup.zyz", volume);
    if (c.unpacked_delta != 0 || c.cut != 0) {
      const std::string line = "x*Setup.zyz*0*" + std::to_string(volume.size()) + "*" +
                               std::to_string(static_cast<int32_t>(data.size()) + c.unpacked_delta) + "\r\n";
      WriteWholeFile(pkg_ + "Data.idx", line);
    }
    try {
      Run("x", "x");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(FilesIn(out_).empty());
  }

  // A volume shorter than the line says: the rest is looked for on the next disk.
  Pack({{"Data.idx", "x", data}}, 0);
  std::string volume = ReadWholeFile(pkg_ + "Setup.zyz");
  volume.pop_back();
  WriteWholeFile(pkg_ + "Setup.zyz", volume);
  EXPECT_EQ(Run("x", "x"), kNextVolumeMissing);
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + "Setup.z01");
  EXPECT_EQ(Archive().SavedRemaining, 1);
  EXPECT_TRUE(FilesIn(out_).empty());
}

TEST_F(Extract, UnwritableDestinationAndTempFileAreErrors) {
  Pack({{"Data.idx", "x", "data"}}, 0);
  try {
    Run("x", "no\\such\\folder\\x");
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + out_ + "no\\such\\folder\\x: the folder does not exist");
  }
  EXPECT_TRUE(FilesIn(out_).empty());

  // TempFile is needed once the entry goes on in a missing volume.
  Pack({{"Data.idx", "x", RandomBytes(3000, 9)}}, 1000);
  ASSERT_TRUE(DeleteFileAt(pkg_ + "Setup.z02"));
  const std::string temp = Path("missing\\_zpktmp.~");
  try {
    ExtractPackedFile(pkg_ + "Data.idx", pkg_, "x", temp, out_ + "x", false);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + temp);
  }
  EXPECT_TRUE(FilesIn(out_).empty());
}

// The side file is a name of our own, created exclusively: a user's file
// called like the destination plus a suffix is never touched, whether the
// extraction succeeds or fails, and nothing of ours remains after a failure.
// Both ways: checked in memory, and streamed through the side file.
TEST_F(Extract, TheSideFileLeavesTheUsersFilesAlone) {
  for (const size_t size : {size_t{200000}, size_t{kWholeInMemory} + 1}) {
    RemoveTree(out_);
    ForceFolders(out_);
    const std::string data = TextBytes(size, 10);
    Pack({{"Data.idx", "x", data}}, 0);
    WriteWholeFile(out_ + "x.~zpk", "mine");
    ASSERT_EQ(Run("x", "x"), kExtracted);
    EXPECT_EQ(ReadWholeFile(out_ + "x"), data);
    EXPECT_EQ(ReadWholeFile(out_ + "x.~zpk"), "mine");

    std::string volume = ReadWholeFile(pkg_ + "Setup.zyz");
    volume[volume.size() / 2] ^= 0x20;  // the stream fails well after the side file was made
    WriteWholeFile(pkg_ + "Setup.zyz", volume);
    WriteWholeFile(out_ + "y.~zpk", "mine too");
    EXPECT_THROW(Run("x", "y"), EZlibDataError) << size;
    EXPECT_EQ(ReadWholeFile(out_ + "x.~zpk"), "mine");
    EXPECT_EQ(ReadWholeFile(out_ + "y.~zpk"), "mine too");
    EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"x", "x.~zpk", "y.~zpk"})) << size;
  }
}

// A destination at the path limit (259 characters) extracts whenever its
// folder leaves room for a short name: the side file's path is never longer
// than the folder's plus "~zpkXXXX.tmp".
TEST_F(Extract, ADestinationAtThePathLimitExtracts) {
  const std::string data = TextBytes(size_t{kWholeInMemory} + 30000, 11);
  Pack({{"Data.idx", "x", data}}, 0);
  const std::string name = "twelve-chars";
  std::string folder = out_;
  ASSERT_LT(folder.size(), 200u);
  for (size_t left = 259 - name.size() - folder.size(); left > 0;) {
    size_t take = std::min<size_t>(left, 60);
    if (left - take == 1) --take;  // every folder name needs a character besides its "\"
    folder += std::string(take - 1, 'd') + "\\";
    left -= take;
  }
  ASSERT_EQ(folder.size() + name.size(), 259u);
  ASSERT_TRUE(ForceFolders(folder));
  ASSERT_EQ(ExtractPackedFile(pkg_ + "Data.idx", pkg_, "x", Temp(), folder + name, false), kExtracted);
  EXPECT_EQ(ReadWholeFile(folder + name), data);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{name});
}

// Volumes stay open from one entry to the next; another disk with a volume
// of the same name (here: another folder moved under the package's path)
// is read afresh, not through the handle of the first.
TEST_F(Extract, AnotherDiskUnderTheSameNameIsReadAfresh) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder holding an open file cannot be moved here";
#else
  Pack({{"Data.idx", "x", TextBytes(5000, 12)}, {"Data.idx", "y", "first disk"}}, 0);
  ASSERT_EQ(Run("x", "x"), kExtracted);
  ASSERT_TRUE(RenameFileTo(RemoveBackslash(pkg_), Path("first-disk")));
  ASSERT_TRUE(ForceFolders(pkg_));
  WritePackage(pkg_, {{"Data.idx", "x", TextBytes(7000, 13)}, {"Data.idx", "y", "the second disk"}}, 0, 9);
  ASSERT_EQ(Run("y", "y"), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "y"), "the second disk");
#endif
}

TEST_F(Extract, ARewrittenIndexIsReadAgain) {
  Pack({{"Data.idx", "x", "first"}}, 0);
  ASSERT_EQ(Run("x", "1"), kExtracted);
  Pack({{"Data.idx", "x", "other"}}, 0);  // same sizes, new bytes
  ASSERT_EQ(Run("x", "2"), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "2"), "other");
  Pack({{"Data.idx", "x", "a longer text"}}, 0);
  ASSERT_EQ(Run("x", "3"), kExtracted);
  EXPECT_EQ(ReadWholeFile(out_ + "3"), "a longer text");
}

// A volume name comes from the index: one that reaches outside the package
// folder is a missing volume, even where a sound volume lies at that place.
TEST_F(Extract, AVolumeNameThatLeavesThePackageFolderIsAMissingVolume) {
  ASSERT_TRUE(ForceFolders(root_ + "elsewhere"));
  WritePackage(root_ + "elsewhere\\", {{"Data.idx", "x", "secret"}}, 0, 0);
  const std::string line = ReadWholeFile(root_ + "elsewhere\\Data.idx");
  const std::string fields = line.substr(line.find("Setup.zyz") + 9);  // "*offset*packed*unpacked\r\n"
  for (const std::string& volume :
       std::vector<std::string>{"..\\elsewhere\\Setup.zyz", "../elsewhere/Setup.zyz", root_ + "elsewhere\\Setup.zyz"}) {
    SCOPED_TRACE(volume);
    WriteWholeFile(pkg_ + "Data.idx", "x*" + volume + fields);
    EXPECT_EQ(Run("x", "x"), kVolumeMissing);
    EXPECT_FALSE(FileExists(out_ + "x"));
  }
}

TEST_F(Extract, AnIndexFileBeyondItsBoundIsRefusedUnread) {
  std::string text = "x*Setup.zyz*0*1*1\r\n";
  text.resize(static_cast<size_t>(PackageIndex::kMaxIndexBytes) + 1, ' ');
  WriteWholeFile(pkg_ + "Data.idx", text);
  try {
    Run("x", "x");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), pkg_ + "Data.idx: the package index is damaged: larger than 67108864 bytes");
  }
  EXPECT_FALSE(FileExists(out_ + "x"));
}

TEST(IsPlainVolumeName, OnlyAFileNameInThePackageFolder) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"Setup.zyz", true}, {"Setup.z01", true},  {"Set up.z100", true}, {"cons.zyz", true}, {"com10", true},
      {"", false},         {".", false},         {"..", false},         {"a\\b", false},    {"a/b", false},
      {"C:x", false},      {"..\\x.zyz", false}, {"CON", false},        {"nul.zyz", false}, {"Com1.z01", false},
      {"LPT9", false},     {"aux .txt", false},  {"CONIN$", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainVolumeName(c.name), c.plain) << c.name;
}

TEST_F(Extract, VolumeNameWithoutNumberCannotContinue) {
  const std::string data = RandomBytes(3000, 8);
  Pack({{"Data.idx", "x", data}}, 1000);
  ASSERT_TRUE(RenameFileTo(pkg_ + "Setup.zyz", pkg_ + "Setup.abc"));
  WriteWholeFile(pkg_ + "Data.idx", "x*Setup.abc*0*" + std::to_string(PackedSizeOf(data)) + "*3000\r\n");
  try {
    Run("x", "x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'bc' is not a valid integer value");
  }
}

}  // namespace
}  // namespace zpk
