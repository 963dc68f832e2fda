// The package files as the record of a stamped setup program names them:
// read beside the program only after their SHA-256 matched, or read from
// inside the program that carries them; the record's text read strictly.
#include "package/package_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/sha256.h"
#include "package/archive.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "package_fixture.h"

namespace zpk {
namespace {

const std::string kHash(64, 'a');

TEST(PackageRecord, ReadsWhatTheBuilderWritesAndNothingElse) {
  const std::vector<PackageFileRecord> files = {{"Setup.idx", kHash}, {"Setup.zyz", Sha256Hex("x"), 1024, 77}};
  const std::vector<PackageFileRecord> read = ParsePackageRecord(FormatPackageRecord(files));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Name, "Setup.idx");
  EXPECT_EQ(read[0].Offset, -1);
  EXPECT_EQ(read[1].Sha256, Sha256Hex("x"));
  EXPECT_EQ(read[1].Offset, 1024);
  EXPECT_EQ(read[1].Size, 77);
  EXPECT_TRUE(ParsePackageRecord("zpk-package 1\r\n").empty());

  for (const std::string& bad : std::vector<std::string>{"", "zpk-package 2\n", "zpk-package 1\nSetup.idx\n",
                                 "zpk-package 1\nSetup.idx " + kHash.substr(1) + "\n",
                                 "zpk-package 1\nSetup.idx " + std::string(64, 'G') + "\n",
                                 "zpk-package 1\nSetup.zyz " + kHash + " 10\n",
                                 "zpk-package 1\nSetup.zyz " + kHash + " -1 5\n",
                                 "zpk-package 1\nSetup.zyz " + kHash + " 1 x\n",
                                 "zpk-package 1\nSetup.zyz " + kHash + " 1 2 3\n"})
    EXPECT_THROW(ParsePackageRecord(bad), EPackageAltered) << bad;
}

TEST(PackageRecord, TheUninstallerIsTheCarriedOneElseTheProgramWithoutItsPackage) {
  const struct {
    std::vector<PackageFileRecord> files;
    int64_t offset, size;
  } cases[] = {
      {{}, 0, -1},
      {{{"Setup.zyz", kHash}}, 0, -1},  // beside the program: the whole program
      {{{"Setup.idx", kHash, 900, 10}, {"Setup.zyz", kHash, 910, 50}}, 0, 900},
      {{{"Setup.idx", kHash, 900, 10}, {"uninstaller", kHash, 960, 700}}, 960, 700},
  };
  for (const auto& c : cases) {
    const ProgramBytes bytes = UninstallerBytes(c.files);
    EXPECT_EQ(bytes.Offset, c.offset);
    EXPECT_EQ(bytes.Size, c.size);
  }
}

class PackageSourceTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    pkg_ = Path("pkg\\");
    ASSERT_TRUE(ForceFolders(pkg_));
    WritePackage(pkg_, {{"Setup.idx", "setup.zpk", "[General]\r\nAppname=A\r\n"},
                        {"Data.idx", "%appfolder%\\a.bin", RandomBytes(5000, 1)},
                        {"Data.idx", "%appfolder%\\b.txt", TextBytes(9000, 2)}},
                 3000);
  }
  void TearDown() override {
    UsePackageRecord("", "", {});
    ReleaseVolumes();
    PackageTest::TearDown();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names = {"Setup.idx", "Data.idx"};
    for (std::string v = pkg_ + "Setup.zyz"; FileExists(v); v = NextVolumePath(v)) names.push_back(ExtractFileName(v));
    return names;
  }
  std::vector<PackageFileRecord> Beside() const {
    std::vector<PackageFileRecord> files;
    for (const std::string& name : Names()) files.push_back({name, Sha256Hex(ReadWholeFile(pkg_ + name))});
    return files;
  }
  Extraction Extract(const std::string& folder, const std::string& name) {
    ReleaseVolumes();
    DeleteFileAt(root_ + "out.bin");
    return ExtractPackedFile(folder + "Data.idx", folder, name, root_ + "_zpktmp.~", root_ + "out.bin", false);
  }

  std::string pkg_;
};

