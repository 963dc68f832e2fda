// Damaged packages in bulk: random byte flips, truncated volumes and mangled
// index lines. Whatever the damage, an extraction answers a result or one of
// the engine's exceptions, never writes a wrong file, and leaves no
// destination behind when it fails (the sanitizers watch the memory side);
// for zlib and for LZMA alike.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "common/errors.h"
#include "package/archive.h"
#include "package/writer.h"
#include "package_fixture.h"

namespace zpk {
namespace {

class DamagedPackage : public PackageTest, public ::testing::WithParamInterface<Compression> {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    ForceFolders(Path("good"));
    files_ = {
        {"Data.idx", "%appfolder%\\text.txt", TextBytes(60000, 1)},
        {"Data.idx", "%appfolder%\\noise.bin", RandomBytes(9000, 2)},
        {"Data.idx", "%appfolder%\\empty.txt", ""},
        {"Data.idx", "%appfolder%\\small.txt", "tiny"},
    };
    // Small volumes, so entries run across several of them.
    WritePackage(Path("good\\"), files_, 7000, 9, GetParam());
    for (const char* name : {"Data.idx", "Setup.idx"}) good_[name] = ReadWholeFile(Path("good\\") + name);
    for (int n = 0;; ++n) {
      const std::string name = n == 0 ? "Setup.zyz" : "Setup.z" + PadString(std::to_string(n), 2, "0");
      if (!FileExists(Path("good\\") + name)) break;
      volumes_.push_back(name);
      good_[name] = ReadWholeFile(Path("good\\") + name);
    }
    ASSERT_GE(volumes_.size(), 3u);
  }

  // Lays the good package into "case\" again.
  void Restore() {
    ForceFolders(Path("case"));
    for (const auto& [name, data] : good_) WriteWholeFile(Path("case\\") + name, data);
  }

  // Extracts every entry and checks the outcome of each.
  void ExtractAll(const std::string& what) {
    for (const PackageFile& file : files_) {
      const std::string dest = Path("case\\out.bin");
      DeleteFileAt(dest);
      int result = -1;
      try {
        result =
            ExtractPackedFile(Path("case\\Data.idx"), Path("case"), file.Name, Path("case\\packed.tmp"), dest, false).Result;
      } catch (const Exception&) {
        EXPECT_FALSE(FileExists(dest)) << what << ": " << file.Name;
        ++refused_;
        continue;
      }
      if (result == kExtracted) {
        // Only the entry's own bytes may come out.
        EXPECT_EQ(ReadWholeFile(dest), file.Data) << what << ": " << file.Name;
      } else {
        EXPECT_TRUE(result == kEntryMissing || result == kIndexMissing || result == kVolumeMissing ||
                    result == kNextVolumeMissing)
            << what << ": result " << result;
        EXPECT_FALSE(FileExists(dest)) << what << ": " << file.Name;
        ++refused_;
      }
    }
  }

  int refused_ = 0;  // extractions that the damage stopped

  std::vector<PackageFile> files_;
  std::vector<std::string> volumes_;
  std::map<std::string, std::string> good_;
};

TEST_P(DamagedPackage, FlippedBytesInTheVolumes) {
  std::mt19937 random(12345);
  for (int round = 0; round < 150; ++round) {
    Restore();
    const std::string& volume = volumes_[random() % volumes_.size()];
    std::string data = good_[volume];
    if (data.empty()) continue;
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i) data[random() % data.size()] ^= static_cast<char>(1 + random() % 255);
    WriteWholeFile(Path("case\\") + volume, data);
    ExtractAll("round " + std::to_string(round) + " " + volume);
  }
  EXPECT_GT(refused_, 100);  // the damage did reach the checks
}

TEST_P(DamagedPackage, TruncatedAndMissingVolumes) {
  for (size_t v = 0; v < volumes_.size(); ++v) {
    for (const size_t keep :
         {size_t{0}, size_t{1}, size_t{15}, size_t{16}, good_[volumes_[v]].size() / 2, good_[volumes_[v]].size() - 1}) {
      Restore();
      WriteWholeFile(Path("case\\") + volumes_[v], good_[volumes_[v]].substr(0, keep));
      ExtractAll(volumes_[v] + " cut to " + std::to_string(keep));
    }
    Restore();
    DeleteFileAt(Path("case\\") + volumes_[v]);
    ExtractAll(volumes_[v] + " missing");
  }
}

TEST_P(DamagedPackage, MangledIndexLines) {
  std::mt19937 random(777);
  const std::string alphabet =
      "*0123456789$-+ \r\n\x1a"
      "abzAZ\\%";
  for (int round = 0; round < 200; ++round) {
    Restore();
    std::string index = good_["Data.idx"];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      const size_t at = random() % (index.size() + 1);
      switch (random() % 3) {
        case 0:  // overwrite
          if (at < index.size()) index[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:  // insert
          index.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        default:  // cut
          index.erase(at, random() % 8);
          break;
      }
    }
    WriteWholeFile(Path("case\\Data.idx"), index);
    ExtractAll("index round " + std::to_string(round));
  }
  EXPECT_GT(refused_, 100);
}

INSTANTIATE_TEST_SUITE_P(Methods, DamagedPackage, ::testing::Values(Compression::Zlib, Compression::Lzma),
                         [](const ::testing::TestParamInfo<Compression>& info) {
                           return info.param == Compression::Lzma ? "Lzma" : "Zlib";
                         });

}  // namespace
}  // namespace zpk
