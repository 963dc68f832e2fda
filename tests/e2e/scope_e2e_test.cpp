// For whom and where a product is installed, through the real setup.exe
// under Wine: an install for one user writes nothing of the machine's (its
// entry under HKEY_CURRENT_USER, its uninstaller and shortcuts in the
// user's profile) and its quiet uninstall removes it; a script that allows
// both installs each way by switch, or asks; a package for one user that
// would write the machine's keys is refused before anything is written; a
// new version goes where the product is and replaces its entry, and one
// installed elsewhere removes the earlier installation first.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "driver.h"
#include "packed_setup.h"
#include "sample_traces.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

std::string LocalAppData() {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path)) ? Narrow(path) : std::string();
}

class ScopeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    ForceFolders(temp_);
  }
  void TearDown() override { Clean(); }
  void Clean() {
    RemoveSampleTraces();
    RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
    RemoveTree(userDest_);
    RemoveTree(userUninstallerFolder_);
  }

  // The sample, its script changed by `edit` (no file for the system
  // folder, which a user cannot write), packed with the setup under test.
  template <typename Edit>
  void Build(Edit edit) {
    const std::string sample = folder_ + "sample";
    ForceFolders(sample);
    for (const char* sub : {"files", "media"})
      RunCopy(HostPathToWindows(std::string(ZPK_SAMPLE_DIR) + "/" + sub), sample + "\\" + sub);
    std::string text = ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"));
    text = ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\"%windowssystem%\\sunrise.dat\",files\\extras\\sunrise.dat=\n", "");
    WriteWholeFile(sample + "\\setup.zpk", edit(text));
    ASSERT_NO_FATAL_FAILURE(PackWithSetup(sample + "\\setup.zpk", folder_));
  }
  static void RunCopy(const std::string& from, const std::string& to) {
    ForceFolders(to);
    for (const FolderEntry& entry : ListFolder(from)) {
      if (entry.IsFolder)
        RunCopy(from + "\\" + entry.Name, to + "\\" + entry.Name);
      else
        ASSERT_TRUE(CopyFileTo(from + "\\" + entry.Name, to + "\\" + entry.Name));
    }
  }
  static std::string WithScope(const std::string& text, const char* scope) {
    return ReplaceAll(text, "[General]\n", std::string("[General]\nInstallScope=") + scope + "\n");
  }
  long Run(const std::string& exe, const std::string& arguments) {
    Process process;
    if (!process.Start(exe, arguments, folder_, temp_)) return -2;
    return process.WaitExit(kWait);
  }
  long Setup(const std::string& arguments) {
    return Run(folder_ + "setup.exe", arguments + " /PASSWORD=demo /NAME=Ann \"/LOG=" + log_ + "\"");
  }
  std::string Log() const { return FileExists(log_) ? ReadWholeFile(log_) : std::string(); }
  // Runs an entry's command line: the program (quoted or not), then its arguments.
  long RunCommand(const std::string& command) {
    std::string program, arguments;
    if (!command.empty() && command[0] == '"') {
      const size_t end = command.find('"', 1);
      program = command.substr(1, end - 1);
      arguments = command.substr(end + 1);
    } else {
      program = command.substr(0, command.find(' '));
      arguments = command.substr(program.size());
    }
    return Run(program, Trim(arguments));
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string log_ = folder_ + "setup.log";
  std::string userPrograms_ = LocalAppData() + "\\Programs";
  std::string userDest_ = userPrograms_ + "\\Sunrise Notes";
  std::string userUninstallerFolder_ = userPrograms_ + "\\zpksetup";
};

