// The sample package installed through the real windows of the real
// setup.exe under Wine, Welcome to Complete with the Typical type: every
// file's bytes, registry value, INI value, shortcut and undo-log line, the
// uninstaller and its entry, and the temporary folder gone after Finish.
// Each test runs on the package as a folder beside setup.exe and as one file
// that carries it. What the run writes outside the test's folder is removed
// before and after.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "script/exit_codes.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "driver.h"
#include "packed_setup.h"
#include "sample_traces.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"
#include "package/package_source.h"
#include "zpkbuild/pe_resources.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

// The package as a folder, or as one file.
enum class Shape { Folder, OneFile };

class InstallE2E : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    RemoveSampleTraces();
    ForceFolders(temp_);
    if (GetParam() == Shape::Folder) {
      ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_));
    } else {
      setup_ = PackAsOneFile(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_);
      ASSERT_FALSE(setup_.empty());
    }
    wizard_ = StartToWizard(process_, folder_, temp_, "Sunrise Notes 2.1 Setup", setup_);
    ASSERT_NE(wizard_, nullptr);
  }
  // What the run installs as the uninstaller: setup.exe itself, byte for
  // byte, or the program part of the one file (its stamped program, without
  // the package it carries).
  std::string ExpectedUninstaller() const {
    const std::string program = ReadWholeFile(folder_ + setup_);
    if (GetParam() == Shape::Folder) return program;
    for (const zpkbuild::ResourceLeaf& leaf : zpkbuild::ReadResources(program))
      if (leaf.TypeId == 10 && leaf.Name == "ZPKPACKAGE") {
        const ProgramBytes bytes = UninstallerBytes(ParsePackageRecord(leaf.Data));
        return program.substr(static_cast<size_t>(bytes.Offset), static_cast<size_t>(bytes.Size));
      }
    return "(no package record)";
  }
  void TearDown() override {
    process_.Kill();
    RemoveSampleTraces();
    CoUninitialize();
  }
  // Welcome to Summary as a user: the licence, the password, the name, the
  // test's own destination, the Typical type.
  void WalkToSummary() {
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "License Agreement"));
    ASSERT_NO_FATAL_FAILURE(Press("&Yes", "Readme information"));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Password"));
    ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "demo"));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "User information"));
    ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "Ann Example"));
    ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(FindChild(wizard_, "Button", "&Next >")) != FALSE; }, kWait));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Destination Folder"));
    ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, dest_));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup Type"));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start Menu entries"));
    ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start copying files"));
  }
  void Press(const char* button, const char* heading) {
    ASSERT_TRUE(PressAndWaitForPage(wizard_, button, heading, kWait)) << button << " -> " << heading;
  }
  static std::string Sample(const std::string& name) {
    return ReadWholeFile(HostPathToWindows(ZPK_SAMPLE_DIR "/" + name));
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "Sun Rise";
  std::string setup_ = "setup.exe";
  Process process_;
  HWND wizard_ = nullptr;
};

