// Unattended installs of the sample package through the real setup.exe
// under Wine: the command lines with their exit codes and log lines, no
// window at all in /VERYSILENT, the progress window alone in /SILENT, and
// a silent install undone by the silent uninstaller.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "driver.h"
#include "packed_setup.h"
#include "pending_renames.h"
#include "sample_traces.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

class UnattendedE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveSampleTraces();
    ForceFolders(temp_);
  }
  void TearDown() override { RemoveSampleTraces(); }

  void Build(int64_t volumeSize = -1, const std::string& compression = "") {
    PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_, volumeSize, compression);
  }
  // Runs the program to its end; the captions of every top-level window it
  // had meanwhile (hidden ones too) go into `seen`.
  long Run(const std::string& exe, const std::string& arguments, std::set<std::string>* seen = nullptr) {
    Process process;
    if (!process.Start(exe, arguments, folder_, temp_)) return -2;
    const DWORD start = GetTickCount();
    while (process.Running() && GetTickCount() - start < kWait) {
      if (seen)
        for (HWND window : WindowsOf(process.Id(), false)) seen->insert("[" + TextOf(window) + "]");
      Sleep(1);
    }
    return process.WaitExit(kWait);
  }
  long Setup(const std::string& arguments, std::set<std::string>* seen = nullptr) {
    return Run(folder_ + "setup.exe", arguments + " \"/LOG=" + log_ + "\"", seen);
  }
  // The log's lines without their times.
  std::vector<std::string> Log(const std::string& path) const {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(FileExists(path) ? ReadWholeFile(path) : std::string()))
      lines.push_back(line.size() > 24 ? line.substr(24) : line);
    return lines;
  }
  // What a folder still holds, for a failure's message.
  static std::string Listing(const std::string& folder) {
    std::string names;
    for (const FolderEntry& entry : ListFolder(folder))
      names += " " + entry.Name + (entry.IsFolder ? "\\{" + Listing(folder + "\\" + entry.Name) + " }" : "");
    return names;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "Sun Rise";
  std::string log_ = folder_ + "setup.log";
};