TEST_F(ScopeE2E, AnInstallForOneUserWritesNothingOfTheMachinesAndItsQuietUninstallRemovesIt) {
  ASSERT_FALSE(LocalAppData().empty());
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return WithScope(text, "user"); }));
  const std::string machineUninstaller = GetWindowsDir() + "\\unplenvast.exe";
  ASSERT_FALSE(FileExists(machineUninstaller));
  // No /DIR: the default folder under %programfiles% moves to the user's own.
  ASSERT_EQ(Setup("/VERYSILENT"), kExitInstalled) << Log();
  EXPECT_NE(Log().find("Installing for the current user"), std::string::npos) << Log();
  const std::string d = userDest_ + "\\";
  for (const std::string& file : {d + "notes.txt", d + "docs\\guide.txt", d + "uninstall.uni"})
    EXPECT_TRUE(FileExists(file)) << file;
  // Nothing of the machine's: no entry under HKLM, no uninstaller in the
  // Windows folder, no shortcut in all users' Programs.
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  EXPECT_FALSE(FileExists(machineUninstaller));
  EXPECT_FALSE(DirExists(CommonProgramsFolder() + "Sunrise Notes"));
  // The user's: the entry, the uninstaller in the user's programs folder,
  // the shortcuts in the user's Programs.
  EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kUninstallKey, "DisplayName"), "Sunrise Notes 2.1 (remove only)");
  EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kUninstallKey, "InstallLocation"), userDest_);
  const std::string uninstaller = userUninstallerFolder_ + "\\unplenvast.exe";
  EXPECT_TRUE(FileExists(uninstaller));
  const std::string quiet = TextValue(HKEY_CURRENT_USER, kUninstallKey, "QuietUninstallString");
  EXPECT_EQ(quiet, "\"" + uninstaller + "\" /S /CURRENTUSER \"" + d + "uninstall.uni\"");
  EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kUninstallKey, "UninstallString"),
            "\"" + uninstaller + "\" /CURRENTUSER \"" + d + "uninstall.uni\"");
  const std::string group = UserProgramsFolder() + "Sunrise Notes";
  EXPECT_TRUE(FileExists(group + "\\Sunrise Notes.lnk"));

  // The quiet command removes everything (but the settings the sample keeps).
  ASSERT_TRUE(DeleteFileAt(d + "settings.ini"));
  EXPECT_EQ(RunCommand(quiet), kExitInstalled);
  EXPECT_FALSE(DirExists(userDest_));
  EXPECT_FALSE(DirExists(group));
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, kUninstallKey, "DisplayName").second, "(no key)");
}

// Both allowed: each switch takes its way; unattended without one the
// rights decide (elevated, as under Wine: the machine).
TEST_F(ScopeE2E, AScriptThatAllowsBothInstallsEachWayBySwitch) {
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return WithScope(text, "either"); }));
  ASSERT_EQ(Setup("/VERYSILENT /CURRENTUSER"), kExitInstalled) << Log();
  EXPECT_TRUE(FileExists(userDest_ + "\\notes.txt"));
  EXPECT_NE(TextValue(HKEY_CURRENT_USER, kUninstallKey, "UninstallString"), "(none)");
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  ASSERT_TRUE(DeleteFileAt(userDest_ + "\\settings.ini"));  // the one file the sample keeps (COPY1)
  EXPECT_EQ(RunCommand(TextValue(HKEY_CURRENT_USER, kUninstallKey, "QuietUninstallString")), kExitInstalled);
  EXPECT_FALSE(DirExists(userDest_));

  const std::string dest = folder_ + "All Users";
  for (const char* allUsers : {"/ALLUSERS", ""}) {
    SCOPED_TRACE(*allUsers ? allUsers : "no switch");
    ASSERT_EQ(Setup(std::string("/VERYSILENT ") + allUsers + " \"/DIR=" + dest + "\""), kExitInstalled) << Log();
    EXPECT_NE(Log().find("Installing for all users"), std::string::npos);
    const std::string quiet = TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
    EXPECT_EQ(quiet, GetWindowsDir() + "\\unplenvast.exe /S \"" + dest + "\\uninstall.uni\"");
    EXPECT_EQ(RawValue(HKEY_CURRENT_USER, kUninstallKey, "DisplayName").second, "(no key)");
    EXPECT_TRUE(FileExists(CommonProgramsFolder() + "Sunrise Notes\\Sunrise Notes.lnk"));
    EXPECT_FALSE(DirExists(UserProgramsFolder() + "Sunrise Notes"));
    EXPECT_EQ(RunCommand(quiet), kExitInstalled);
    EXPECT_FALSE(DirExists(CommonProgramsFolder() + "Sunrise Notes"));
  }
  // A switch the script does not allow is a bad switch.
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return WithScope(text, "user"); }));
  EXPECT_EQ(Setup("/VERYSILENT /ALLUSERS"), kExitBadSwitches);
  EXPECT_NE(Log().find("/ALLUSERS: this setup installs for the current user only"), std::string::npos) << Log();
  EXPECT_FALSE(DirExists(userDest_));
}

