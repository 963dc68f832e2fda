// Copying with the read-ahead (a second thread inflating the next entries)
// against copying on one thread (/CPUS=1): for each case the same outcome,
// the same questions and reports in the same order, the same files, undo
// log and error, and what each case adds of its own (the disk asked for at
// the entry that needs it, nothing written after a cancel or an error);
// with the entries stored, in zlib and in LZMA.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "tests/support/install_fixture.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/read_ahead.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

// What a run left: its outcome or error, what the window was told and
// asked, and every file of the destination with its bytes.
struct Seen {
  RunOutcome outcome = RunOutcome::Completed;
  std::string error;
  Events events;
  std::vector<std::string> boxes;
  std::map<std::string, std::string> files;
};

struct Packing {
  const char* name;
  int level;
  Compression method;
  int64_t solid = 0;  // solid blocks of up to this many bytes
};

class PipelineTest : public InstallRunTest, public ::testing::WithParamInterface<Packing> {
 protected:
  void SetUp() override {
    InstallRunTest::SetUp();
    packLevel_ = GetParam().level;
    packMethod_ = GetParam().method;
    packSolid_ = GetParam().solid;
  }
  void TearDown() override {
    LimitCpus(0);
    ReleaseVolumes();
    InstallRunTest::TearDown();
  }
  // `count` files in four folders (one of them streamed through a side
  // file, one empty), one component; volume_size 0 is one volume.
  void Files(size_t count, int64_t volume_size) {
    std::string entries;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = "%appfolder%\\d" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".txt";
      std::string bytes = Text(i == 7 ? kWholeInMemory + 3 * ReadAhead::kChunk : 3000 + 1500 * (i % 9), i);
      if (i == 3) bytes.clear();
      entries += "\"" + name + "\"=\r\n";
      files.emplace_back(name, bytes);
      names_.push_back(name);
    }
    Package(OneComponent(entries), files, volume_size);
    packed_ = files;
  }
  static std::string Text(size_t size, size_t seed) {
    std::string out;
    for (size_t i = 0; out.size() < size; ++i) out += "entry " + std::to_string(seed * 7919 + i % 613) + (i % 11 ? " " : "\r\n");
    out.resize(size);
    return out;
  }
  std::string DestOf(size_t i) const { return Path("dest\\" + names_[i].substr(std::string("%appfolder%\\").size())); }
  IndexEntry EntryOf(size_t i) const {
    const auto index = PackageIndex::Load(Path("source\\Data.idx"));
    return ParseIndexLine(index->Line(index->Find(names_[i])), names_[i].size());
  }

  // One run with this many processors; `before` prepares it (the fakes are fresh).
  Seen RunOn(unsigned cpus, const std::function<void()>& before) {
    RemoveTree(Path("dest"));
    ResetFakes();
    Choose({"1"}, {"100"});
    if (before) before();
    LimitCpus(cpus);
    Seen seen;
    try {
      seen.outcome = Run();
    } catch (const std::exception& e) {
      seen.error = e.what();
    }
    seen.events = ui_.events;
    for (const RunBox& box : ui_.boxes) seen.boxes.push_back(box.Caption + ": " + box.Text);
    Collect(Path("dest"), "", seen.files);
    return seen;
  }
  static void Collect(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& files) {
    for (const FolderEntry& entry : ListFolder(folder)) {
      const std::string path = AddBackslash(folder) + entry.Name;
      if (entry.IsFolder)
        Collect(path, prefix + entry.Name + "\\", files);
      else
        files[prefix + entry.Name] = ReadWholeFile(path);
    }
  }
  // The case on one thread and with the read-ahead: the same in every respect.
  Seen Both(const std::function<void()>& before) {
    const Seen one = RunOn(1, before);
    const Seen two = RunOn(2, before);
    EXPECT_EQ(two.outcome, one.outcome);
    EXPECT_EQ(two.error, one.error);
    EXPECT_EQ(two.events, one.events);
    EXPECT_EQ(two.boxes, one.boxes);
    EXPECT_EQ(two.files, one.files);
    return two;
  }
  // The index of the detail line "Copying <file i> ..." among the events.
  static size_t DetailAt(const Events& events, const std::string& dest) {
    return static_cast<size_t>(std::find(events.begin(), events.end(), "det:Copying " + dest + " ...") - events.begin());
  }

  std::vector<std::string> names_;
  std::vector<std::pair<std::string, std::string>> packed_;
};

TEST_P(PipelineTest, EveryFileAsPackedAndEverythingInTheSameOrder) {
  Files(40, 0);
  const Seen seen = Both(nullptr);
  ASSERT_EQ(seen.outcome, RunOutcome::Completed);
  for (size_t i = 0; i < packed_.size(); ++i)
    EXPECT_EQ(seen.files.at(DestOf(i).substr(Path("dest\\").size())), packed_[i].second) << i;
  EXPECT_EQ(Logged().size(), packed_.size());
}

// Files already there: the File Exists questions come in the same order
// with the same answers (an overwrite takes the bytes read ahead, Skip All
// leaves the rest unread), and the result is the same.
TEST_P(PipelineTest, ExistingFilesAreAskedAboutInTheSameOrder) {
  Files(24, 0);
  const Seen seen = Both([&] {
    for (const size_t i : {2, 5, 7, 9, 15}) {
      ForceFolders(ExtractFilePath(DestOf(i)));
      WriteWholeFile(DestOf(i), "old");
    }
    ui_.existsAnswers = {ExistsChoice::Overwrite, ExistsChoice::Skip, ExistsChoice::Overwrite, ExistsChoice::SkipAll};
  });
  ASSERT_EQ(seen.outcome, RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(DestOf(2)), packed_[2].second);
  EXPECT_EQ(ReadWholeFile(DestOf(5)), "old");
  EXPECT_EQ(ReadWholeFile(DestOf(7)), packed_[7].second);  // the streamed one, overwritten
  EXPECT_EQ(ReadWholeFile(DestOf(9)), "old");
  EXPECT_EQ(ReadWholeFile(DestOf(15)), "old");
}

