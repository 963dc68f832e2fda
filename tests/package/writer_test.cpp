/*
 * Covers how index files and volumes are written. Index lines are sorted and names equal except
 * for case are refused. Entries are spread over volumes of a fixed size, with each entry's volume
 * and offset recorded. Two builds from the same input are byte-identical. A large file added from
 * disk passes through a work file that is removed afterwards, and it packs the same as the same
 * bytes given from memory.
 */
#include "package/writer.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "package/volumes.h"
#include "package_fixture.h"

namespace zpk {
namespace {

class Writer : public PackageTest {};

TEST_F(Writer, OrdersLinesSoNoEntryShadowsAnother) {
  WriteIndexFile(Path("i.idx"), {{"setup.zpk2", {"Setup.zyz", 0, 16, 0}},
                                 {"b", {"Setup.zyz", 16, 16, 0}},
                                 {"SETUP.ZPK", {"Setup.zyz", 32, 16, 0}}});
  // Each line is name*volume*offset*packed size*0 with CRLF. The order is case-insensitive, with a
  // prefix before its longer name: b, SETUP.ZPK, setup.zpk2.
  EXPECT_EQ(ReadWholeFile(Path("i.idx")),
            "b*Setup.zyz*16*16*0\r\nSETUP.ZPK*Setup.zyz*32*16*0\r\nsetup.zpk2*Setup.zyz*0*16*0\r\n");
  // a.txt and A.TXT differ only in case, which makes WriteIndexFile throw.
  EXPECT_THROW(WriteIndexFile(Path("j.idx"), {{"a.txt", {}}, {"A.TXT", {}}}), Exception);
}

TEST_F(Writer, SpreadsEntriesOverVolumesOfTheGivenSize) {
  VolumeWriter writer(root_, 1000);
  const IndexEntry a = writer.AddBytes(RandomBytes(2500, 1), 9);  // incompressible: stored
  const IndexEntry b = writer.AddBytes(std::string(5000, 'z'), 9);
  writer.Finish();
  EXPECT_EQ(a.Volume, "Setup.zyz");
  EXPECT_EQ(a.Offset, 0);
  // A stored entry is a 16-byte header plus its bytes. Its 2516 bytes fill Setup.zyz (1000) and
  // Setup.z01 (1000), leaving 516 in Setup.z02.
  EXPECT_EQ(a.PackedSize, 16 + 2500);
  EXPECT_EQ(b.Volume, "Setup.z02");
  EXPECT_EQ(b.Offset, 516);
  EXPECT_LT(b.PackedSize, 200);
  EXPECT_EQ(writer.Volumes(), (std::vector<std::string>{"Setup.zyz", "Setup.z01", "Setup.z02"}));
  EXPECT_EQ(FileSizeOf(Path("Setup.zyz")), 1000);
  EXPECT_EQ(FileSizeOf(Path("Setup.z01")), 1000);
  // The last volume is not padded; it ends after b.
  EXPECT_EQ(FileSizeOf(Path("Setup.z02")), 516 + b.PackedSize);
}

TEST_F(Writer, SameInputGivesTheSameBytes) {
  const std::vector<PackageFile> files = {{"Setup.idx", "setup.zpk", "[General]\r\n"},
                                          {"Data.idx", "%appfolder%\\a", TextBytes(50000, 3)}};
  ForceFolders(Path("one"));
  ForceFolders(Path("two"));
  WritePackage(Path("one"), files, 4000);
  WritePackage(Path("two"), files, 4000);
  for (const char* name : {"Setup.idx", "Data.idx", "Setup.zyz", "Setup.z01"})
    EXPECT_EQ(ReadWholeFile(Path(std::string("one\\") + name)), ReadWholeFile(Path(std::string("two\\") + name)))
        << name;
}

TEST_F(Writer, AddFileStreamsLargeFilesThroughAWorkFile) {
  // Larger than the in-memory spool: the payload goes through a work file.
  std::string data = TextBytes(34 * 1024 * 1024, 4);
  WriteWholeFile(Path("big.txt"), data);
  // With a volume size of 0, everything stays in Setup.zyz, which is the file compared at the end.
  VolumeWriter writer(root_, 0);
  const IndexEntry from_file = writer.AddFile(Path("big.txt"), 1);
  writer.Finish();
  // Finish removes the work file once its contents are in the volume.
  EXPECT_FALSE(FileExists(Path("~zpkbuild.spool")));
  VolumeWriter again(Path("x"), 0);
  ForceFolders(Path("x"));
  const IndexEntry from_bytes = again.AddBytes(data, 1);
  again.Finish();
  EXPECT_EQ(from_file.PackedSize, from_bytes.PackedSize);
  EXPECT_EQ(ReadWholeFile(Path("Setup.zyz")), ReadWholeFile(Path("x\\Setup.zyz")));
  // AddFile still reports a missing source after Finish.
  EXPECT_THROW(writer.AddFile(Path("missing"), 9), EFOpenError);
}

}  // namespace
}  // namespace zpk