TEST_F(UnattendedE2E, VerySilentInstallLogsEverythingAndTheSilentUninstallUndoesIt) {
  ASSERT_NO_FATAL_FAILURE(Build());
  std::set<std::string> seen;
  ASSERT_EQ(Setup("/VERYSILENT /PASSWORD=demo \"/NAME=Ann Example\" /COMPANY=Acme \"/DIR=" + dest_ + "\" /NORESTART",
                  &seen),
            kExitInstalled);
  EXPECT_TRUE(seen.empty()) << *seen.begin();

  const std::string d = dest_ + "\\";
  const std::string group = CommonProgramsFolder() + "Sunrise Notes\\";
  const std::string sys = GetSystemDir() + "\\";
  const std::vector<std::string> log = Log(log_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("Command line: ", 0), 0u) << log.front();
  EXPECT_EQ(log.back(), "Exit code 0");
  for (const std::string& line : {
           "Destination: " + dest_,
           std::string("Start menu: Sunrise Notes"),
           std::string("User: name \"Ann Example\", company \"Acme\", serial \"\""),
           std::string("Setup type: typical; components: Program Files, Help Files, Sample Notes"),
           "File " + d + "notes.txt: extracted (81 bytes)",
           "File " + d + "readme.txt: extracted (130 bytes)",
           "File " + d + "settings.ini: extracted (35 bytes)",
           "File " + sys + "sunrise.dat: extracted (23 bytes)",
           "File " + d + "docs\\guide.txt: extracted (86 bytes)",
           "File " + d + "docs\\keys.txt: extracted (46 bytes)",
           "File " + d + "samples\\welcome.txt: extracted (27 bytes)",
           "File " + d + "samples\\ideas.txt: extracted (44 bytes)",
           std::string("Registry key HKEY_CURRENT_USER\\Software\\Sunrise\\Notes"),
           "Registry value HKEY_CURRENT_USER\\Software\\Sunrise\\Notes \"InstallDir\" = \"" + dest_ + "\" (type 1)",
           std::string("Registry value HKEY_CURRENT_USER\\Software\\Sunrise\\Notes \"Owner\" = \"Ann Example (Acme)\" (type 1)"),
           "INI value " + d + "settings.ini [Options] Owner=Ann Example",
           "Shortcut " + group + "Sunrise Notes.lnk -> " + d + "notes.txt ",
           "Shortcut " + group + "User's Guide.lnk -> " + d + "docs\\guide.txt ",
           "Uninstaller " + GetWindowsDir() + "\\unplenvast.exe",
           std::string("Uninstall entry HKEY_LOCAL_MACHINE\\") + kUninstallKey + ": \"Sunrise Notes 2.1 (remove only)\", " +
               GetWindowsDir() + "\\unplenvast.exe \"" + d + "uninstall.uni\"",
       })
    EXPECT_TRUE(Has(log, line)) << line;
  EXPECT_EQ(ReadWholeFile(d + "notes.txt"), ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/files/notes.txt")));
  EXPECT_EQ(IniValue(d + "settings.ini", "Options", "Owner"), "Ann Example");
  EXPECT_TRUE(FileExists(group + "Sunrise Notes.lnk"));
  EXPECT_EQ(WorkFolderIn(temp_), "");  // the temporary folder is gone

  // The command of the uninstall entry, silently, with its own log: the
  // entry's quiet command, which fleet tools start as it stands, is this
  // one without the log.
  std::string program, arguments;
  ASSERT_TRUE(EntryCommand(program, arguments));
  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"), program + " /S " + arguments);
  const std::string uninstallLog = folder_ + "uninstall.log";
  seen.clear();
  EXPECT_EQ(Run(program, "/S \"/LOG=" + uninstallLog + "\" " + arguments, &seen), kExitInstalled);
  EXPECT_TRUE(seen.empty()) << *seen.begin();
  for (const std::string& gone : {d + "notes.txt", d + "readme.txt", d + "docs", d + "samples", d + "uninstall.uni",
                                  group.substr(0, group.size() - 1)})
    EXPECT_EQ(GetFileAttributesA(gone.c_str()), INVALID_FILE_ATTRIBUTES) << gone;
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  const std::vector<std::string> uninstalled = Log(uninstallLog);
  EXPECT_TRUE(Has(uninstalled, "Removed " + d + "notes.txt"));
  EXPECT_TRUE(Has(uninstalled, "Kept (in the Windows folder) " + sys + "sunrise.dat"));
  EXPECT_TRUE(Has(uninstalled, "Uninstall entry removed"));
  EXPECT_TRUE(Has(uninstalled, "Exit code 0"));
}

// The sample packed with LZMA: over small volumes, setup.exe reads its
// script and files from LZMA entries that span volumes; in one volume, its
// files from solid blocks. Either way it installs the same files as from
// zlib.
TEST_F(UnattendedE2E, AnLzmaPackageInstallsTheSameFilesOverVolumesAndFromSolidBlocks) {
  for (const int64_t volume_size : {int64_t{7700}, int64_t{-1}}) {
    SCOPED_TRACE(volume_size < 0 ? "one volume" : "small volumes");
    RemoveTree(dest_);
    ASSERT_NO_FATAL_FAILURE(Build(volume_size, "lzma"));
    EXPECT_EQ(FileExists(folder_ + "Setup.z01"), volume_size > 0);
    EXPECT_NE(ReadWholeFile(folder_ + "Setup.idx").find("*lzma"), std::string::npos);
    // A solid block's entries carry their start and check after the mark.
    const std::string data = ReadWholeFile(folder_ + "Data.idx");
    EXPECT_EQ(data.find("*lzma*0*") != std::string::npos, volume_size < 0) << data;
    ASSERT_EQ(Setup("/VERYSILENT /PASSWORD=demo \"/NAME=Ann Example\" \"/DIR=" + dest_ + "\" /NORESTART"),
              kExitInstalled)
        << Listing(folder_);
    const std::string sample = HostPathToWindows(ZPK_SAMPLE_DIR "/files/");
    for (const auto& [installed, source] :
         std::map<std::string, std::string>{{"notes.txt", "notes.txt"},
                                            {"readme.txt", "readme.txt"},
                                            {"docs\\guide.txt", "docs\\guide.txt"},
                                            {"samples\\ideas.txt", "extras\\ideas.txt"}})
      EXPECT_EQ(ReadWholeFile(dest_ + "\\" + installed), ReadWholeFile(sample + source)) << installed;
    EXPECT_TRUE(Has(Log(log_), "Exit code 0"));
    // Uninstalled, so that the next shape installs afresh.
    EXPECT_EQ(Run(GetWindowsDir() + "\\unplenvast.exe", "/S \"" + dest_ + "\\uninstall.uni\""), 0);
  }
}

TEST_F(UnattendedE2E, CommandLinesThatEndBeforeTheRun) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string dir = " \"/DIR=" + dest_ + "\"";
  const struct {
    std::string arguments;
    long code;
    std::string line;
  } cases[] = {
      {"/VERYSILENT /PASSWORD=wrong /NAME=Ann" + dir, kExitUserData, "Wrong password (/PASSWORD)"},
      {"/VERYSILENT /NAME=Ann" + dir, kExitUserData, "A password is needed (/PASSWORD)"},
      {"/VERYSILENT /PASSWORD=demo" + dir, kExitUserData,
       "Required user information is missing (/NAME, /COMPANY, /SERIAL)"},
      {"/VERYSILENT /BOGUS" + dir, kExitBadSwitches, "Bad switch: /BOGUS: unknown switch"},
      {"/VERYSILENT /PASSWORD=demo /NAME=Ann /DIR=Programs", kExitBadSwitches, "/DIR is no full path: Programs"},
      {"/VERYSILENT /PASSWORD=demo /NAME=Ann /COMPONENTS=Extras" + dir, kExitBadSwitches,
       "/COMPONENTS: no component is named Extras"},
  };
  for (const auto& c : cases) {
    std::set<std::string> seen;
    EXPECT_EQ(Setup(c.arguments, &seen), c.code) << c.arguments;
    EXPECT_TRUE(seen.empty()) << c.arguments;
    const std::vector<std::string> log = Log(log_);
    EXPECT_TRUE(Has(log, c.line)) << c.arguments;
    EXPECT_TRUE(Has(log, "Exit code " + std::to_string(c.code))) << c.arguments;
    EXPECT_FALSE(DirExists(dest_)) << c.arguments;
  }
}

