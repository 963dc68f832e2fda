// The read-ahead against ExtractPackedFile: the same files and results,
// memory within its bound, a missing volume, damage and a stop met at the
// entry where they belong.
#include "package/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/errors.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/writer.h"
#include "package_fixture.h"

namespace zpk {
namespace {

// With one reader and with several (each takes the next entry).
class ReadAheadTest : public PackageTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    pkg_ = Path("pkg\\");
    out_ = Path("out\\");
    ASSERT_TRUE(ForceFolders(pkg_));
    ASSERT_TRUE(ForceFolders(out_));
  }
  void TearDown() override {
    ReleaseVolumes();
    PackageTest::TearDown();
  }
  // Entries "%appfolder%\fN" with these contents, packed at level 6 (in
  // LZMA with `method`).
  void Pack(const std::vector<std::string>& contents, int64_t volume_size,
            Compression method = Compression::Zlib) {
    contents_ = contents;
    std::vector<PackageFile> files;
    jobs_.clear();
    for (size_t i = 0; i < contents.size(); ++i) {
      files.push_back({"Data.idx", Name(i), contents[i]});
      jobs_.push_back({Name(i), Dest(i)});
    }
    ReleaseVolumes();
    WritePackage(pkg_, files, volume_size, 6, method);
  }
  static std::string Name(size_t i) { return "%appfolder%\\f" + std::to_string(i); }
  std::string Dest(size_t i) const { return out_ + "f" + std::to_string(i); }
  std::unique_ptr<ReadAhead> Ahead(size_t inFlight = ReadAhead::kInFlight) {
    auto ahead = std::make_unique<ReadAhead>(pkg_ + "Data.idx", pkg_, jobs_, inFlight, GetParam());
    ahead->Start(0);
    return ahead;
  }
  Extraction Extract(ReadAhead& ahead, size_t i, bool resume = false) {
    return ahead.Extract(i, Name(i), root_ + "_zpktmp.~", Dest(i), resume);
  }
  // The files of the output folder that are not destinations (side files).
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(NativePath(out_))) {
      const std::string name = item.path().filename().string();
      if (name[0] != 'f') names.push_back(name);
    }
    return names;
  }
  // The offset of entry i's packed bytes in its first volume, and that volume.
  IndexEntry EntryOf(size_t i) const {
    const auto index = PackageIndex::Load(pkg_ + "Data.idx");
    return ParseIndexLine(index->Line(index->Find(Name(i))), Name(i).size());
  }
  // Flips a byte in the middle of entry i's packed bytes.
  void Damage(size_t i) {
    const IndexEntry entry = EntryOf(i);
    std::string volume = ReadWholeFile(pkg_ + entry.Volume);
    ASSERT_LT(static_cast<size_t>(entry.Offset + entry.PackedSize), volume.size() + 1);
    volume[static_cast<size_t>(entry.Offset + entry.PackedSize * 3 / 4)] ^= 0x55;
    WriteWholeFile(pkg_ + entry.Volume, volume);
  }

  std::string pkg_, out_;
  std::vector<std::string> contents_;
  std::vector<ReadAheadJob> jobs_;
};

// Small, empty, stored and streamed entries across small volumes, with a
// bound smaller than the largest entry: every file as packed, the archive's
// state as ExtractPackedFile leaves it, never more bytes waiting than the
// bound, and no side file left.
TEST_P(ReadAheadTest, GivesExtractPackedFilesResultsWithinItsBound) {
  std::vector<std::string> contents = {TextBytes(1000, 1), "", RandomBytes(70000, 2)};
  contents.push_back(TextBytes(kWholeInMemory + 3 * ReadAhead::kChunk + 123, 3));  // streamed, beyond the bound
  for (uint32_t i = 0; i < 40; ++i) contents.push_back(TextBytes(20000 + i * 997, 10 + i));
  contents.push_back(RandomBytes(kWholeInMemory + 5, 4));  // streamed, stored
  contents.push_back("last");
  for (const Compression method : {Compression::Zlib, Compression::Lzma}) {
  SCOPED_TRACE(method == Compression::Lzma ? "lzma" : "zlib");
  RemoveTree(out_);
  ForceFolders(out_);
  Pack(contents, 3 * 1024 * 1024, method);
  const size_t bound = 2 * ReadAhead::kChunk;
  const auto ahead = Ahead(bound);
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(i);
    const Extraction got = Extract(*ahead, i);
    ASSERT_EQ(got.Result, kExtracted);
    EXPECT_EQ(got.UnpackedSize, static_cast<int32_t>(contents[i].size()));
    EXPECT_EQ(ReadWholeFile(Dest(i)), contents[i]);
  }
  EXPECT_EQ(Archive().SavedVolumePath, pkg_ + EntryOf(contents.size() - 1).Volume);
  EXPECT_GT(ahead->PeakInFlight(), 0u);  // the readers did the reading
  // Beyond the bound only by the chunk of the entry waited for.
  EXPECT_LE(ahead->PeakInFlight(), bound + (GetParam() > 1 ? ReadAhead::kChunk : 0));
  EXPECT_TRUE(Strays().empty());
  }
  // A destination that is there: kDestExists, nothing replaced.
  WriteWholeFile(Dest(0), "mine");
  const auto again = Ahead();
  EXPECT_EQ(Extract(*again, 0), kDestExists);
  EXPECT_EQ(ReadWholeFile(Dest(0)), "mine");
}

