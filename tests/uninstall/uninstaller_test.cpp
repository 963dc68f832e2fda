// The uninstaller in-process under Wine against the real system: files,
// folders and the uninstall key removed, the question and the end report as
// shown, a held file, a kept file in the Windows folder, a second run, and a
// second uninstaller of the same log.
#include "uninstall/uninstaller.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "engine/install_run.h"
#include "tests/support/temp_folder.h"
#include "ui/message_box.h"
#include "platform/windows_uninstall_system.h"

namespace zpk {
namespace {

// True for a file or a folder alike, because GetFileAttributesA succeeds on both; the tests use it
// where a folder's removal matters and FileExists where only a file is meant.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Opens the entry under HKEY_LOCAL_MACHINE with read rights only, to see whether it is still
// there, and closes the handle at once so that it never holds the key open while the uninstaller
// deletes it.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class UninstallerTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    // The process id goes into the application name, and so into the key under kUninstallKey,
    // which keeps this run's entry apart from the entry of any other process running the same
    // test.
    appName_ = "zpk uninstall test " + std::to_string(GetCurrentProcessId());
    key_ = std::string(kUninstallKey) + appName_;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    dest_ = Path("App");
    // The destination gets three files that the log names and copy1.txt, which it does not, so
    // each test can tell what was removed by the log from what was only nearby.
    ForceFolders(dest_ + "\\data\\deep");
    for (const char* name : {"a.exe", "data\\b.dat", "data\\deep\\c.dat", "copy1.txt"})
      WriteWholeFile(dest_ + "\\" + name, name);
    log_ = dest_ + "\\uninstall.uni";
    // The log as written here: a first line of 16, then the application name, then one full path
    // per line; the log file itself and copy1.txt are not listed.
    logText_ = "16\r\n" + appName_ + "\r\n" + dest_ + "\\a.exe\r\n" + dest_ + "\\data\\b.dat\r\n" + dest_ +
               "\\data\\deep\\c.dat\r\n";
    WriteWholeFile(log_, logText_);
    // Every test that rewrites the log must call Seal again with the new text, or the hash stored
    // in the entry no longer matches and the run is refused before anything is removed.
    Seal(logText_);
  }
  // The entry as the setup leaves it: its command names the log, and its
  // seal is the hash of the log's bytes.
  void Seal(const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    // The command carries the log's path in quotes; a log whose path no entry's command names is
    // refused, as the last part of ALogNoEntryVouchesForIsRefused shows.
    const std::string command = GetWindowsDir() + "\\unplenvast.exe \"" + log_ + "\"";
    // The hash is taken over exactly the text that was written to the log, so the stored value
    // matches only those bytes.
    const std::string hash = Sha256Hex(text);
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegSetValueExA(key, kUndoLogHashValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(hash.c_str()),
                   static_cast<DWORD>(hash.size() + 1));
    RegCloseKey(key);
  }
  void TearDown() override {
    // The key is deleted whether or not the run removed it; if it is already gone the call fails,
    // and that result is ignored.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key_.c_str());
    // kept_ is set only by the Windows-folder test, and that file lies outside the temporary
    // folder, so it would otherwise stay behind after the run.
    if (!kept_.empty()) DeleteFileAt(kept_);
  }
  // The log's path in quotes, which is how the entry's command passes it.
  std::string Quoted() const { return "\"" + log_ + "\""; }

  WindowsUninstallSystem system_;
  std::string appName_, key_, dest_, log_, logText_, kept_;
};

TEST_F(UninstallerTest, AnsweredYesRemovesEverythingTheLogNamesAndTheKey) {
  // The script answers the boxes in the order they appear: Yes to the question, then OK to the end
  // report.
  ui::MessageBoxScript boxes({IDYES, IDOK});
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallDone);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to remove " + appName_ + " and all of its components?");
  EXPECT_EQ(boxes.Shown()[0].buttons, UINT{MB_YESNO});
  EXPECT_EQ(boxes.Shown()[1].text, appName_ + " was removed.");
  for (const char* gone : {"a.exe", "data\\b.dat", "data", "uninstall.uni"})
    EXPECT_FALSE(Exists(dest_ + "\\" + gone)) << gone;
  EXPECT_FALSE(KeyExists(key_));
  // The file that the log does not name stays, and so does its folder.
  EXPECT_EQ(ReadWholeFile(dest_ + "\\copy1.txt"), "copy1.txt");

  // A second run: nothing to remove.
  ui::MessageBoxScript again;
  // The first run removed the log, so this run stops at once with one report box; no answers are
  // scripted for it.
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallNoLog);
  ASSERT_EQ(again.Shown().size(), 1u);
  EXPECT_EQ(again.Shown()[0].text, "There is nothing to remove: " + log_ + " is not there or is no undo log.");
}

TEST_F(UninstallerTest, AnsweredNoRemovesNothing) {
  ui::MessageBoxScript boxes({IDNO});
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallDeclined);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(FileExists(dest_ + "\\a.exe"));
  EXPECT_TRUE(FileExists(log_));
  EXPECT_TRUE(KeyExists(key_));
}

