// Upgrades through the real setup.exe under Wine: one library with version
// resources, built as 1.0.0.0 and 2.0.0.0 at build time, installed over
// each other under the unattended default rule (2 replaces 1, 1 never
// replaces 2); and the library held open by another process, which the run
// never waits for: the new file is scheduled to replace it at the restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "driver.h"
#include "pending_renames.h"
#include "package/writer.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;
const char* const kEntryKey = "software\\microsoft\\windows\\currentversion\\uninstall\\zpk upgrade test";
class UpgradeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    ForceFolders(temp_);
    for (const char* major : {"1", "2"}) {
      const std::string folder = folder_ + "v" + major + "\\";
      ForceFolders(folder);
      const std::string library = ReadWholeFile(HostPathToWindows(major[0] == '1' ? ZPK_DLL_1 : ZPK_DLL_2));
      WritePackage(folder, {{"Setup.idx", "setup.zpk",
                             "[General]\r\nAppname=zpk upgrade test\r\n[Files]\r\nDefaultFolder=" + dest_ +
                                 "\r\nComponents=1\r\nC1=Main\r\n[Main]\r\nSize=1\r\n"
                                 "\"%appfolder%\\versioned.dll\"=\r\n\"%appfolder%\\notes.txt\"=\r\n"},
                            {"Data.idx", "%appfolder%\\versioned.dll", library},
                            {"Data.idx", "%appfolder%\\notes.txt", std::string("notes of version ") + major}});
      ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_SETUP_EXE), folder + "setup.exe"));
    }
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey);
    DeleteFileAt(GetWindowsDir() + "\\unplenvast.exe");
  }

  // Installs version `major` silently with these switches besides; its exit
  // code (-1: it did not end in time).
  long Install(const char* major, const std::string& switches = "") {
    DeleteFileAt(log_);
    const std::string folder = folder_ + "v" + major + "\\";
    Process process;
    if (!process.Start(folder + "setup.exe", "/VERYSILENT /NORESTART " + switches + " \"/LOG=" + log_ + "\"", folder,
                       temp_))
      return -2;
    const long code = process.WaitExit(kWait);
    process.Kill();
    return code;
  }
  // The log's lines without their times.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(FileExists(log_) ? ReadWholeFile(log_) : std::string()))
      lines.push_back(line.size() > 24 ? line.substr(24) : line);
    return lines;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : Log())
      if (l == line) return true;
    return false;
  }
  // The rest of the first log line that begins with `start`, or "(none)".
  std::string LoggedAfter(const std::string& start) const {
    for (const std::string& l : Log())
      if (l.rfind(start, 0) == 0) return l.substr(start.size());
    return "(none)";
  }
  std::string Version(const char* major) const {
    return ReadWholeFile(HostPathToWindows(major[0] == '1' ? ZPK_DLL_1 : ZPK_DLL_2));
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "App";
  std::string library_ = dest_ + "\\versioned.dll";
  std::string notes_ = dest_ + "\\notes.txt";
  std::string log_ = folder_ + "setup.log";
};

// Under the unattended default, 2 replaces 1 and 1 never replaces 2; a
// file without a version resource is replaced by every run. The log names
// the rule and both versions.
TEST_F(UpgradeE2E, TheNewerLibraryReplacesTheOlderOneAndNeverTheReverse) {
  ASSERT_NE(Version("1"), Version("2"));
  ASSERT_EQ(Install("1"), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(library_), Version("1"));

  ASSERT_EQ(Install("2"), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(library_), Version("2"));
  EXPECT_EQ(ReadWholeFile(notes_), "notes of version 2");
  EXPECT_TRUE(Logged("File " + library_ +
                     ": overwrite rule older; installed version 1.0.0.0, new version 2.0.0.0: newer, replaced"));
  EXPECT_TRUE(Logged("File " + notes_ +
                     ": overwrite rule older; installed version none, new version none: the installed file has no "
                     "version, replaced"));

  ASSERT_EQ(Install("1"), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(library_), Version("2"));
  EXPECT_EQ(ReadWholeFile(notes_), "notes of version 1");
  EXPECT_TRUE(Logged("File " + library_ +
                     ": overwrite rule older; installed version 2.0.0.0, new version 1.0.0.0: not newer, the "
                     "installed file stays"));
  EXPECT_TRUE(Logged("File " + library_ + ": kept, the existing file stays (" +
                     std::to_string(Version("1").size()) + " bytes)"));

  // The other rules stay as they were.
  ASSERT_EQ(Install("1", "/OVERWRITE=always"), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(library_), Version("1"));
  ASSERT_EQ(Install("2", "/OVERWRITE=never"), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(library_), Version("1"));
  for (const FolderEntry& entry : ListFolder(dest_)) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
}

