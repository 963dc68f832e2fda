#include "common/files.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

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

TEST_F(FilesTest, CreateNewNeverReplacesAFile) {
  WriteWholeFile(root_ + "f.txt", "mine");
  File file;
  EXPECT_FALSE(file.Open(root_ + "f.txt", File::Mode::CreateNew));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadWholeFile(root_ + "f.txt"), "mine");
  ASSERT_TRUE(ForceFolders(root_ + "a"));
  EXPECT_FALSE(file.Open(root_ + "a", File::Mode::CreateNew));  // a folder of that name
  EXPECT_FALSE(file.Open(root_ + "nofolder\\f.txt", File::Mode::CreateNew));
  ASSERT_TRUE(file.Open(root_ + "new.txt", File::Mode::CreateNew));
  file.Write("abc");
  file.Close();
  EXPECT_EQ(ReadWholeFile(root_ + "new.txt"), "abc");
}

TEST_F(FilesTest, UniqueFilesAreNewShortNamesInTheFolder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    File file;
    std::string path;
    ASSERT_TRUE(CreateUniqueFile(root_, "~zpk", file, path));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(path.size(), root_.size() + 12);  // "~zpkXXXX.tmp"
    EXPECT_TRUE(path.starts_with(root_ + "~zpk")) << path;
    EXPECT_TRUE(path.ends_with(".tmp")) << path;
    EXPECT_EQ(path.find_first_not_of("0123456789ABCDEF", root_.size() + 4), root_.size() + 8) << path;
    file.Write(std::to_string(i));
    paths.push_back(path);
  }
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadWholeFile(paths[i]), std::to_string(i));

  File file;
  std::string path = "unchanged";
  EXPECT_FALSE(CreateUniqueFile(root_ + "nofolder\\", "~zpk", file, path));
  EXPECT_EQ(path, "unchanged");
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