// A volume missing in the middle, while the reader is ahead of the run:
// Need Disk is asked when the run reaches the entry that runs into it
// (after every file before it is written), and after the disk comes the
// files are those of an uninterrupted run.
TEST_P(PipelineTest, AMissingVolumeIsAskedForAtItsEntryAndTheRunResumes) {
  // Volumes of a fifth of the package in one volume, whatever the packing.
  Files(30, 0);
  const int64_t volume = FileSizeOf(Path("source\\Setup.zyz")) / 5;
  names_.clear();
  Files(30, volume);
  // The first entry with bytes in Setup.z02 (the volumes in a row).
  size_t at = 0;
  for (; at < names_.size(); ++at) {
    const IndexEntry entry = EntryOf(at);
    const int64_t first = entry.Volume == "Setup.zyz" ? 0 : std::stoi(entry.Volume.substr(7));
    const int64_t start = first * volume + entry.Offset, end = start + entry.PackedSize - 1;
    if (start / volume <= 2 && end / volume >= 2) break;
  }
  ASSERT_LT(at, names_.size());
  ASSERT_NE(EntryOf(at).Volume, "Setup.z02");  // it begins before: Need Disk, not a missing first volume
  const Seen seen = Both([&] {
    ASSERT_TRUE(RenameFileTo(Path("source\\Setup.z02"), Path("disk")));
    ui_.OnEvent = [&](const std::string& event) {
      if (event == "box:Need Disk") RenameFileTo(Path("disk"), Path("source\\Setup.z02"));
    };
  });
  ASSERT_EQ(seen.outcome, RunOutcome::Completed);
  ASSERT_EQ(seen.boxes.size(), 1u);
  const size_t box = static_cast<size_t>(std::find(seen.events.begin(), seen.events.end(), "box:Need Disk") -
                                         seen.events.begin());
  // The last file begun before the question is the one that needs the disk.
  EXPECT_LT(DetailAt(seen.events, DestOf(at)), box);
  for (size_t i = DetailAt(seen.events, DestOf(at)) + 1; i < box; ++i) EXPECT_NE(seen.events[i].rfind("det:", 0), 0u);
  for (size_t i = 0; i < packed_.size(); ++i)
    EXPECT_EQ(seen.files.at(DestOf(i).substr(Path("dest\\").size())), packed_[i].second) << i;
}

// A confirmed cancel (the quit request) while later entries are read
// ahead: the run stops at the next file, nothing read ahead is written, and
// the rollback leaves the destination without a file.
TEST_P(PipelineTest, ACancelWritesNothingOfWhatWasReadAhead) {
  Files(40, 0);
  const Seen seen = Both([&] {
    ui_.OnEvent = [&](const std::string& event) {
      if (event == "det:Copying " + DestOf(12) + " ...") ui_.quitPending = true;
    };
  });
  EXPECT_EQ(seen.outcome, RunOutcome::Cancelled);
  EXPECT_TRUE(seen.files.empty());
  EXPECT_EQ(DetailAt(seen.events, DestOf(13)), seen.events.size());  // no file after it begun
}

// Damage in an entry later than the one being written: the files before it
// are written, the error comes when the run reaches it, and the rollback
// removes what was written. In a solid block a flipped byte spoils what is
// decoded from there on: the error comes at the first entry whose bytes it
// reaches, one of entry 20's block.
TEST_P(PipelineTest, DamageInALaterEntryIsReportedWhenTheRunReachesIt) {
  Files(30, 0);
  const IndexEntry entry = EntryOf(20);
  std::string volume = ReadWholeFile(Path("source\\Setup.zyz"));
  volume[static_cast<size_t>(entry.Offset + entry.PackedSize / 2)] ^= 0x5A;
  WriteWholeFile(Path("source\\Setup.zyz"), volume);
  const Seen seen = Both(nullptr);
  EXPECT_EQ(seen.error, "zlib: Compressed data is corrupted");
  const Events details = [&] {
    Events out;
    for (const std::string& e : seen.events)
      if (e.rfind("det:Copying", 0) == 0) out.push_back(e);
    return out;
  }();
  ASSERT_FALSE(details.empty());
  size_t failed = 20;
  if (entry.InBlock) {
    while (failed > 0 && EntryOf(failed - 1).Offset == entry.Offset) --failed;
    while (failed + 1 < names_.size() && EntryOf(failed + 1).Offset == entry.Offset &&
           details.back() != "det:Copying " + DestOf(failed) + " ...")
      ++failed;
  }
  EXPECT_EQ(details.back(), "det:Copying " + DestOf(failed) + " ...");
  EXPECT_EQ(details.size(), failed + 1);
  // The gauge grew for each of the files before it.
  size_t steps = 0;
  for (size_t i = DetailAt(seen.events, DestOf(0)); i < seen.events.size(); ++i)
    steps += seen.events[i].rfind("gauge:", 0) == 0;
  EXPECT_GE(steps, failed);
  EXPECT_TRUE(seen.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Packings, PipelineTest,
                         ::testing::Values(Packing{"Stored", 0, Compression::Zlib}, Packing{"Zlib", 9, Compression::Zlib},
                                           Packing{"Lzma", 9, Compression::Lzma},
                                           Packing{"SolidLzma", 9, Compression::Lzma, 40000},
                                           Packing{"SolidStored", 0, Compression::Lzma, 40000}),
                         [](const ::testing::TestParamInfo<Packing>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zpk::testing
