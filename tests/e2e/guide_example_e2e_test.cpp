// The complete small example of the author's guide (docs/example), built by
// the builder and installed through the real windows of the real setup.exe,
// so that the guide cannot drift from what the engine does. What the run
// writes outside the test's folder is removed before and after.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "driver.h"
#include "packed_setup.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

// The one time limit for every wait in this test: page changes, the Next button, and the setup's
// exit.
constexpr int kWait = 20000;

// Removes what the install writes outside the test's folder (the per-user key, the machine's
// uninstall entry and the Start Menu group), so neither an earlier run nor this one leaves
// anything behind.
void RemoveExampleTraces() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Hello Notes");
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion\\uninstall\\Hello Notes");
  RemoveTree(CommonProgramsFolder() + "Hello Notes");
}

// Reads a file of the example's folder as raw bytes, the standard the installed copies are
// compared against byte for byte.
std::string Example(const std::string& name) { return ReadWholeFile(HostPathToWindows(ZPK_EXAMPLE_DIR "/" + name)); }

class GuideExampleE2E : public ::testing::Test {
 protected:
  void SetUp() override { RemoveExampleTraces(); }
  void TearDown() override {
    // An assertion can end the test with the setup still running, so it is killed before its
    // traces are removed.
    process_.Kill();
    RemoveExampleTraces();
  }
  // An ASSERT in a helper only returns from the helper, so each call is wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test there.
  void Press(const char* button, const char* heading) {
    ASSERT_TRUE(PressAndWaitForPage(wizard_, button, heading, kWait)) << button << " -> " << heading;
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "Hello";
  Process process_;
  // Stays null until StartToWizard finds the setup's window with the expected caption.
  HWND wizard_ = nullptr;
};

TEST_F(GuideExampleE2E, BuildsAndInstallsAsTheGuideSays) {
  // The temporary folder handed to the setup must exist before it starts.
  ForceFolders(temp_);
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_EXAMPLE_DIR "/setup.zpk"), folder_));
  wizard_ = StartToWizard(process_, folder_, temp_, "Hello Notes 1.0 Setup");
  ASSERT_NE(wizard_, nullptr);

  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "License Agreement"));
  ASSERT_NO_FATAL_FAILURE(Press("&Yes", "Readme information"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Password"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "hello"));  // the guide's plain [Build] Password
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "User information"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "Ann Example"));
  // Next can still be disabled just after the name is typed, so the test waits until it is enabled
  // before pressing it.
  ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(FindChild(wizard_, "Button", "&Next >")) != FALSE; }, kWait));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Destination Folder"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, dest_));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup Type"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start Menu entries"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start copying files"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup complete"));

  // Typical: both components; the COPY1 file with the INI value written into it.
  const std::string d = dest_ + "\\";
  for (const char* file : {"hello.exe", "readme.txt", "help.txt"})
    EXPECT_EQ(ReadWholeFile(d + file), Example(std::string("files/") + file)) << file;
  // The default "(missing)" makes an absent key fail the comparison with a readable value rather
  // than an empty one.
  char owner[64] = {};
  GetPrivateProfileStringA("Options", "Owner", "(missing)", owner, sizeof owner, (d + "hello.ini").c_str());
  EXPECT_STREQ(owner, "Ann Example");
  std::string folder;
  EXPECT_TRUE(ReadRegistryString(kHkeyCurrentUser, "Software\\Hello Notes", "Folder", folder));
  EXPECT_EQ(folder, dest_);
  const std::string group = CommonProgramsFolder() + "Hello Notes\\";
  EXPECT_TRUE(FileExists(group + "Hello Notes.lnk"));
  EXPECT_TRUE(FileExists(group + "Keyboard Help.lnk"));
  const std::vector<std::string> log = SplitLines(ReadWholeFile(d + "uninstall.uni"));
  // Checked first so that reading the first two lines cannot index past the end.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "16");
  EXPECT_EQ(log[1], "Hello Notes");
  std::string name;
  EXPECT_TRUE(ReadRegistryString(kHkeyLocalMachine,
                                 "software\\microsoft\\windows\\currentversion\\uninstall\\Hello Notes",
                                 "DisplayName", name));
  EXPECT_EQ(name, "Hello Notes (remove only)");

  ASSERT_TRUE(PressButton(wizard_, "&Finish"));
  // Finish ends the setup, and a complete interactive run exits with code 0.
  EXPECT_EQ(process_.WaitExit(kWait), 0);
}

}  // namespace
}  // namespace zpk::e2e