TEST_F(UnattendedE2E, SilentShowsOnlyTheProgressWindowAndAsksAboutAnExistingFile) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ForceFolders(dest_);
  WriteWholeFile(dest_ + "\\notes.txt", "mine");
  Process process;
  ASSERT_TRUE(process.Start(folder_ + "setup.exe",
                            "/silent /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\" \"/LOG=" + log_ + "\"", folder_,
                            temp_));
  HWND exists = WaitForWindow(process.Id(), nullptr, "File Exists", kWait);
  ASSERT_NE(exists, nullptr);
  // The progress window and the question: no background, no wizard.
  std::set<std::string> visible;
  for (HWND window : WindowsOf(process.Id(), true)) visible.insert(TextOf(window));
  EXPECT_EQ(visible, (std::set<std::string>{"File Exists", "Setup"}));
  ASSERT_TRUE(PressButton(exists, "&Skip"));
  EXPECT_EQ(process.WaitExit(kWait), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(dest_ + "\\notes.txt"), "mine");
  EXPECT_TRUE(Has(Log(log_), "Question: File Exists; answered Skip"));
}

TEST_F(UnattendedE2E, AMissingVolumeWithSuppressedBoxesAbortsWithoutAsking) {
  ASSERT_NO_FATAL_FAILURE(Build(8000));  // the data goes on into Setup.z01
  ASSERT_TRUE(DeleteFileAt(folder_ + "Setup.z01"));
  std::set<std::string> seen;
  EXPECT_EQ(Setup("/SILENT /SUPPRESSMSGBOXES /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\"", &seen), kExitAborted);
  EXPECT_EQ(seen.count("[Setup]"), 1u);  // the progress window: what a window-less run must not show
  EXPECT_EQ(seen.count("[Need Disk]"), 0u);
  const std::vector<std::string> log = Log(log_);
  EXPECT_TRUE(Has(log, "Message: Need Disk: Please insert the next disk.; not shown, taken Cancel"));
  EXPECT_TRUE(Has(log, "Exit code 5"));
}

