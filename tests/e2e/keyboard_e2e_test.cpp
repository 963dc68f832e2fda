// The wizard of the real setup.exe driven with real key presses: Return,
// the keypad's Enter and the mnemonics press Next (Yes, Finish) on every
// page, Escape is the Cancel button (the Cancel Setup question) wherever
// that is enabled and nothing on the Complete page, and the three setup
// types are one group of options for the mouse, the mnemonic and the arrow
// keys alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/system.h"
#include "driver.h"
#include "packed_setup.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;
constexpr WORD kAlt = VK_MENU;

using Strings = std::vector<std::string>;

class KeyboardE2E : public ::testing::Test {
 protected:
  void TearDown() override { process_->Kill(); }

  void Start(const char* background_caption) {
    wizard_ = StartToWizard(*process_, folder_, temp_, background_caption);
    ASSERT_NE(wizard_, nullptr);
  }
  bool OnPage(const char* heading) {
    HWND label = FindChild(wizard_, "Static", heading);
    return label && IsWindowVisible(label);
  }
  // A key into the wizard, then the page with that heading.
  void Key(WORD key, const char* heading, WORD modifier = 0, bool extended = false) {
    ASSERT_TRUE(PressKey(wizard_, key, modifier, extended));
    ASSERT_TRUE(Eventually([&] { return OnPage(heading); }, kWait)) << "key " << key << " -> " << heading;
  }
  // Escape brings the Cancel Setup question; its own Escape (No) leaves
  // the wizard on the page it was on.
  void EscapeAsksAndStays(const char* heading) {
    ASSERT_TRUE(PressKey(wizard_, VK_ESCAPE));
    HWND question = WaitForWindow(process_->Id(), nullptr, "Cancel Setup", kWait);
    ASSERT_NE(question, nullptr) << heading;
    ASSERT_TRUE(PressKey(question, VK_ESCAPE));
    ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(question); }, kWait)) << heading;
    EXPECT_TRUE(OnPage(heading));
    EXPECT_TRUE(process_->Running());
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::unique_ptr<Process> process_ = std::make_unique<Process>();
  HWND wizard_ = nullptr;
};

