// The windows at 96, 144 and 192 DPI: the real setup.exe started with the
// display's DPI set for new programs (HKCU\Control Panel\Desktop LogPixels,
// which Wine reads when a program starts), the wizard walked page by page and
// the progress window held by the File Exists question. Each window's client
// area and a button have their design size times DPI / 96, and every shown
// control lies inside its page (its parent window's client area).
//
// Runs alone (RUN_SERIAL in tests/e2e/CMakeLists.txt): every program started
// while the DPI is changed would take it. The old value is put back at the end
// of each case, also when it fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/numbers.h"
#include "driver.h"
#include "packed_setup.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

// The DPI for programs started while it lives; the value before comes back.
class DisplayDpi {
 public:
  explicit DisplayDpi(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    nullptr, &key_, nullptr);
    DWORD size = sizeof old_, type = 0;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
    set_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
           ERROR_SUCCESS;
  }
  ~DisplayDpi() {
    if (had_)
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }
  DisplayDpi(const DisplayDpi&) = delete;
  DisplayDpi& operator=(const DisplayDpi&) = delete;
  bool Set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
  bool set_ = false;
};

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

SIZE WindowSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Every shown child window (any depth) that does not lie inside its parent's
// client area, as "class 'text' at l,t-r,b outside W x H" lines.
std::vector<std::string> ControlsOutside(HWND window) {
  std::vector<std::string> outside;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const SIZE area = ClientSize(window);
    if (r.left < 0 || r.top < 0 || r.right > area.cx || r.bottom > area.cy) {
      char name[64] = "";
      GetClassNameA(child, name, sizeof name);
      outside.push_back(std::string(name) + " '" + TextOf(child) + "' at " + std::to_string(r.left) + "," +
                        std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                        " outside " + std::to_string(area.cx) + " x " + std::to_string(area.cy));
    }
    for (std::string& line : ControlsOutside(child)) outside.push_back(std::move(line));
  }
  return outside;
}

// The wizard's notebook reaches 2 design pixels past the window's right edge
// (its design place, 139 + 321 in 458); the pages themselves and their
// controls must fit. So the notebook is checked from its pages down.
std::vector<std::string> PageControlsOutside(HWND wizard) {
  std::vector<std::string> outside;
  for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    if (!IsWindowVisible(child) || std::string(name) != "ZpkPanel") continue;
    for (std::string& line : ControlsOutside(child)) outside.push_back(std::move(line));
  }
  return outside;
}

class DpiE2E : public ::testing::TestWithParam<int> {
 protected:
  int Scaled(int design) const { return ScaleForDpi(design, GetParam()); }

  // The wizard's and its buttons' sizes, and every page's controls inside it.
  void ExpectPageFits(HWND wizard, const char* page) {
    const SIZE client = ClientSize(wizard);
    EXPECT_EQ(client.cx, Scaled(458)) << page;
    EXPECT_EQ(client.cy, Scaled(323)) << page;
    // The one button of every page, at 217, 293, 75 x 23: its edges scaled.
    HWND back = FindChild(wizard, "Button", "< &Back");
    ASSERT_NE(back, nullptr) << page;
    EXPECT_EQ(WindowSize(back).cx, Scaled(217 + 75) - Scaled(217)) << page;
    EXPECT_EQ(WindowSize(back).cy, Scaled(293 + 23) - Scaled(293)) << page;
    for (const std::string& line : PageControlsOutside(wizard)) ADD_FAILURE() << page << ": " << line;
  }
};

TEST_P(DpiE2E, WizardPagesScaleAndKeepTheirControlsInside) {
  DisplayDpi dpi(static_cast<DWORD>(GetParam()));
  ASSERT_TRUE(dpi.Set());
  testing::TempFolder dir;
  const std::string folder = dir.Path(), temp = folder + "temp\\";
  ForceFolders(temp);
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder));
  Process process;
  HWND wizard = StartToWizard(process, folder, temp, "Sunrise Notes 2.1 Setup");
  ASSERT_NE(wizard, nullptr);
  const auto press = [&](const char* button, const char* heading) {
    ASSERT_TRUE(PressAndWaitForPage(wizard, button, heading, kWait)) << button << " -> " << heading;
    ExpectPageFits(wizard, heading);
  };
  ExpectPageFits(wizard, "Welcome");
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "License Agreement"));
  ASSERT_NO_FATAL_FAILURE(press("&Yes", "Readme information"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Password"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard, "demo"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "User information"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard, "Ann Example"));
  ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(FindChild(wizard, "Button", "&Next >")) != FALSE; }, kWait));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Destination Folder"));
  ASSERT_TRUE(TypeIntoVisibleEdit(wizard, folder + "Sunrise"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Setup Type"));
  ASSERT_TRUE(PressButton(wizard, "C&ustom"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Select optional components"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Start Menu entries"));
  ASSERT_NO_FATAL_FAILURE(press("&Next >", "Start copying files"));

  ASSERT_TRUE(PressButton(wizard, "&Cancel"));
  HWND question = WaitForWindow(process.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(ClientSize(question).cx, Scaled(367));
  for (const std::string& line : ControlsOutside(question)) ADD_FAILURE() << "Cancel Setup: " << line;
  ASSERT_TRUE(PressButton(question, "&Yes"));
  EXPECT_EQ(process.WaitExit(kWait), kExitCancelled);
}

TEST_P(DpiE2E, ProgressWindowAndFileExistsScale) {
  DisplayDpi dpi(static_cast<DWORD>(GetParam()));
  ASSERT_TRUE(dpi.Set());
  testing::TempFolder dir;
  const std::string folder = dir.Path(), temp = folder + "temp\\", dest = folder + "dest\\";
  ForceFolders(temp);
  ForceFolders(dest);
  // A file of the package already there: File Exists holds the progress window.
  WriteWholeFile(dest + "notes.txt", "an older Sunrise Notes\r\n");
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder));
  Process process;
  ASSERT_TRUE(process.Start(folder + "setup.exe",
                            "/SILENT /PASSWORD=demo /NAME=Ann /NOICONS /NORESTART \"/DIR=" +
                                dest.substr(0, dest.size() - 1) + "\"",
                            folder, temp));
  HWND exists = WaitForWindow(process.Id(), "ZpkForm", "File Exists", kWait);
  HWND progress = WaitForWindow(process.Id(), "ZpkForm", "Setup", kWait);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(ClientSize(progress).cx, Scaled(312));
  EXPECT_EQ(ClientSize(progress).cy, Scaled(106));
  for (const std::string& line : ControlsOutside(progress)) ADD_FAILURE() << "progress: " << line;
  ASSERT_NE(exists, nullptr);
  EXPECT_EQ(ClientSize(exists).cx, Scaled(488));
  EXPECT_EQ(ClientSize(exists).cy, Scaled(127));
  for (const std::string& line : ControlsOutside(exists)) ADD_FAILURE() << "File Exists: " << line;
  ASSERT_TRUE(PressButton(exists, "&Cancel"));
  EXPECT_EQ(process.WaitExit(kWait), kExitAborted);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DpiE2E, ::testing::Values(96, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace zpk::e2e