// A package that asks for a restart: /NORESTART keeps it from happening
// and says so by its own exit code. (Without the switch the computer would
// restart: no test does that.)
TEST_F(UnattendedE2E, ARestartKeptFromHappeningHasItsOwnExitCode) {
  const std::string sample = folder_ + "sample";
  std::filesystem::copy(std::filesystem::path(HostPathToWindows(ZPK_SAMPLE_DIR)), std::filesystem::path(sample),
                        std::filesystem::copy_options::recursive);
  const std::string script = sample + "\\setup.zpk";
  const std::string text = ReadWholeFile(script);
  ASSERT_NE(text.find("Restart=0"), std::string::npos);
  WriteWholeFile(script, ReplaceAll(text, "Restart=0", "Restart=1"));
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(script, folder_));

  EXPECT_EQ(Setup("/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\" /NORESTART"), kExitRestartSuppressed);
  const std::vector<std::string> log = Log(log_);
  EXPECT_TRUE(Has(log, "A restart is needed; not done (/NORESTART)"));
  EXPECT_TRUE(Has(log, "Exit code 8"));
  EXPECT_TRUE(FileExists(dest_ + "\\notes.txt"));  // installed all the same
}

TEST_F(UnattendedE2E, TheWindowedSetupLogsToo) {
  ASSERT_NO_FATAL_FAILURE(Build());
  Process process;
  ASSERT_TRUE(process.Start(folder_ + "setup.exe", "\"/LOG=" + log_ + "\"", folder_, temp_));
  HWND wizard = WaitForWindow(process.Id(), "ZpkForm", "Setup", kWait);
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(PressButton(wizard, "&Cancel"));
  HWND dialog = WaitForWindow(process.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressButton(dialog, "&Yes"));
  EXPECT_EQ(process.WaitExit(kWait), kExitCancelled);
  const std::vector<std::string> log = Log(log_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("Command line: ", 0), 0u);
  EXPECT_EQ(log.back(), "Exit code 4");
}

TEST_F(UnattendedE2E, TheSwitchesListedOnRequest) {
  ASSERT_NO_FATAL_FAILURE(Build());
  Process process;
  ASSERT_TRUE(process.Start(folder_ + "setup.exe", "/?", folder_, temp_));
  HWND box = WaitForMessageBox(process.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box).rfind("Setup switches", 0), 0u) << MessageBoxText(box);
  EXPECT_NE(MessageBoxText(box).find("/VERYSILENT"), std::string::npos);
  ASSERT_TRUE(PressButtonId(box, IDOK));
  EXPECT_EQ(process.WaitExit(kWait), kExitBadSwitches);
}

// The destination passes the wizard's rule whatever gives it, and is used
// in its canonical form: a script without DefaultFolder and no /DIR ends
// before anything is done; "=" in the folder and ".." in /DIR install where
// they say; /GROUP stays inside the Programs folder.
TEST_F(UnattendedE2E, DestinationsAndGroupsAsTheWizardTakesThem) {
  const std::string sample = folder_ + "sample";
  std::filesystem::copy(std::filesystem::path(HostPathToWindows(ZPK_SAMPLE_DIR)), std::filesystem::path(sample),
                        std::filesystem::copy_options::recursive);
  const std::string script = sample + "\\setup.zpk";
  WriteWholeFile(script, ReplaceAll(ReadWholeFile(script), "DefaultFolder=", "DefaultFoler="));
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(script, folder_));
  const std::string user = "/VERYSILENT /PASSWORD=demo /NAME=Ann ";
  EXPECT_EQ(Setup(user), kExitBadSwitches);
  EXPECT_TRUE(Has(Log(log_), "The script's DefaultFolder is no full path (give /DIR): "));
  EXPECT_FALSE(FileExists(folder_ + "uninstall.uni"));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");

  const struct {
    std::string dir;
    std::string installed;  // the folder the files go to
  } cases[] = {
      {folder_ + "A=B", folder_ + "A=B"},
      {folder_ + "App17\\..\\App17b\\", folder_ + "App17b"},
  };
  for (const auto& c : cases) {
    RemoveSampleTraces();
    EXPECT_EQ(Setup(user + "\"/DIR=" + c.dir + "\""), kExitInstalled) << c.dir;
    EXPECT_TRUE(Has(Log(log_), "Destination: " + c.installed)) << c.dir;
    EXPECT_TRUE(FileExists(c.installed + "\\notes.txt")) << c.dir;
    EXPECT_TRUE(FileExists(c.installed + "\\docs\\guide.txt")) << c.dir;
    std::string command = RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").second;
    EXPECT_NE(command.find("\"" + c.installed + "\\uninstall.uni\""), std::string::npos) << command;
  }

  RemoveSampleTraces();
  const std::string outside = folder_ + "outside";
  EXPECT_EQ(Setup(user + "\"/DIR=" + outside + "\" \"/GROUP=..\\..\\..\""), kExitBadSwitches);
  EXPECT_TRUE(Has(Log(log_), "/GROUP is no folder inside the Programs folder: ..\\..\\.."));
  EXPECT_FALSE(DirExists(outside));
}