// The windowed setup asks where the script allows both; Cancel ends it.
TEST_F(ScopeE2E, TheWindowedSetupAsksForWhomWhereBothAreAllowed) {
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return WithScope(text, "either"); }));
  Process process;
  ASSERT_TRUE(process.Start(folder_ + "setup.exe", "", folder_, temp_));
  const HWND box = WaitForMessageBox(process.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageBoxText(box).find("Install Sunrise Notes for all users of this computer?"), std::string::npos)
      << MessageBoxText(box);
  ASSERT_TRUE(PressButton(box, "Cancel"));
  EXPECT_EQ(process.WaitExit(kWait), kExitCancelled);
}

// A package for one user that would write the machine's keys (built with
// "either", where that is a warning) is refused when installed for one
// user, before anything is written.
TEST_F(ScopeE2E, AnInstallForOneUserWithAMachineRegistryLineIsRefusedWithNothingWritten) {
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) {
    return ReplaceAll(WithScope(text, "either"), "[Reg3]\nDo=1\nRoot=HKEY_CURRENT_USER",
                      "[Reg3]\nDo=1\nRoot=HKEY_LOCAL_MACHINE");
  }));
  EXPECT_EQ(Setup("/VERYSILENT /CURRENTUSER"), kExitFailed);
  EXPECT_NE(Log().find("This package cannot be installed for one user: its registry entry [Reg3] writes to the "
                       "computer's keys"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(DirExists(userDest_));
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, kUninstallKey, "DisplayName").second, "(no key)");
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, "Software\\Sunrise\\Notes", "InstallDir").second, "(no key)");
  EXPECT_FALSE(DirExists(UserProgramsFolder() + "Sunrise Notes"));
}