TEST_P(InstallE2E, TheSampleFromWelcomeToComplete) {
  ASSERT_NO_FATAL_FAILURE(WalkToSummary());
  // A file named like the uninstaller in the TempFolder before the run is
  // none of the package's: the run puts its own there.
  const std::string work = WorkFolderIn(temp_);
  ASSERT_FALSE(work.empty());
  WriteWholeFile(work + "unzpk32.ex_", "uninstaller stand-in");
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup complete"));
  EXPECT_FALSE(WaitForWindow(process_.Id(), nullptr, "File Exists", 0));

  // Every file with its bytes; the NOT entry is not there.
  const std::string d = dest_ + "\\";
  EXPECT_EQ(ReadWholeFile(d + "notes.txt"), Sample("files/notes.txt"));
  EXPECT_EQ(ReadWholeFile(d + "readme.txt"), Sample("files/readme.txt"));
  EXPECT_EQ(ReadWholeFile(GetSystemDir() + "\\sunrise.dat"), Sample("files/extras/sunrise.dat"));
  EXPECT_EQ(ReadWholeFile(d + "docs\\guide.txt"), Sample("files/docs/guide.txt"));
  EXPECT_EQ(ReadWholeFile(d + "docs\\keys.txt"), Sample("files/docs/keys.txt"));
  EXPECT_EQ(ReadWholeFile(d + "samples\\welcome.txt"), Sample("files/extras/welcome.txt"));
  EXPECT_EQ(ReadWholeFile(d + "samples\\ideas.txt"), Sample("files/extras/ideas.txt"));
  EXPECT_FALSE(FileExists(d + "samples\\unused.txt"));
  // settings.ini: the packed file with the two INI values written into it.
  EXPECT_EQ(IniValue(d + "settings.ini", "Options", "Owner"), "Ann Example");
  EXPECT_EQ(IniValue(d + "settings.ini", "Options", "Serial"), "");
  // Registry values with their types and bytes.
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, "Software\\Sunrise\\Notes", "InstallDir"),
            std::make_pair(DWORD{REG_SZ}, dest_ + '\0'));
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, "Software\\Sunrise\\Notes", "Owner"),
            std::make_pair(DWORD{REG_SZ}, std::string("Ann Example ()") + '\0'));
  // Shortcuts.
  const std::string group = CommonProgramsFolder() + "Sunrise Notes\\";
  const testing::LinkFields notes = testing::ReadLink(group + "Sunrise Notes.lnk");
  EXPECT_EQ(notes.path, d + "notes.txt");
  EXPECT_EQ(notes.arguments, "");
  EXPECT_EQ(notes.workFolder, dest_);
  EXPECT_EQ(notes.iconFile, d + "notes.txt");
  EXPECT_EQ(notes.iconIndex, 0);
  const testing::LinkFields guide = testing::ReadLink(group + "User's Guide.lnk");
  EXPECT_EQ(guide.path, d + "docs\\guide.txt");
  EXPECT_EQ(guide.workFolder, "");
  EXPECT_EQ(guide.iconFile, d + "docs\\guide.txt");
  // The undo log: no line for the COPY1 settings.ini, none for INI values into it.
  const std::vector<std::string> log = {"16",
                                        "Sunrise Notes",
                                        d + "notes.txt",
                                        d + "readme.txt",
                                        GetSystemDir() + "\\sunrise.dat",
                                        d + "docs\\guide.txt",
                                        d + "docs\\keys.txt",
                                        d + "samples\\welcome.txt",
                                        d + "samples\\ideas.txt",
                                        group + "Sunrise Notes.lnk",
                                        group + "User's Guide.lnk"};
  EXPECT_EQ(SplitLines(ReadWholeFile(d + "uninstall.uni")), log);
  // The uninstaller and its entry.
  EXPECT_TRUE(ReadWholeFile(GetWindowsDir() + "\\unplenvast.exe") == ExpectedUninstaller());
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"),
            std::make_pair(DWORD{REG_SZ}, std::string("Sunrise Notes 2.1 (remove only)") + '\0'));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
            std::make_pair(DWORD{REG_SZ}, GetWindowsDir() + "\\unplenvast.exe \"" + d + "uninstall.uni\"" + '\0'));
  // The progress window has closed itself: the wizard is the only form left with that caption.
  int forms = 0;
  for (HWND window : WindowsOf(process_.Id(), true)) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    forms += std::string(name) == "ZpkForm" && TextOf(window) == "Setup";
  }
  EXPECT_EQ(forms, 1);

  ASSERT_TRUE(PressButton(wizard_, "&Finish"));
  EXPECT_EQ(process_.WaitExit(kWait), 0);
  EXPECT_EQ(WorkFolderIn(temp_), "");
}

}  // namespace
}  // namespace zpk::e2e