// A volume missing while the reader is ahead: the entries before it are
// extracted, the first entry that runs into it answers kNextVolumeMissing
// with the volume's path, and once the volume is back the resumed entry and
// all after it are as packed.
TEST_P(ReadAheadTest, AMissingVolumeIsAnsweredAtItsEntryAndResumes) {
  std::vector<std::string> contents;
  for (uint32_t i = 0; i < 30; ++i) contents.push_back(RandomBytes(30000, 100 + i));
  Pack(contents, 100000);
  const std::string gone = pkg_ + "Setup.z03";
  ASSERT_TRUE(RenameFileTo(gone, Path("away")));
  // The first entry with bytes in Setup.z03 begins in Setup.z02.
  size_t cut = 0;
  while (cut + 2 < contents.size() && (EntryOf(cut).Volume != "Setup.z02" || EntryOf(cut + 1).Volume == "Setup.z02")) ++cut;
  ASSERT_EQ(EntryOf(cut + 1).Volume, "Setup.z03");

  const auto ahead = Ahead();
  for (size_t i = 0; i < cut; ++i) ASSERT_EQ(Extract(*ahead, i), kExtracted) << i;
  EXPECT_EQ(Extract(*ahead, cut), kNextVolumeMissing);
  EXPECT_EQ(Archive().SavedVolumePath, gone);
  EXPECT_FALSE(FileExists(Dest(cut)));
  EXPECT_EQ(Extract(*ahead, cut, true), kNextVolumeMissing);  // still not there
  ASSERT_TRUE(RenameFileTo(Path("away"), gone));
  EXPECT_EQ(Extract(*ahead, cut, true), kExtracted);
  for (size_t i = cut + 1; i < contents.size(); ++i) ASSERT_EQ(Extract(*ahead, i), kExtracted) << i;
  for (size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(ReadWholeFile(Dest(i)), contents[i]) << i;
  EXPECT_TRUE(Strays().empty());
}

// Damage in an entry that the reader meets while earlier ones still wait:
// those are extracted, the damaged one raises ExtractPackedFile's error
// when it is asked for, and leaves no file; for an entry kept whole and for
// one streamed through a side file.
TEST_P(ReadAheadTest, DamageIsReportedAtItsEntryAfterTheOnesBefore) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "whole");
    RemoveTree(out_);
    ForceFolders(out_);
    std::vector<std::string> contents;
    for (uint32_t i = 0; i < 8; ++i) contents.push_back(TextBytes(50000, 200 + i));
    contents[5] = TextBytes(streamed ? kWholeInMemory + 2 * ReadAhead::kChunk : 80000, 7);
    Pack(contents, 0);
    Damage(5);
    const auto ahead = Ahead();
    for (size_t i = 0; i < 5; ++i) ASSERT_EQ(Extract(*ahead, i), kExtracted) << i;
    EXPECT_THROW(Extract(*ahead, 5), EZlibDataError);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ReadWholeFile(Dest(i)), contents[i]) << i;
    for (size_t i = 5; i < contents.size(); ++i) EXPECT_FALSE(FileExists(Dest(i))) << i;
    EXPECT_TRUE(Strays().empty());
  }
}

// Jobs the caller passes over are dropped, also one the reader is still
// streaming, and a reader that waits for room ends when it is stopped:
// nothing it read becomes a file.
TEST_P(ReadAheadTest, PassedOverAndStoppedReadsAreDropped) {
  std::vector<std::string> contents = {TextBytes(kWholeInMemory + 4 * ReadAhead::kChunk, 1)};
  for (uint32_t i = 0; i < 12; ++i) contents.push_back(TextBytes(600000, 20 + i));
  Pack(contents, 0);
  const auto ahead = Ahead(ReadAhead::kChunk);
  ASSERT_EQ(Extract(*ahead, 2), kExtracted);  // 0 and 1 passed over
  EXPECT_EQ(ReadWholeFile(Dest(2)), contents[2]);
  ahead->Stop();  // with the reader waiting for room
  EXPECT_EQ(Extract(*ahead, 3), kExtracted);  // on its own, and the reader goes on after it
  EXPECT_EQ(Extract(*ahead, 4), kExtracted);
  EXPECT_EQ(ReadWholeFile(Dest(4)), contents[4]);
  EXPECT_LE(ahead->PeakInFlight(), ReadAhead::kChunk * (GetParam() > 1 ? 2 : 1));
  ahead->Stop();
  std::vector<std::string> made;
  for (size_t i = 0; i < contents.size(); ++i)
    if (FileExists(Dest(i))) made.push_back("f" + std::to_string(i));
  EXPECT_EQ(made, (std::vector<std::string>{"f2", "f3", "f4"}));
  EXPECT_TRUE(Strays().empty());
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadAheadTest, ::testing::Values(1u, 3u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + "Readers";
                         });

}  // namespace
}  // namespace zpk