// Overwrite means overwrite: a read-only file is replaced. A file that
// another program holds open cannot be: the unattended run does not wait
// for it, but schedules the new file to replace it at the next restart,
// goes on, and with /NORESTART ends with the exit code that says a restart
// is needed.
TEST_F(UnattendedE2E, AReadOnlyFileIsReplacedAndOneInUseWaitsForTheRestart) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ForceFolders(dest_);
  const std::string notes = dest_ + "\\notes.txt", readme = dest_ + "\\readme.txt";
  WriteWholeFile(notes, "mine");
  WriteWholeFile(readme, "mine");
  ASSERT_TRUE(SetFileAttributesA(notes.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string run = "/VERYSILENT /OVERWRITE=always /NORESTART /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\"";
  const PendingRenames before = PendingRenames::Read();
  {
    // Held open without sharing its deletion, as a running program holds its files.
    const HANDLE held = CreateFileA(readme.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Setup(run), kExitRestartSuppressed);
    before.Restore();
    CloseHandle(held);
  }
  EXPECT_EQ(ReadWholeFile(notes), ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/files/notes.txt")));
  EXPECT_EQ(ReadWholeFile(readme), "mine");
  const std::vector<std::string> log = Log(log_);
  EXPECT_TRUE(Has(log, "File " + readme + ": not replaced, another program uses it (the system cannot tell which)"));
  EXPECT_TRUE(Has(log, "A restart is needed; not done (/NORESTART)"));
  EXPECT_TRUE(Has(log, "Exit code 8"));
  EXPECT_TRUE(FileExists(dest_ + "\\docs\\guide.txt"));  // the rest is installed
  // Only the new file that waits for the restart lies beside the old one.
  std::vector<std::string> ours;
  for (const FolderEntry& entry : ListFolder(dest_))
    if (entry.Name.rfind("~zpk", 0) == 0) ours.push_back(entry.Name);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].rfind("~zpkrestart_", 0), 0u) << ours[0];
  EXPECT_TRUE(Has(log, "File " + readme + ": replaced at the next restart by " + dest_ + "\\" + ours[0]));
  EXPECT_EQ(ReadWholeFile(dest_ + "\\" + ours[0]), ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/files/readme.txt")));
  // Free again, the second run replaces it.
  EXPECT_EQ(Setup(run), kExitInstalled);
  EXPECT_EQ(ReadWholeFile(readme), ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/files/readme.txt")));
}

// A run killed while it wrote a large file leaves its side file; the next
// run into that folder removes it, but never one whose process still runs
// or that another program holds open.
TEST_F(UnattendedE2E, TheNextRunRemovesSideFilesOfKilledRunsOnly) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ForceFolders(dest_ + "\\docs");
  const std::string killed = dest_ + "\\~zpk7FFFFFF0_1A2B.tmp";        // no process has this id
  const std::string killedDocs = dest_ + "\\docs\\~zpk7FFFFFF0_0001.tmp";
  const std::string living = dest_ + "\\" + Format("~zpk%lX_3C4D.tmp", GetCurrentProcessId());  // this test runs
  const std::string held = dest_ + "\\~zpk7FFFFFF1_5E6F.tmp";
  const std::string user = dest_ + "\\~zpk-mine.tmp";
  for (const std::string& path : {killed, killedDocs, living, held, user}) WriteWholeFile(path, "part of a file");
  const HANDLE open = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Setup("/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\""), kExitInstalled);
  CloseHandle(open);
  EXPECT_FALSE(FileExists(killed));
  EXPECT_FALSE(FileExists(killedDocs));
  EXPECT_TRUE(FileExists(living));
  EXPECT_TRUE(FileExists(held));
  EXPECT_TRUE(FileExists(user));
}