// Version 2.2 over 2.1: unattended without /DIR it goes into the product's
// folder and replaces the entry (one entry, the new version, one uninstall
// that removes everything); into a second folder the installation in the
// first is removed first, so no installation is left without its entry.
TEST_F(ScopeE2E, ANewVersionReplacesTheOldOneWhereverItIsInstalled) {
  const std::string first = folder_ + "First", second = folder_ + "Second";
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return text; }));
  ASSERT_EQ(Setup("/VERYSILENT \"/DIR=" + first + "\""), kExitInstalled) << Log();
  ASSERT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), "2.1");
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) {
    return ReplaceAll(text, "DisplayVersion=2.1", "DisplayVersion=2.2");
  }));
  ASSERT_EQ(Setup("/VERYSILENT"), kExitInstalled) << Log();
  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), "2.2");
  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"), first);
  EXPECT_FALSE(FileExists(first + "\\uninstall-2.uni"));  // one log, taken over

  // Elsewhere: the first folder's installation goes, the entry names the second.
  ASSERT_EQ(Setup("/VERYSILENT \"/DIR=" + second + "\""), kExitInstalled) << Log();
  EXPECT_NE(Log().find("Earlier installation in " + first + " removed"), std::string::npos) << Log();
  for (const char* gone : {"\\notes.txt", "\\docs", "\\uninstall.uni"})
    EXPECT_FALSE(FileExists(first + gone) || DirExists(first + gone)) << gone;
  EXPECT_TRUE(FileExists(first + "\\settings.ini"));  // the user's settings (COPY1) stay, as an uninstall leaves them
  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"), second);
  EXPECT_TRUE(FileExists(second + "\\notes.txt"));
  EXPECT_TRUE(FileExists(CommonProgramsFolder() + "Sunrise Notes\\Sunrise Notes.lnk"));

  // One uninstall removes the rest.
  ASSERT_TRUE(DeleteFileAt(second + "\\settings.ini"));
  EXPECT_EQ(RunCommand(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString")), kExitInstalled);
  EXPECT_FALSE(DirExists(second));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  EXPECT_FALSE(DirExists(CommonProgramsFolder() + "Sunrise Notes"));
}

// The wizard of version 2.2 starts in the folder 2.1 is installed in;
// another folder asks whether the installation there goes first (No brings
// the product's folder back); Yes installs 2.2 there with one entry, 2.1's
// files gone, and one uninstall removes everything.
TEST_F(ScopeE2E, TheWizardAsksBeforeItMovesTheProductToAnotherFolder) {
  const std::string first = folder_ + "First", second = folder_ + "Second";
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) { return text; }));
  ASSERT_EQ(Setup("/VERYSILENT \"/DIR=" + first + "\""), kExitInstalled) << Log();
  ASSERT_NO_FATAL_FAILURE(Build([](const std::string& text) {
    return ReplaceAll(text, "DisplayVersion=2.1", "DisplayVersion=2.2");
  }));
  Process process;
  HWND wizard = StartToWizard(process, folder_, temp_, "Sunrise Notes 2.1 Setup");
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(WalkSampleToDestination(wizard));
  EXPECT_EQ(VisibleEditText(wizard), first);
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard, second));
  ASSERT_TRUE(PressButton(wizard, "&Next >"));
  HWND box = WaitForMessageBox(process.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "Sunrise Notes is installed in " + first +
                                     ".\r\n\r\nSetup removes that installation before it installs into " + second +
                                     ". Do you want to install into the new folder?\r\n\r\nClick No to install into "
                                     "the folder it is in.");
  ASSERT_TRUE(PressButton(box, "&No"));
  EXPECT_TRUE(Eventually([&] { return VisibleEditText(wizard) == first; }, kWait));
  EXPECT_TRUE(FileExists(first + "\\notes.txt"));  // nothing removed by the question itself

  ASSERT_TRUE(TypeIntoVisibleEdit(wizard, second));
  ASSERT_TRUE(PressButton(wizard, "&Next >"));
  box = WaitForMessageBox(process.Id(), kWait);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(PressButton(box, "&Yes"));
  const auto shown = [&](const char* heading) {
    return Eventually(
        [&] {
          HWND label = FindChild(wizard, "Static", heading);
          return label && IsWindowVisible(label);
        },
        kWait);
  };
  ASSERT_TRUE(shown("Setup Type"));
  ASSERT_TRUE(PressAndWaitForPage(wizard, "&Next >", "Start Menu entries", kWait));
  ASSERT_TRUE(PressAndWaitForPage(wizard, "&Next >", "Start copying files", kWait));
  ASSERT_TRUE(PressAndWaitForPage(wizard, "&Next >", "Setup complete", kWait));
  process.Kill();

  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), "2.2");
  EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"), second);
  EXPECT_FALSE(FileExists(first + "\\notes.txt"));
  EXPECT_FALSE(FileExists(first + "\\uninstall.uni"));
  EXPECT_TRUE(FileExists(second + "\\notes.txt"));
  ASSERT_TRUE(DeleteFileAt(second + "\\settings.ini"));
  EXPECT_EQ(RunCommand(TextValue(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString")), kExitInstalled);
  EXPECT_FALSE(DirExists(second));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
}

}  // namespace
}  // namespace zpk::e2e
