#include "common/files.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

// A fresh folder under the temporary directory, in Windows path form on
// Windows and in native form elsewhere; removed again by the test's end.
class FilesTest : public testing::TempFolderTest {
 protected:
  void SetUp() override { root_ = Path(); }
  std::string root_;
};

TEST_F(FilesTest, ExistenceTellsFilesAndFoldersApart) {
  EXPECT_TRUE(DirExists(root_));
  EXPECT_TRUE(DirExists(RemoveBackslash(root_)));
  EXPECT_FALSE(FileExists(root_));
  EXPECT_FALSE(FileExists(RemoveBackslash(root_)));
  WriteWholeFile(root_ + "f.txt", "abc");
  EXPECT_TRUE(FileExists(root_ + "f.txt"));
  EXPECT_FALSE(DirExists(root_ + "f.txt"));
  EXPECT_EQ(FileSizeOf(root_ + "f.txt"), 3);
  EXPECT_EQ(FileSizeOf(root_ + "missing"), -1);
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, ForceFoldersCreatesTheWholeChain) {
  const std::string deep = root_ + "a\\b\\c\\";
  EXPECT_FALSE(DirExists(deep));
  EXPECT_TRUE(ForceFolders(deep));
  EXPECT_TRUE(DirExists(deep));
  EXPECT_TRUE(ForceFolders(deep));  // already there
}

TEST_F(FilesTest, WholeFilesCopyRenameDelete) {
  const std::string data("line\r\n\0bin\x1a", 11);
  WriteWholeFile(root_ + "f.txt", data);
  EXPECT_EQ(ReadWholeFile(root_ + "f.txt"), data);
  EXPECT_TRUE(CopyFileTo(root_ + "f.txt", root_ + "copy.txt"));
  EXPECT_EQ(ReadWholeFile(root_ + "copy.txt"), data);
  WriteWholeFile(root_ + "moved.txt", "old");
  EXPECT_TRUE(RenameFileTo(root_ + "copy.txt", root_ + "moved.txt"));  // replaces
  EXPECT_EQ(ReadWholeFile(root_ + "moved.txt"), data);
  EXPECT_FALSE(FileExists(root_ + "copy.txt"));
  EXPECT_TRUE(DeleteFileAt(root_ + "moved.txt"));
  EXPECT_FALSE(DeleteFileAt(root_ + "moved.txt"));
}

TEST_F(FilesTest, ErrorsNameTheFile) {
  const std::string missing = root_ + "missing.txt";
  try {
    ReadWholeFile(missing);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  const std::string bad = root_ + "nofolder\\f.txt";
  try {
    WriteWholeFile(bad, "x");
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + bad);
  }
}

TEST_F(FilesTest, ReadExactPastTheEndRaisesTheRuntimeError) {
  WriteWholeFile(root_ + "f.txt", "ab");
  File file(root_ + "f.txt", File::Mode::Read);
  char buffer[3];
  try {
    file.ReadExact(buffer, 3);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Read beyond end of file");
    EXPECT_EQ(e.Code(), 100);
  }
}

TEST_F(FilesTest, RemoveTreeTakesTheWholeFolderAndNothingBeside) {
  ASSERT_TRUE(ForceFolders(root_ + "tree\\a\\b\\"));
  ASSERT_TRUE(ForceFolders(root_ + "tree\\empty\\"));
  WriteWholeFile(root_ + "tree\\f.txt", "1");
  WriteWholeFile(root_ + "tree\\a\\b\\g.txt", "2");
  WriteWholeFile(root_ + "tree.txt", "beside");
  EXPECT_TRUE(RemoveTree(root_ + "tree\\"));
  EXPECT_FALSE(DirExists(root_ + "tree"));
  EXPECT_EQ(ReadWholeFile(root_ + "tree.txt"), "beside");
  EXPECT_TRUE(RemoveTree(root_ + "tree"));  // nothing there: already gone
}

TEST(Files, TempDirEndsInASeparatorAndExists) {
  const std::string temp = GetTempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(temp.back() == '\\' || temp.back() == '/');
  EXPECT_TRUE(DirExists(temp));
}

}  // namespace
}  // namespace zpk