// The library held open by another process (this one, without sharing its
// deletion, as a running program holds its files): the run does not wait,
// the new library waits beside the old one and is scheduled to replace it
// at the restart (the platform's list of pending renames), and with
// /NORESTART the setup ends with exit code 8.
TEST_F(UpgradeE2E, ALibraryInUseIsReplacedAtTheRestartAndNeverAHang) {
  ASSERT_EQ(Install("1"), kExitInstalled);
  const PendingRenames before = PendingRenames::Read();
  const HANDLE held = CreateFileW(LongPath(library_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const long code = Install("2");
  const PendingRenames after = PendingRenames::Read();
  before.Restore();
  CloseHandle(held);

  EXPECT_EQ(code, kExitRestartSuppressed);
  EXPECT_EQ(ReadWholeFile(library_), Version("1"));
  EXPECT_EQ(ReadWholeFile(notes_), "notes of version 2");  // the rest is installed
  // The holders as far as the platform can tell (Wine cannot: the file alone is named).
  EXPECT_NE(LoggedAfter("File " + library_ + ": not replaced, another program uses it"), "(none)");
  const std::string question = LoggedAfter("Message: File in Use: Setup cannot replace the file " + library_ +
                                           " because another program uses it");
  const std::string answer = "; not shown, taken Continue";
  ASSERT_GE(question.size(), answer.size()) << question;
  EXPECT_EQ(question.substr(question.size() - answer.size()), answer);
  const std::string waiting = LoggedAfter("File " + library_ + ": replaced at the next restart by ");
  ASSERT_EQ(waiting.rfind(dest_ + "\\~zpkrestart_", 0), 0u) << waiting;
  EXPECT_EQ(ReadWholeFile(waiting), Version("2"));
  EXPECT_TRUE(Logged("A restart is needed; not done (/NORESTART)"));
  EXPECT_TRUE(Logged("Exit code 8"));

  // The rename waits in the platform's list: the waiting file, then the library.
  EXPECT_TRUE(after.Renames(waiting, library_)) << after.Names().size() << " names";
  // Put back as it was: nothing renamed at the next start of this prefix.
  const PendingRenames restored = PendingRenames::Read();
  EXPECT_EQ(restored.present, before.present);
  EXPECT_EQ(restored.bytes, before.bytes);
}

// Windowed, the question names the file and offers Try Again, Cancel and
// Continue; Try Again while the program still holds it asks again, and
// once the program has let go, Try Again replaces the file at once.
TEST_F(UpgradeE2E, TheWindowedQuestionTriesAgainOnceTheProgramHasLetGo) {
  ASSERT_EQ(Install("1"), kExitInstalled);
  HANDLE held = CreateFileW(LongPath(library_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DeleteFileAt(log_);
  Process process;
  ASSERT_TRUE(process.Start(folder_ + "v2\\setup.exe", "/SILENT /NORESTART \"/LOG=" + log_ + "\"", folder_ + "v2\\",
                            temp_));
  HWND exists = WaitForWindow(process.Id(), nullptr, "File Exists", kWait);
  ASSERT_NE(exists, nullptr);
  ASSERT_TRUE(PressButton(exists, "O&verwrite All"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    HWND box = WaitForMessageBox(process.Id(), kWait);
    ASSERT_NE(box, nullptr) << attempt;
    EXPECT_EQ(TextOf(box), "File in Use");
    EXPECT_NE(MessageBoxText(box).find(library_), std::string::npos) << MessageBoxText(box);
    for (int id : {IDCANCEL, IDTRYAGAIN, IDCONTINUE}) EXPECT_NE(GetDlgItem(box, id), nullptr) << id;
    if (attempt == 1) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
    ASSERT_TRUE(PressButtonId(box, IDTRYAGAIN));
    ASSERT_TRUE(Eventually([box] { return !IsWindow(box); }, kWait));
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  EXPECT_EQ(process.WaitExit(kWait), kExitInstalled);
  process.Kill();
  EXPECT_EQ(ReadWholeFile(library_), Version("2"));
  EXPECT_TRUE(Logged("Message: File in Use: Setup cannot replace the file " + library_ +
                     " because another program uses it.  Close the program and press Try Again, press Continue to "
                     "replace the file when the computer restarts, or Cancel to skip this file and keep the one "
                     "there.; answered Try Again"));
  EXPECT_FALSE(FileExists(dest_ + "\\~zpkrestart_versioned.dll.tmp"));
}

}  // namespace
}  // namespace zpk::e2e
