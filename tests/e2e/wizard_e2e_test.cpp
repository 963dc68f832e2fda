// The sample package walked through the real wizard of the real setup.exe:
// the licence accepted, a wrong and then the right password, the user's
// name, a destination of the test's own, the Custom type with one component
// unmarked, up to the Summary page; then Cancel Setup ends it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "script/exit_codes.h"
#include "common/files.h"
#include "driver.h"
#include "packed_setup.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

class WizardE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceFolders(temp_);
    ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_SCRIPT), folder_));
    wizard_ = StartToWizard(process_, folder_, temp_, "Sunrise Notes 2.1 Setup");
    ASSERT_NE(wizard_, nullptr);
  }
  void TearDown() override { process_.Kill(); }

  // Presses a wizard button and waits until the page heading changes to `heading`.
  void Press(const char* button, const char* heading) {
    ASSERT_TRUE(PressAndWaitForPage(wizard_, button, heading, kWait)) << button << " -> " << heading;
  }
  bool NextEnabled() { return IsWindowEnabled(FindChild(wizard_, "Button", "&Next >")) != FALSE; }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  Process process_;
  HWND wizard_ = nullptr;
};

TEST_F(WizardE2E, TheSampleFromWelcomeToSummary) {
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "License Agreement"));
  ASSERT_NO_FATAL_FAILURE(Press("&Yes", "Readme information"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Password"));

  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "DEMO"));
  ASSERT_TRUE(PressButton(wizard_, "&Next >"));
  HWND box = WaitForMessageBox(process_.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "Error");
  EXPECT_EQ(MessageBoxText(box),
            "The entered password is incorrect.\r\nPlease retype it and press Next or click Cancel to abort Setup.");
  ASSERT_TRUE(PressButtonId(box, IDOK));
  ASSERT_TRUE(Eventually([&] { return !IsWindow(box); }, kWait));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "demo"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "User information"));

  EXPECT_FALSE(NextEnabled());  // the name is required
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "Ann Example"));
  EXPECT_TRUE(Eventually([&] { return NextEnabled(); }, kWait));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Destination Folder"));

  EXPECT_EQ(VisibleEditText(wizard_), "C:\\Program Files\\Sunrise Notes");
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, folder_ + "Sunrise"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Setup Type"));
  ASSERT_TRUE(PressButton(wizard_, "C&ustom"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Select optional components"));

  // Help Files (the second entry) unmarked with the space bar, as a user would.
  HWND list = FindChild(wizard_, "ListBox", nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start Menu entries"));
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "Start copying files"));

  const std::string summary = VisibleEditText(wizard_);
  EXPECT_NE(summary.find("Destination Path: \r\n " + folder_ + "Sunrise\r\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("StartMenu Path: \r\n Sunrise Notes"), std::string::npos) << summary;
  EXPECT_NE(summary.find(" Name: Ann Example"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Components:\r\n Program Files"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Help Files"), std::string::npos) << summary;

  ASSERT_TRUE(PressButton(wizard_, "&Cancel"));
  HWND dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressButton(dialog, "&Yes"));
  EXPECT_EQ(process_.WaitExit(kWait), kExitCancelled);
  EXPECT_EQ(WorkFolderIn(temp_), "");
}

// While one setup runs, a second one (any package of this engine) changes
// nothing: unattended it ends with its exit code and says so in its log;
// windowed it asks, and Cancel ends it with that code. The first goes on.
TEST_F(WizardE2E, ASecondSetupWhileOneRunsSaysSoAndChangesNothing) {
  const std::string log = folder_ + "second.log";
  Process silent;
  ASSERT_TRUE(silent.Start(folder_ + "setup.exe",
                           "/VERYSILENT /PASSWORD=demo /NAME=Ann \"/DIR=" + folder_ + "second\" \"/LOG=" + log + "\"",
                           folder_, temp_));
  EXPECT_EQ(silent.WaitExit(kWait), kExitAlreadyRunning);
  EXPECT_NE(ReadWholeFile(log).find("Another setup is running on this computer"), std::string::npos);
  EXPECT_FALSE(DirExists(folder_ + "second"));

  Process windowed;
  ASSERT_TRUE(windowed.Start(folder_ + "setup.exe", "", folder_, temp_));
  HWND box = WaitForMessageBox(windowed.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box),
            "Another setup is running on this computer. Click Retry when it has finished, or Cancel to quit.");
  ASSERT_TRUE(PressButtonId(box, IDCANCEL));
  EXPECT_EQ(windowed.WaitExit(kWait), kExitAlreadyRunning);

  // The first is undisturbed.
  ASSERT_NO_FATAL_FAILURE(Press("&Next >", "License Agreement"));
}

}  // namespace
}  // namespace zpk::e2e