// Every file and folder below `folder` with its bytes, by relative path.
void SnapshotInto(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = folder + "\\" + entry.Name;
    if (entry.IsFolder) {
      out[prefix + entry.Name + "\\"] = "(folder)";
      SnapshotInto(path, prefix + entry.Name + "\\", out);
    } else {
      out[prefix + entry.Name] = ReadWholeFile(path);
    }
  }
}
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  SnapshotInto(folder, "", out);
  return out;
}

// A run aborted by a missing volume undoes what it did: the destination is
// byte for byte as before (the file it had overwritten back, its new files
// and folders gone, an unrelated file and the previous log untouched), no
// uninstall entry, nothing in the system folder; into a new folder, no
// folder is left.
TEST_F(UnattendedE2E, AnAbortedRunLeavesTheMachineAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Build(8000));  // the data goes on into Setup.z01
  ASSERT_TRUE(DeleteFileAt(folder_ + "Setup.z01"));
  ForceFolders(dest_ + "\\docs");
  WriteWholeFile(dest_ + "\\notes.txt", "mine");
  WriteWholeFile(dest_ + "\\unrelated.txt", "not the setup's");
  WriteWholeFile(dest_ + "\\docs\\keys.txt", "my keys");
  const auto before = Snapshot(dest_);
  const std::string run = "/SILENT /SUPPRESSMSGBOXES /OVERWRITE=always /PASSWORD=demo /NAME=Ann \"/DIR=";
  EXPECT_EQ(Setup(run + dest_ + "\""), kExitAborted);
  EXPECT_EQ(Snapshot(dest_), before);
  const std::vector<std::string> log = Log(log_);
  EXPECT_TRUE(Has(log, "File " + dest_ + "\\notes.txt: extracted (81 bytes)"));  // it had been overwritten
  EXPECT_TRUE(Has(log, "Rolled back: restored " + dest_ + "\\notes.txt"));
  EXPECT_TRUE(Has(log, "Exit code 5"));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  EXPECT_FALSE(FileExists(GetSystemDir() + "\\sunrise.dat"));

  const std::string fresh = folder_ + "New Place\\Sun Rise";
  EXPECT_EQ(Setup(run + fresh + "\""), kExitAborted);
  EXPECT_FALSE(DirExists(folder_ + "New Place"));
  EXPECT_TRUE(Has(Log(log_), "Rolled back: removed folder " + folder_ + "New Place"));
}