TEST_F(PackageSourceTest, RecordedFilesBesideTheProgramAreReadOnlyWhenTheyMatch) {
  ASSERT_GE(Names().size(), 4u);  // several volumes
  UsePackageRecord(pkg_, root_ + "setup.exe", Beside());
  EXPECT_NO_THROW(CheckPresentPackageFiles());
  EXPECT_EQ(Extract(pkg_, "%appfolder%\\b.txt").Result, kExtracted);
  EXPECT_EQ(ReadWholeFile(root_ + "out.bin"), TextBytes(9000, 2));

  // A file the record does not name is read as it is; a recorded one that
  // is not there is not there.
  EXPECT_EQ(PackageFileSize(root_ + "other.txt"), -1);
  WriteWholeFile(pkg_ + "notes.txt", "n");
  EXPECT_EQ(PackageFileSize(pkg_ + "notes.txt"), 1);

  // Changed once the holds were let go (as at a disk prompt): refused by
  // name, by the check at the start and by the extraction alike.
  ReleaseVolumes();
  std::string bytes = ReadWholeFile(pkg_ + "Setup.z01");
  bytes[10] ^= 1;
  WriteWholeFile(pkg_ + "Setup.z01", bytes);
  try {
    CheckPresentPackageFiles();
    ADD_FAILURE() << "a changed volume was taken";
  } catch (const EPackageAltered& e) {
    EXPECT_NE(e.Message().find("Setup.z01"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(Extract(pkg_, "%appfolder%\\b.txt"), EPackageAltered);
}

TEST_F(PackageSourceTest, AProgramThatCarriesThePackageIsReadThereAndNothingBesideIt) {
  // One volume holds everything when the package is carried.
  ReleaseVolumes();
  WritePackage(pkg_, {{"Setup.idx", "setup.zpk", "[General]\r\nAppname=A\r\n"},
                      {"Data.idx", "%appfolder%\\a.bin", RandomBytes(5000, 1)},
                      {"Data.idx", "%appfolder%\\b.txt", TextBytes(9000, 2)}});
  // The program: some bytes of its own, then the package files.
  const std::string program = root_ + "setup-one.exe";
  std::string bytes = RandomBytes(1234, 9);
  std::vector<PackageFileRecord> files;
  for (const char* name : {"Setup.idx", "Data.idx", "Setup.zyz"}) {
    const std::string file = ReadWholeFile(pkg_ + name);
    files.push_back({name, Sha256Hex(file), static_cast<int64_t>(bytes.size()), static_cast<int64_t>(file.size())});
    bytes += file;
  }
  WriteWholeFile(program, bytes);
  // Beside the program only decoys: a folder package of other content.
  const std::string beside = root_ + "beside\\";
  ASSERT_TRUE(ForceFolders(beside));
  WritePackage(beside, {{"Data.idx", "%appfolder%\\b.txt", "decoy"}});

  UsePackageRecord(beside, program, files);
  EXPECT_NO_THROW(CheckPresentPackageFiles());
  EXPECT_EQ(PackageFileSize(beside + "Setup.zyz"), files[2].Size);
  EXPECT_EQ(ReadPackageFile(beside + "Data.idx"), ReadWholeFile(pkg_ + "Data.idx"));
  const PackageBytes at = LocatePackageBytes(beside + "Setup.zyz", 5);
  EXPECT_EQ(at.Path, program);
  EXPECT_EQ(at.Offset, files[2].Offset + 5);
  EXPECT_EQ(Extract(beside, "%appfolder%\\a.bin").Result, kExtracted);
  EXPECT_EQ(ReadWholeFile(root_ + "out.bin"), RandomBytes(5000, 1));

  // One byte of the carried package changed: the program is refused whole.
  bytes[bytes.size() - 3] ^= 1;
  WriteWholeFile(program, bytes);
  UsePackageRecord(beside, program, files);
  EXPECT_THROW(CheckPresentPackageFiles(), EPackageAltered);
  // Cut short: the same.
  bytes.resize(bytes.size() - 10);
  WriteWholeFile(program, bytes);
  UsePackageRecord(beside, program, files);
  EXPECT_THROW(CheckPresentPackageFiles(), EPackageAltered);
}

}  // namespace
}  // namespace zpk