TEST_F(KeyboardE2E, TheSampleWithKeysFromWelcomeToSummary) {
  ForceFolders(temp_);
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_));
  ASSERT_NO_FATAL_FAILURE(Start("Sunrise Notes 2.1 Setup"));

  ASSERT_NO_FATAL_FAILURE(EscapeAsksAndStays("Welcome to the Sunrise Notes Setup program. This program will "
                                             "install Sunrise Notes on your computer."));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "License Agreement"));
  // Cancel reads "&No" here and is the Escape key all the same, also with
  // the focus in the licence text (clicked into, as a reader does).
  ASSERT_NO_FATAL_FAILURE(EscapeAsksAndStays("License Agreement"));
  HWND licence = FindChild(wizard_, "Edit", nullptr);
  ASSERT_NE(licence, nullptr);
  RECT text{};
  GetWindowRect(licence, &text);
  ClickWhenThere((text.left + text.right) / 2, (text.top + text.bottom) / 2);
  ASSERT_NO_FATAL_FAILURE(EscapeAsksAndStays("License Agreement"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Readme information"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Password", 0, true));  // the keypad's Enter
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "demo"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "User information"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, "Ann Example"));
  ASSERT_NO_FATAL_FAILURE(Key('N', "Destination Folder", kAlt));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard_, folder_ + "Sunrise"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Setup Type"));

  // One option checked at a time, whichever way it is chosen.
  EXPECT_EQ(CheckedRadioButtons(wizard_), Strings{"Typical"});
  HWND typical = FindChild(wizard_, "Button", "Typical");
  HWND custom = FindChild(wizard_, "Button", "C&ustom");
  ASSERT_TRUE(typical && custom);
  const auto click = [](HWND button) {
    RECT r{};
    GetWindowRect(button, &r);
    ClickWhenThere(r.left + 8, (r.top + r.bottom) / 2);
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    const char* checked;
  } steps[] = {
      {"Alt+U", [&] { return PressKey(wizard_, 'U', kAlt); }, "C&ustom"},
      {"Up", [&] { return PressKey(wizard_, VK_UP); }, "Minimal"},
      {"Up", [&] { return PressKey(wizard_, VK_UP); }, "Typical"},
      {"Down", [&] { return PressKey(wizard_, VK_DOWN); }, "Minimal"},
      {"a click on Custom", [&] { return click(custom), true; }, "C&ustom"},
      {"a click on Typical", [&] { return click(typical), true; }, "Typical"},
      {"Alt+U again", [&] { return PressKey(wizard_, 'U', kAlt); }, "C&ustom"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act()) << step.what;
    EXPECT_TRUE(Eventually([&] { return CheckedRadioButtons(wizard_) == Strings{step.checked}; }, 5000))
        << step.what << ": " << ::testing::PrintToString(CheckedRadioButtons(wizard_));
  }
  // The flow follows the option checked: Custom brings its component list.
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Select optional components"));
  ASSERT_NO_FATAL_FAILURE(EscapeAsksAndStays("Select optional components"));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Start Menu entries"));
  // The box, ticked by a click and cleared by the space bar, keeps the focus
  // on this page; on the next one the space bar must not reach it behind the
  // user's back.
  HWND noIcons = FindChild(wizard_, "Button", "Do not create any icons.");
  ASSERT_NE(noIcons, nullptr);
  click(noIcons);
  ASSERT_TRUE(Eventually([&] { return SendMessageA(noIcons, BM_GETCHECK, 0, 0) == BST_CHECKED; }, kWait));
  ASSERT_TRUE(PressKey(wizard_, VK_SPACE));
  ASSERT_TRUE(Eventually([&] { return SendMessageA(noIcons, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, kWait));
  ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Start copying files"));
  ASSERT_TRUE(PressKey(wizard_, VK_SPACE));

  ASSERT_TRUE(PressKey(wizard_, VK_ESCAPE));
  HWND question = WaitForWindow(process_->Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(SendMessageA(noIcons, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_TRUE(PressKey(question, 'Y', kAlt));
  EXPECT_EQ(process_->WaitExit(kWait), kExitCancelled);
}

// A package of one file whose pages are all passed with Return; each way of
// pressing Finish ends the setup from the Complete page, where Escape does
// nothing (Cancel is disabled there).
TEST_F(KeyboardE2E, EveryWayOfPressingFinishEndsTheSetup) {
  const char* const kUninstallKey = "software\\microsoft\\windows\\currentversion\\uninstall\\Keys 1.0";
  struct Case {
    const char* name;
    WORD key, modifier;
    bool extended;
  } cases[] = {{"Return", VK_RETURN, 0, false}, {"the keypad's Enter", VK_RETURN, 0, true}, {"Alt+F", 'F', kAlt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempFolder dir("keys");
    folder_ = dir.Path();
    temp_ = folder_ + "temp\\";
    ForceFolders(temp_);
    ForceFolders(folder_ + "src");
    WriteWholeFile(folder_ + "src\\keys.txt", "keys");
    WriteWholeFile(folder_ + "src\\setup.zpk",
                   "[Background]\r\nCaption=Keys 1.0 Setup\r\n[General]\r\nAppname=Keys 1.0\r\n"
                   "[Finish]\r\nProgramFile=%appfolder%\\keys.txt\r\n"
                   "[Files]\r\nDefaultFolder=" +
                       folder_ + "Keys\r\nCustomSupported=1\r\nComponents=1\r\nC1=Program\r\n"
                                 "[Program]\r\nSize=4\r\nGroups=111\r\n\"%appfolder%\\keys.txt\",keys.txt=\r\n");
    ASSERT_NO_FATAL_FAILURE(PackWithSetup(folder_ + "src\\setup.zpk", folder_));
    process_ = std::make_unique<Process>();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    ASSERT_NO_FATAL_FAILURE(Start("Keys 1.0 Setup"));
    ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Destination Folder"));
    ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Setup Type"));
    ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Start Menu entries"));
    ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Start copying files"));
    ASSERT_NO_FATAL_FAILURE(Key(VK_RETURN, "Setup complete"));
    EXPECT_EQ(ReadWholeFile(folder_ + "Keys\\keys.txt"), "keys");

    ASSERT_TRUE(PressKey(wizard_, VK_ESCAPE));
    EXPECT_EQ(WaitForWindow(process_->Id(), nullptr, "Cancel Setup", 1000), nullptr);
    ASSERT_TRUE(PressKey(wizard_, c.key, c.modifier, c.extended));
    EXPECT_EQ(process_->WaitExit(kWait), kExitInstalled);
    process_->Kill();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteFileAt(GetWindowsDir() + "\\unplenvast.exe");
  }
}

}  // namespace
}  // namespace zpk::e2e