// A run killed while it asks about a file leaves its journal and the old
// file it kept aside; the next run into the folder rolls them back before
// it starts.
TEST_F(UnattendedE2E, TheNextRunRollsBackARunThatWasKilled) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ForceFolders(dest_ + "\\samples");
  WriteWholeFile(dest_ + "\\notes.txt", "mine");
  WriteWholeFile(dest_ + "\\samples\\ideas.txt", "my ideas");
  {
    Process process;
    ASSERT_TRUE(process.Start(folder_ + "setup.exe",
                              "/SILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\" \"/LOG=" + log_ + "\"", folder_,
                              temp_));
    HWND exists = WaitForWindow(process.Id(), nullptr, "File Exists", kWait);
    ASSERT_NE(exists, nullptr);
    ASSERT_TRUE(PressButton(exists, "&Overwrite"));  // notes.txt: kept aside, replaced
    // (The size, never the bytes: between the two renames the name is free for a moment.)
    ASSERT_TRUE(Eventually([&] { return FileSizeOf(dest_ + "\\notes.txt") == 81; }, kWait));
    ASSERT_NE(WaitForWindow(process.Id(), nullptr, "File Exists", kWait), nullptr);  // ideas.txt
    process.Kill();
    process.WaitExit(kWait);
  }
  int journals = 0, aside = 0;
  for (const FolderEntry& entry : ListFolder(dest_)) {
    journals += entry.Name.rfind("~zpk", 0) == 0 && entry.Name.find("_run.jnl") != std::string::npos;
    aside += entry.Name.rfind("~zpk", 0) == 0 && entry.Name.find("_old") != std::string::npos;
  }
  EXPECT_EQ(journals, 1);
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(FileExists(dest_ + "\\docs\\guide.txt"));  // made by the killed run

  // A run that keeps existing files: what stays is what was there.
  EXPECT_EQ(Setup("/VERYSILENT /OVERWRITE=never /COMPONENTS=\"Program Files\" /PASSWORD=demo /NAME=Ann \"/DIR=" +
                  dest_ + "\""),
            kExitInstalled);
  const std::vector<std::string> log = Log(log_);
  EXPECT_TRUE(Has(log, "Rolled back: restored " + dest_ + "\\notes.txt"));
  EXPECT_TRUE(Has(log, "Rolled back: removed " + dest_ + "\\docs\\guide.txt"));
  EXPECT_EQ(ReadWholeFile(dest_ + "\\notes.txt"), "mine");
  EXPECT_EQ(ReadWholeFile(dest_ + "\\samples\\ideas.txt"), "my ideas");
  EXPECT_FALSE(DirExists(dest_ + "\\docs"));
  for (const FolderEntry& entry : ListFolder(dest_)) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
}

// A reinstall's log still names every file (the second run kept them all),
// so its uninstall leaves nothing.
TEST_F(UnattendedE2E, AReinstallUninstallsCompletely) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string run = "/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\"";
  ASSERT_EQ(Setup(run), kExitInstalled);
  ASSERT_EQ(Setup(run), kExitInstalled);
  std::string program, arguments;
  ASSERT_TRUE(EntryCommand(program, arguments));
  const std::string removal = folder_ + "uninstall.log";
  EXPECT_EQ(Run(program, "/S \"/LOG=" + removal + "\" " + arguments), kExitInstalled);
  // Only the settings stay, which the sample installs as never to be removed (COPY1).
  EXPECT_EQ(Listing(dest_), " settings.ini") << ReadWholeFile(removal);
  EXPECT_FALSE(DirExists(CommonProgramsFolder() + "Sunrise Notes"));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
}

// A destination deep below folders that did not exist: the uninstall
// removes every folder the install made once it is empty (the vendor folder
// too); a folder that the user put a file into stays, with those above it.
TEST_F(UnattendedE2E, TheUninstallRemovesTheEmptyFoldersTheInstallMade) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string vendor = folder_ + "Vendor";
  std::string deep = vendor;
  for (int level = 1; level <= 10; ++level) deep += "\\" + std::to_string(level);
  const std::string dest = deep + "\\Sun Rise";
  const std::string mine = vendor + "\\1\\2\\mine.txt";
  for (const bool userFile : {false, true}) {
    SCOPED_TRACE(userFile ? "a file of the user's in a folder the install made" : "nothing else");
    ASSERT_EQ(Setup("/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest + "\""), kExitInstalled);
    ASSERT_TRUE(DeleteFileAt(dest + "\\settings.ini"));  // the one file the sample keeps (COPY1)
    if (userFile) WriteWholeFile(mine, "the user's");
    std::string program, arguments;
    ASSERT_TRUE(EntryCommand(program, arguments));
    const std::string removal = folder_ + "uninstall.log";
    EXPECT_EQ(Run(program, "/S \"/LOG=" + removal + "\" " + arguments), kExitInstalled) << ReadWholeFile(removal);
    if (!userFile) {
      EXPECT_FALSE(DirExists(vendor)) << Listing(vendor);
    } else {
      EXPECT_EQ(ReadWholeFile(mine), "the user's");
      EXPECT_FALSE(DirExists(vendor + "\\1\\2\\3")) << Listing(vendor);
    }
    EXPECT_TRUE(DirExists(folder_));
    RemoveTree(vendor);
  }
}