TEST_F(UninstallerTest, SilentRemovesWithoutAWordAndAnEmptiedDestinationGoes) {
  DeleteFileAt(dest_ + "\\copy1.txt");
  ui::MessageBoxScript boxes;
  // With copy1.txt deleted the destination is left empty and is removed too, while Path(), the
  // folder above it, must remain.
  EXPECT_EQ(RunUninstaller("/S " + log_, system_), kUninstallDone);  // unquoted, blanks or not
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(Exists(dest_));
  EXPECT_TRUE(DirExists(Path()));  // never above the destination
  EXPECT_FALSE(KeyExists(key_));
}

TEST_F(UninstallerTest, HeldFileIsReportedTheRestRemovedAndTheEntryStays) {
  // The file is opened with FILE_SHARE_READ only, which shares no delete access, so the
  // uninstaller cannot remove it while this handle is open.
  const HANDLE held =
      CreateFileA((dest_ + "\\data\\b.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ui::MessageBoxScript boxes({IDYES});
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallIncomplete);
  // The handle is closed only after the first run, so the second run below finds the file free to
  // remove.
  CloseHandle(held);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[1].text.find(dest_ + "\\data\\b.dat"), std::string::npos) << boxes.Shown()[1].text;
  EXPECT_EQ(boxes.Shown()[1].icon, UINT{MB_ICONEXCLAMATION});
  EXPECT_FALSE(FileExists(dest_ + "\\a.exe"));
  EXPECT_FALSE(FileExists(dest_ + "\\data\\deep\\c.dat"));
  EXPECT_TRUE(FileExists(log_));
  EXPECT_TRUE(KeyExists(key_));

  // Freed, the same entry finishes the job.
  EXPECT_EQ(RunUninstaller("/S " + Quoted(), system_), kUninstallDone);
  EXPECT_FALSE(Exists(dest_ + "\\data"));
  EXPECT_FALSE(KeyExists(key_));
}

TEST_F(UninstallerTest, WindowsFolderFileIsKeptAndNamedOddLineSkipped) {
  kept_ = GetWindowsDir() + "\\zpk-kept-" + std::to_string(GetCurrentProcessId()) + ".dll";
  WriteWholeFile(kept_, "shared");
  // Two lines are added: a full path inside the Windows folder, which must be kept and named in
  // the report, and a bare relative name, which is skipped.
  WriteWholeFile(log_, logText_ + kept_ + "\r\na.exe\r\n");
  Seal(logText_ + kept_ + "\r\na.exe\r\n");
  // A file with the same bare name is placed in the current folder; it survives only if the
  // relative line is never resolved against that folder.
  WriteWholeFile(AddBackslash(GetCurrentDir()) + "a.exe", "not ours");
  ui::MessageBoxScript boxes({IDYES});
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallDone);
  EXPECT_TRUE(FileExists(kept_));
  EXPECT_TRUE(FileExists(AddBackslash(GetCurrentDir()) + "a.exe"));
  DeleteFileAt(AddBackslash(GetCurrentDir()) + "a.exe");
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[1].text.find(kept_), std::string::npos) << boxes.Shown()[1].text;
  EXPECT_FALSE(FileExists(log_));
}

// A log changed after the install, or one that no entry names: refused
// before the question, with nothing removed.
TEST_F(UninstallerTest, ALogNoEntryVouchesForIsRefused) {
  // The log gains a line after Seal, so its bytes no longer match the stored hash and the run is
  // refused with LogTrust::Changed.
  WriteWholeFile(log_, logText_ + GetWindowsDir() + "\\win.ini\r\n");
  ui::MessageBoxScript boxes({IDOK});
  EXPECT_EQ(RunUninstaller(Quoted(), system_), kUninstallUntrusted);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, UntrustedLogMessage(log_, LogTrust::Changed));
  EXPECT_NE(boxes.Shown()[0].text.find("Nothing was removed"), std::string::npos);
  EXPECT_TRUE(FileExists(dest_ + "\\a.exe"));
  EXPECT_TRUE(KeyExists(key_));

  const std::string other = Path("Other\\uninstall.uni");
  ForceFolders(Path("Other"));
  // This copy has the same text but lies in another folder, and no entry's command names its path;
  // because the run is silent, it is refused without any box.
  WriteWholeFile(other, logText_);
  ui::MessageBoxScript none;
  EXPECT_EQ(RunUninstaller("/S \"" + other + "\"", system_), kUninstallUntrusted);
  EXPECT_TRUE(none.Shown().empty());
  EXPECT_TRUE(FileExists(dest_ + "\\a.exe"));
}

TEST_F(UninstallerTest, SecondUninstallerOfTheSameLogIsRefused) {
  // Holding this lock stands for a first uninstaller that is still running on the same log.
  UninstallLock first(log_);
  ASSERT_FALSE(first.TakenByAnother());
  ui::MessageBoxScript boxes;
  EXPECT_EQ(RunUninstaller("/S \"" + log_ + "\"", system_), kUninstallRunning);
  EXPECT_TRUE(FileExists(dest_ + "\\a.exe"));
  // The lock goes by the path without regard to case; another log is free.
  UninstallLock upper(UpperCaseAscii(log_));
  EXPECT_TRUE(upper.TakenByAnother());
  UninstallLock other(Path("Other\\uninstall.uni"));
  EXPECT_FALSE(other.TakenByAnother());
}

}  // namespace
}  // namespace zpk
