#include "common/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "common/wide.h"
#else
#include <unistd.h>
#endif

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

#ifndef _WIN32
// Removals never follow a link: a path below one is refused, a link goes as
// a link, and a tree removal leaves what a link inside it leads to. (The
// Windows side, with Wine's links standing in for junctions, is tested by
// the whole-program tests.)
TEST_F(FilesTest, NothingIsRemovedThroughALink) {
  ASSERT_TRUE(ForceFolders(root_ + "real\\"));
  ASSERT_TRUE(ForceFolders(root_ + "tree\\sub\\"));
  WriteWholeFile(root_ + "real\\victim.txt", "keep");
  ASSERT_EQ(symlink(NativePath(root_ + "real").c_str(), NativePath(root_ + "link").c_str()), 0);
  ASSERT_EQ(symlink(NativePath(root_ + "real").c_str(), NativePath(root_ + "tree\\sub\\inner").c_str()), 0);
  EXPECT_TRUE(ReachedWithoutLinks(root_ + "real"));
  EXPECT_FALSE(ReachedWithoutLinks(root_ + "link"));
  EXPECT_FALSE(ReachedWithoutLinks(root_ + "link\\victim.txt"));
  HeldFolders held;
  EXPECT_TRUE(held.Hold(root_ + "real"));
  EXPECT_FALSE(held.Hold(root_ + "link"));

  EXPECT_EQ(RemoveUnlinked(root_ + "link\\victim.txt", false), Removal::Refused);
  EXPECT_EQ(RemoveUnlinked(root_ + "real\\gone.txt", false), Removal::Missing);
  EXPECT_EQ(RemoveUnlinked(root_ + "real", false), Removal::Failed);  // a folder where a file is meant
  EXPECT_TRUE(RemoveTree(root_ + "tree"));
  EXPECT_EQ(ReadWholeFile(root_ + "real\\victim.txt"), "keep");
  EXPECT_EQ(RemoveUnlinked(root_ + "link", true), Removal::Removed);  // the link itself
  EXPECT_EQ(ReadWholeFile(root_ + "real\\victim.txt"), "keep");
  EXPECT_EQ(RemoveUnlinked(root_ + "real\\victim.txt", false), Removal::Removed);
  EXPECT_FALSE(FileExists(root_ + "real\\victim.txt"));
}
#endif

#ifdef _WIN32
// A held folder cannot be renamed, removed or swapped by anybody until it
// is let go; what the run writes inside it still goes.
TEST_F(FilesTest, AHeldFolderStaysWhereItIs) {
  ASSERT_TRUE(ForceFolders(root_ + "held\\"));
  HeldFolders held;
  ASSERT_TRUE(held.Hold(root_ + "held"));
  WriteWholeFile(root_ + "held\\inside.txt", "written");
  EXPECT_TRUE(RenameFileTo(root_ + "held\\inside.txt", root_ + "held\\renamed.txt"));
  EXPECT_FALSE(MoveFileW(LongPath(root_ + "held").c_str(), LongPath(root_ + "moved").c_str()));
  EXPECT_FALSE(RemoveTree(root_ + "held"));  // emptied perhaps, but not gone
  held.Release();
  EXPECT_TRUE(MoveFileW(LongPath(root_ + "held").c_str(), LongPath(root_ + "moved").c_str()));
}
#endif

// What others may have written is read only up to a bound.
TEST_F(FilesTest, ABoundedReadRefusesALargerFile) {
  WriteWholeFile(root_ + "big.bin", std::string(3 << 20, 'x'));
  EXPECT_EQ(ReadWholeFile(root_ + "big.bin", 3 << 20).size(), size_t{3} << 20);
  try {
    ReadWholeFile(root_ + "big.bin", 2 << 20);
    ADD_FAILURE() << "read whole";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("big.bin is larger than 2 MB"), std::string::npos) << e.what();
  }
}

// Each cause in the user's words; a question about a folder (as ForceFolders
// asks after failing) keeps the cause of the failure before it.
TEST(Files, FailureCausesInTheUsersWords) {
#ifdef _WIN32
  const auto fail = [](DWORD error, int errnoValue) {
    errno = errnoValue;
    SetLastError(error);
  };
  fail(ERROR_WRITE_PROTECT, 0);
  EXPECT_EQ(LastFileErrorCause(), "the disk is write-protected");
  fail(ERROR_DISK_FULL, 0);
  EXPECT_EQ(LastFileErrorCause(), "the disk is full");
  fail(ERROR_SUCCESS, ENOSPC);  // a stream's write: the runtime keeps the cause
  EXPECT_EQ(LastFileErrorCause(), "the disk is full");
  fail(ERROR_WRITE_PROTECT, 0);
#else
  errno = ENOSPC;
  EXPECT_EQ(LastFileErrorCause(), "the disk is full");
  errno = EROFS;
#endif
  EXPECT_FALSE(DirExists(GetTempDir() + "no such folder"));
  EXPECT_EQ(LastFileErrorCause(), "the disk is write-protected");
}

TEST(Files, TempDirEndsInASeparatorAndExists) {
  const std::string temp = GetTempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(temp.back() == '\\' || temp.back() == '/');
  EXPECT_TRUE(DirExists(temp));
}

}  // namespace
}  // namespace zpk