namespace zpk::e2e {
namespace {

// The round trip: the sample installed through the wizard with the
// uninstaller that setup.exe carries, then the command of the uninstall
// entry, started as the program list would start it, answered Yes.
TEST_P(InstallE2E, RoundTripThroughTheUninstallEntry) {
  ASSERT_NO_FATAL_FAILURE(WalkToSummary());
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup complete"));
  ASSERT_TRUE(PressButton(wizard_, "&Finish"));
  ASSERT_EQ(process_.WaitExit(kWait), kExitInstalled);

  // The carried uninstaller and the entry's details.
  EXPECT_TRUE(ReadWholeFile(GetWindowsDir() + "\\unplenvast.exe") == ExpectedUninstaller());
  const std::string d = dest_ + "\\";
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"),
            std::make_pair(DWORD{REG_SZ}, dest_ + '\0'));
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "NoModify"),
            std::make_pair(DWORD{REG_DWORD}, std::string("\1\0\0\0", 4)));
  const std::string group = CommonProgramsFolder() + "Sunrise Notes";
  ASSERT_TRUE(FileExists(group + "\\Sunrise Notes.lnk"));

  // The command exactly as the entry holds it: program, blank, arguments.
  std::string command = RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString").second;
  command.resize(command.find('\0'));
  const size_t blank = command.find(' ');
  ASSERT_NE(blank, std::string::npos);
  Process uninstaller;
  ASSERT_TRUE(uninstaller.Start(command.substr(0, blank), command.substr(blank + 1), folder_));
  HWND question = WaitForMessageBox(uninstaller.Id(), kWait);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(MessageBoxText(question), "Are you sure you want to remove Sunrise Notes and all of its components?");
  ASSERT_TRUE(PressButtonId(question, IDYES));
  HWND report = nullptr;
  ASSERT_TRUE(Eventually(
      [&] {
        report = WaitForMessageBox(uninstaller.Id(), 0);
        return report && report != question && IsWindow(report);
      },
      kWait));
  // The library that the sample puts into the system folder stays, named.
  EXPECT_NE(MessageBoxText(report).find(GetSystemDir() + "\\sunrise.dat"), std::string::npos) << MessageBoxText(report);
  ASSERT_TRUE(PressButtonId(report, IDOK));
  EXPECT_EQ(uninstaller.WaitExit(kWait), 0);

  for (const std::string& gone :
       {d + "notes.txt", d + "readme.txt", d + "docs", d + "samples", d + "uninstall.uni", group})
    EXPECT_EQ(GetFileAttributesA(gone.c_str()), INVALID_FILE_ATTRIBUTES) << gone;
  EXPECT_EQ(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  // What the undo log does not name stays: the COPY1 settings.ini with the
  // INI values written into it (and so its folder), the registry values,
  // the file in the system folder, and the uninstaller shared by every
  // application.
  EXPECT_EQ(IniValue(d + "settings.ini", "Options", "Owner"), "Ann Example");
  EXPECT_EQ(RawValue(HKEY_CURRENT_USER, "Software\\Sunrise\\Notes", "InstallDir"),
            std::make_pair(DWORD{REG_SZ}, dest_ + '\0'));
  EXPECT_TRUE(FileExists(GetSystemDir() + "\\sunrise.dat"));
  EXPECT_TRUE(FileExists(GetWindowsDir() + "\\unplenvast.exe"));

  // Once more, silently: nothing to remove.
  Process again;
  ASSERT_TRUE(again.Start(GetWindowsDir() + "\\unplenvast.exe", "/S \"" + d + "uninstall.uni\"", folder_));
  EXPECT_EQ(again.WaitExit(kWait), kExitPackageDamaged);
}

INSTANTIATE_TEST_SUITE_P(Package, InstallE2E, ::testing::Values(Shape::Folder, Shape::OneFile),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return info.param == Shape::Folder ? "Folder" : "OneFile";
                         });

}  // namespace
}  // namespace zpk::e2e