// A second product in the same folder: a log of its own; each uninstall
// removes its own files only.
TEST_F(UnattendedE2E, TwoProductsInOneFolderEachUninstallTheirOwn) {
  const std::string moonKey = "software\\microsoft\\windows\\currentversion\\uninstall\\Moon Notes 1.0";
  const auto clean = [&] {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, moonKey.c_str());
    RemoveTree(CommonProgramsFolder() + "Moon Notes");
  };
  clean();
  const std::string sample = folder_ + "moon";
  std::filesystem::copy(std::filesystem::path(HostPathToWindows(ZPK_SAMPLE_DIR)), std::filesystem::path(sample),
                        std::filesystem::copy_options::recursive);
  std::string text = ReadWholeFile(sample + "\\setup.zpk");
  text = ReplaceAll(text, "Appname=Sunrise Notes", "Appname=Moon Notes 1.0");
  text = ReplaceAll(text, "UninstallString=Sunrise Notes 2.1", "UninstallString=Moon Notes 1.0");
  text = ReplaceAll(text, "DefaultStartMenu=Sunrise Notes", "DefaultStartMenu=Moon Notes");
  text = ReplaceAll(text, "\"%appfolder%\\", "\"%appfolder%\\moon-");
  WriteWholeFile(sample + "\\setup.zpk", text);
  const std::string moon = folder_ + "moonpkg\\";
  ForceFolders(moon);
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(sample + "\\setup.zpk", moon));
  ASSERT_NO_FATAL_FAILURE(Build());

  const std::string dir = " /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\"";
  ASSERT_EQ(Setup("/VERYSILENT" + dir), kExitInstalled);
  ASSERT_EQ(Run(moon + "setup.exe", "/VERYSILENT" + dir), kExitInstalled);
  EXPECT_EQ(SplitLines(ReadWholeFile(dest_ + "\\uninstall.uni"))[1], "Sunrise Notes");
  EXPECT_EQ(SplitLines(ReadWholeFile(dest_ + "\\uninstall-2.uni"))[1], "Moon Notes 1.0");

  std::string program, arguments;
  ASSERT_TRUE(EntryCommand(program, arguments));
  EXPECT_EQ(Run(program, "/S " + arguments), kExitInstalled);
  EXPECT_FALSE(FileExists(dest_ + "\\notes.txt"));
  EXPECT_TRUE(FileExists(dest_ + "\\moon-notes.txt"));
  EXPECT_TRUE(FileExists(dest_ + "\\moon-docs\\guide.txt"));
  ASSERT_TRUE(EntryCommand(program, arguments, moonKey));
  EXPECT_NE(arguments.find("uninstall-2.uni"), std::string::npos) << arguments;
  EXPECT_EQ(Run(program, "/S " + arguments), kExitInstalled);
  // Both products' settings stay (COPY1), nothing else.
  std::vector<std::string> left;
  for (const FolderEntry& entry : ListFolder(dest_)) left.push_back(entry.Name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"moon-settings.ini", "settings.ini"})) << Listing(dest_);
  clean();
}

// An upgrade (here the same package again) starts in the folder the
// product is installed in, as its entry names it, and takes that folder
// without the existing-folder warning.
TEST_F(UnattendedE2E, TheWizardOfAnUpgradeStartsInTheProductsFolderWithoutAWarning) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ASSERT_EQ(Setup("/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + dest_ + "\""), kExitInstalled);
  Process process;
  HWND wizard = StartToWizard(process, folder_, temp_, "Sunrise Notes 2.1 Setup");
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(WalkSampleToDestination(wizard));
  EXPECT_EQ(VisibleEditText(wizard), dest_);
  EXPECT_TRUE(PressAndWaitForPage(wizard, "&Next >", "Setup Type", 20000));
  EXPECT_EQ(WaitForMessageBox(process.Id(), 0), nullptr);
}

}  // namespace
}  // namespace zpk::e2e
