// What an ordinary user can leave in the install folder, or make of it,
// against the real setup.exe under Wine: the journal of a killed run with
// lines added or swapped for a link, a destination or a folder of it that
// is a link, and the system's own folders as destination. A Unix link made
// through Wine stands in for a link or junction.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "driver.h"
#include "package/writer.h"
#include "script/exit_codes.h"
#include "engine/install_journal.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 30000;
const char* const kEntryKey = "software\\microsoft\\windows\\currentversion\\uninstall\\zpk trust test";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Bytes that do not compress: the big file takes its time to copy.
std::string Noise(size_t size) {
  std::string out(size, '\0');
  uint32_t seed = 7;
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return out;
}

class InstallFolderE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    ForceFolders(temp_);
    ForceFolders(folder_ + "victim");
    WriteWholeFile(victim_, "not the setup's");
    WriteWholeFile(systemVictim_, "the system's");
    WritePackage(folder_,
                 {{"Setup.idx", "setup.zpk",
                   "[General]\r\nAppname=zpk trust test\r\n[Files]\r\nDefaultFolder=" + dest_ +
                       "\r\nComponents=1\r\nC1=Main\r\n[Main]\r\nSize=40\r\n\"%appfolder%\\a.txt\"=\r\n"
                       "\"%appfolder%\\big.bin\"=\r\n\"%appfolder%\\sub\\z.txt\"=\r\n"},
                  {"Data.idx", "%appfolder%\\a.txt", "a"},
                  {"Data.idx", "%appfolder%\\big.bin", Noise(48 << 20)},
                  {"Data.idx", "%appfolder%\\sub\\z.txt", "z"}},
                 0, 0);
    ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_SETUP_EXE), folder_ + "setup.exe"));
  }
  void TearDown() override { Clean(); }
  void Clean() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kEntryKey);
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunKey, "zpkevil");
    WritePrivateProfileStringA("zpkevil", nullptr, nullptr, winIni_.c_str());
    DeleteFileAt(systemVictim_);
    DeleteFileAt(GetWindowsDir() + "\\unplenvast.exe");
  }

  long Install(const std::string& dir, const std::string& switches = "") {
    DeleteFileAt(log_);
    Process process;
    if (!process.Start(folder_ + "setup.exe",
                       "/VERYSILENT /NORESTART " + switches + " \"/DIR=" + dir + "\" \"/LOG=" + log_ + "\"", folder_,
                       temp_))
      return -2;
    const long code = process.WaitExit(kWait);
    process.Kill();
    return code;
  }
  // A run killed while it copies the big file (or, should the copy end
  // first, at the question about the existing z.txt), after it overwrote
  // the user's a.txt (kept aside, a change its seal vouches for): the
  // journal it left.
  std::string KilledRun() {
    RemoveTree(dest_);
    ForceFolders(dest_ + "\\sub");
    WriteWholeFile(dest_ + "\\a.txt", "the user's a");
    WriteWholeFile(dest_ + "\\sub\\z.txt", "the user's z");
    Process process;
    if (!process.Start(folder_ + "setup.exe", "/SILENT /NORESTART \"/DIR=" + dest_ + "\"", folder_, temp_)) return "";
    const HWND exists = WaitForWindow(process.Id(), nullptr, "File Exists", kWait);
    if (!exists || !PressButton(exists, "&Overwrite")) {
      ADD_FAILURE() << "no File Exists question: " << (exists ? "no Overwrite" : "no window");
      return "";
    }
    // The question goes (the same window comes back for z.txt).
    EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(exists); }, kWait));
    const bool copying = Eventually(
        [&] {
          return FileSizeOf(dest_ + "\\big.bin") > 0 || WaitForWindow(process.Id(), nullptr, "File Exists", 0);
        },
        kWait);
    // The program's own file is held: nobody swaps it while it runs.
    EXPECT_FALSE(MoveFileA((folder_ + "setup.exe").c_str(), (folder_ + "moved.exe").c_str()));
    process.Kill();
    process.WaitExit(kWait);
    if (!copying) {
      ADD_FAILURE() << "the run did not go on copying";
      return "";
    }
    std::string journal;
    for (const FolderEntry& entry : ListFolder(dest_))
      if (IsJournalName(entry.Name)) journal = dest_ + "\\" + entry.Name;
    return journal;
  }
  // What the audit added: lines that would delete a file outside the
  // install, replace a file in the system folder with one from the install
  // folder, write a value under the machine's Run key and into win.ini.
  std::string HostileLines() const {
    WriteWholeFile(dest_ + "\\evil.dll", "evil");
    std::string lines;
    for (const JournalEntry& e :
         {JournalEntry{.What = JournalEntry::NewFile, .Path = victim_},
          JournalEntry{.What = JournalEntry::SetAside, .Path = systemVictim_, .Name = dest_ + "\\evil.dll"},
          JournalEntry{.What = JournalEntry::OldValue, .Path = kRunKey, .Name = "zpkevil",
                       .Data = std::string("C:\\evil.exe\0", 12), .Root = kHkeyLocalMachine, .Type = 1, .Existed = true},
          JournalEntry{.What = JournalEntry::OldIni, .Path = winIni_, .Name = "x", .Section = "zpkevil", .Data = "evil",
                       .Existed = true}})
      lines += JournalLine(e) + "\r\n";
    return lines;
  }
  // Nothing outside the install changed.
  void ExpectNothingOutsideChanged() {
    EXPECT_EQ(ReadWholeFile(victim_), "not the setup's");
    EXPECT_EQ(ReadWholeFile(systemVictim_), "the system's");
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueExA(run, "zpkevil", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(run);
    char value[64] = {};
    GetPrivateProfileStringA("zpkevil", "x", "(none)", value, sizeof value, winIni_.c_str());
    EXPECT_STREQ(value, "(none)");
  }
  bool Logged(const std::string& text) const {
    return FileExists(log_) && ReadWholeFile(log_).find(text) != std::string::npos;
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "App";
  std::string log_ = folder_ + "setup.log";
  std::string victim_ = folder_ + "victim\\keep.txt";
  std::string systemVictim_ = GetSystemDir() + "\\zpkvictim.dll";
  std::string winIni_ = GetWindowsDir() + "\\win.ini";
};

// Lines added to a killed run's journal are never followed: the next run
// undoes what the killed run sealed, says that the rest was not followed,
// and nothing outside the install changes.
TEST_F(InstallFolderE2E, LinesAddedToAKilledRunsJournalAreNotFollowed) {
  const std::string journal = KilledRun();
  ASSERT_FALSE(journal.empty()) << "no journal left";
  {
    File file(journal, File::Mode::Append);
    file.Write(HostileLines());
  }
  EXPECT_EQ(Install(dest_, "/OVERWRITE=always"), kExitInstalled);
  ExpectNothingOutsideChanged();
  EXPECT_TRUE(Logged("Journal " + journal + ": ")) << ReadWholeFile(log_);
  EXPECT_TRUE(Logged("bytes after what its run sealed, not followed")) << ReadWholeFile(log_);
  EXPECT_TRUE(Logged("Journal " + journal + ": a run that ended early, rolled back")) << ReadWholeFile(log_);
  EXPECT_TRUE(Logged("Rolled back: restored " + dest_ + "\\a.txt")) << ReadWholeFile(log_);
  EXPECT_FALSE(FileExists(journal));
  EXPECT_EQ(ReadWholeFile(dest_ + "\\a.txt"), "a");  // and then this run installed
  // The uninstaller is this program, whatever lay in its temporary folder.
  EXPECT_EQ(ReadWholeFile(GetWindowsDir() + "\\unplenvast.exe"), ReadWholeFile(folder_ + "setup.exe"));
}

// A journal edited inside what its run sealed, or swapped for a link to a
// file of the user's, is refused whole: nothing of it is undone.
TEST_F(InstallFolderE2E, AnEditedOrSwappedJournalIsRefusedWhole) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "edited");
    const std::string journal = KilledRun();
    ASSERT_FALSE(journal.empty()) << "no journal left";
    const std::string hostile = HostileLines();
    if (link) {
      WriteWholeFile(folder_ + "crafted.jnl", hostile);
      ASSERT_TRUE(DeleteFileAt(journal));
      ASSERT_TRUE(MakeHostLink(journal, folder_ + "crafted.jnl"));
    } else {
      const std::string text = ReadWholeFile(journal);
      WriteWholeFile(journal, hostile + text);
    }
    EXPECT_EQ(Install(dest_, "/OVERWRITE=always"), kExitInstalled);
    ExpectNothingOutsideChanged();
    EXPECT_TRUE(Logged("Journal " + journal + ": refused, " +
                       (link ? "it is reached through a link" : "it was changed since its run wrote it") +
                       "; nothing of it is undone"))
        << ReadWholeFile(log_);
    if (link) DeleteFileAt(journal);
  }
}

// A destination that is a link, or a folder of it that is one: the run
// writes nothing through it and ends with its message and exit code.
TEST_F(InstallFolderE2E, NothingIsWrittenThroughALinkInTheDestination) {
  ForceFolders(folder_ + "other");
  WriteWholeFile(folder_ + "other\\a.txt", "theirs");
  ASSERT_TRUE(MakeHostLink(folder_ + "linked", folder_ + "other"));
  EXPECT_EQ(Install(folder_ + "linked"), kExitFailed);
  EXPECT_TRUE(Logged("is a link or junction to another place")) << ReadWholeFile(log_);
  EXPECT_EQ(ReadWholeFile(folder_ + "other\\a.txt"), "theirs");
  EXPECT_EQ(ListFolder(folder_ + "other").size(), 1u);  // no journal, no undo log, no file of the run

  // A folder of the destination, made a link before the run.
  ForceFolders(dest_);
  ForceFolders(folder_ + "other2");
  WriteWholeFile(folder_ + "other2\\z.txt", "theirs");
  ASSERT_TRUE(MakeHostLink(dest_ + "\\sub", folder_ + "other2"));
  EXPECT_EQ(Install(dest_, "/OVERWRITE=always"), kExitFailed);
  EXPECT_TRUE(Logged("Setup cannot install into " + dest_ + "\\sub: it is a link or junction")) << ReadWholeFile(log_);
  EXPECT_EQ(ReadWholeFile(folder_ + "other2\\z.txt"), "theirs");
  EXPECT_EQ(ListFolder(folder_ + "other2").size(), 1u);
  EXPECT_FALSE(FileExists(dest_ + "\\a.txt"));  // the run was undone
  EXPECT_FALSE(FileExists(GetWindowsDir() + "\\unplenvast.exe"));
}

TEST_F(InstallFolderE2E, TheSystemsFoldersAreNoDestination) {
  const std::string programFiles = GetProgramFilesDir();
  for (const std::string& dir : {GetWindowsDir(), GetSystemDir(), programFiles, GetWindowsDir() + "\\App"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(Install(dir), kExitBadSwitches);
    EXPECT_TRUE(Logged("is a folder of the system")) << ReadWholeFile(log_);
  }
  EXPECT_FALSE(FileExists(GetWindowsDir() + "\\a.txt"));
  EXPECT_FALSE(FileExists(programFiles + "\\a.txt"));
}

}  // namespace
}  // namespace zpk::e2e
