// Whole-program tests of the start-up: the real setup.exe under Wine,
// driven from this process through its windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "script/exit_codes.h"
#include "common/files.h"
#include "common/strings.h"
#include "driver.h"
#include "package/writer.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

// Names in a folder ("." and ".." left out).
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do
    if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, "..")) names.insert(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// What the display shows, not what the window list says (the two part under
// Wine when a window is buried): a point of the window's client area shows
// the form colour, and the middle of its caption bar shows something else.
bool ClientAreaOnScreen(HWND window) {
  POINT corner{4, 0};
  RECT client;
  GetClientRect(window, &client);
  corner.y = client.bottom - 4;
  ClientToScreen(window, &corner);
  return ScreenPixel(corner.x, corner.y) == GetSysColor(COLOR_BTNFACE);
}
bool CaptionBarOnScreen(HWND window) {
  RECT bounds;
  GetWindowRect(window, &bounds);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  return ScreenPixel((bounds.left + bounds.right) / 2, (bounds.top + client.y) / 2) != GetSysColor(COLOR_BTNFACE);
}

// A package folder of the test's own with a copy of setup.exe in it, and a
// temporary folder of its own that the program gets as TMP and TEMP (so
// tests running side by side do not see each other's temporary folders).
class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceFolders(temp_);
    ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_SETUP_EXE), folder_ + "setup.exe"));
  }
  // Before the folder goes: the program may hold files in it.
  void TearDown() override { process_.Kill(); }
  void Start(const std::string& arguments = "") {
    ASSERT_TRUE(process_.Start(folder_ + "setup.exe", arguments, folder_, temp_));
  }
  // A sound package: waits for the main window and then the wizard.
  void StartGoodPackage(HWND& main, HWND& wizard);
  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  Process process_;
};

const char* kScript =
    "[Background]\r\nCaption=E2E Setup\r\nlbl=End to end\r\n"
    "[General]\r\nAppname=E2E App\r\n"
    "[Files]\r\nDefaultFolder=%programfiles%\\E2E\r\nComponents=1\r\nC1=Main\r\n[Main]\r\nSize=1\r\n";

void StartupE2E::StartGoodPackage(HWND& main, HWND& wizard) {
  WritePackage(folder_, {{"Setup.idx", "setup.zpk", kScript}, {"Data.idx", "%appfolder%\\a.txt", "a"}});
  ASSERT_NO_FATAL_FAILURE(Start());
  main = WaitForWindow(process_.Id(), nullptr, "E2E Setup", kWait);
  ASSERT_NE(main, nullptr);
  wizard = WaitForWindow(process_.Id(), "ZpkForm", "Setup", kWait);
  ASSERT_NE(wizard, nullptr);
}

TEST_F(StartupE2E, MissingVolumeShowsTheFatalErrorAndCreatesNothing) {
  WritePackage(folder_, {{"Setup.idx", "setup.zpk", kScript}});
  DeleteFileAt(folder_ + "Setup.zyz");
  Start();
  HWND box = WaitForMessageBox(process_.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "Fatal Error");
  EXPECT_EQ(MessageBoxText(box),
            "The files SETUP.ZYZ and SETUP.IDX could not be found. Thees files are required to start the "
            "installation.\r\n\r\nPlease obtain a new copy of the installation package.");
  // The box is the only window of the program.
  for (HWND window : WindowsOf(process_.Id(), true)) EXPECT_EQ(window, box);
  ASSERT_TRUE(PressButtonId(box, IDOK));
  EXPECT_EQ(process_.WaitExit(kWait), kExitPackageDamaged);
  EXPECT_TRUE(Entries(temp_).empty());
}

TEST_F(StartupE2E, GoodPackageShowsTheBackgroundThenTheWizard) {
  HWND main = nullptr, wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartGoodPackage(main, wizard));
  EXPECT_NE(FindChild(wizard, "Button", "&Next >"), nullptr);
  // One task-bar button, "Setup": the application window owns the forms.
  HWND application = WaitForWindow(process_.Id(), "ZpkApplication", "Setup", kWait);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(GetWindow(main, GW_OWNER), application);
  EXPECT_EQ(GetWindow(wizard, GW_OWNER), main);  // so it stays in front of the background
  RECT bounds;
  GetWindowRect(main, &bounds);
  EXPECT_EQ(bounds.left, 0);  // placed on screen by the script's defaults
  // The private temporary folder holds the script and the copy of Data.idx.
  const std::string work = WorkFolderIn(temp_);
  ASSERT_FALSE(work.empty());
  EXPECT_TRUE(FileExists(work + "Setup.zpk"));
  EXPECT_TRUE(FileExists(work + "Data.idx"));
}

TEST_F(StartupE2E, DebugSwitchMarksTheCaption) {
  WritePackage(folder_, {{"Setup.idx", "setup.zpk", kScript}, {"Data.idx", "%appfolder%\\a.txt", "a"}});
  Start("/debug");
  EXPECT_NE(WaitForWindow(process_.Id(), nullptr, "E2E Setup [DEBUG]", kWait), nullptr);
  process_.Kill();
  Process plain;
  ASSERT_TRUE(plain.Start(folder_ + "setup.exe", "/DEBUG", folder_, temp_));
  EXPECT_NE(WaitForWindow(plain.Id(), nullptr, "E2E Setup", kWait), nullptr);
  plain.Kill();
}

TEST_F(StartupE2E, UnreadableScriptShowsError09) {
  // The script's line names a volume that is not there: result 6.
  WritePackage(folder_, {{"Data.idx", "%appfolder%\\a.txt", "a"}});
  WriteWholeFile(folder_ + "Setup.idx", "setup.zpk*Setup.z07*0*10*20\r\n");
  Start();
  HWND box = WaitForMessageBox(process_.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "");
  EXPECT_EQ(MessageBoxText(box),
            "Error 09-6: SETUP.ZYZ / SETUP.IDX corrupted. Please obtain a new copy of the installation package");
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);  // no window owns it
  ASSERT_TRUE(PressButtonId(box, IDOK));
  // The start-up goes on: the wizard opens all the same.
  EXPECT_NE(WaitForWindow(process_.Id(), "ZpkForm", "Setup", kWait), nullptr);
}

TEST_F(StartupE2E, ClosingTheMainWindowAsksCancelSetup) {
  HWND main = nullptr, wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartGoodPackage(main, wizard));

  RequestClose(main);
  HWND dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(FindChild(dialog, "Static",
                      "The installation is not yet completed!\r\nIf you cancel setup now, you can not use the "
                      "installed software.\r\n\r\nChoose \"No\" to continue with setup now, or click \"Yes\" to "
                      "abort the installation.\r\n\r\nAre you sure you want to cancel the installation?"),
            nullptr);
  ASSERT_TRUE(PressButton(dialog, "&No"));
  for (int i = 0; i < 100 && IsWindowVisible(dialog); ++i) Sleep(20);
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(process_.Running());

  // The wizard hands its own close on to the main window: the same question.
  RequestClose(wizard);
  dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressButton(dialog, "&No"));
  for (int i = 0; i < 100 && IsWindowVisible(dialog); ++i) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(wizard));

  RequestClose(main);
  dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressButton(dialog, "&Yes"));
  EXPECT_EQ(process_.WaitExit(kWait), kExitCancelled);
  // Nothing reads the private temporary folder after the end: it is gone.
  EXPECT_TRUE(Entries(temp_).empty());
}

TEST_F(StartupE2E, ClosingTheTaskBarWindowAsksCancelSetupToo) {
  HWND main = nullptr, wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartGoodPackage(main, wizard));
  HWND application = WaitForWindow(process_.Id(), "ZpkApplication", "Setup", kWait);
  ASSERT_NE(application, nullptr);
  RequestClose(application);
  HWND dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressButton(dialog, "&No"));
  for (int i = 0; i < 100 && IsWindowVisible(dialog); ++i) Sleep(20);
  EXPECT_FALSE(IsWindowVisible(dialog));
  for (HWND window : {application, main, wizard}) EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(wizard));
  EXPECT_TRUE(process_.Running());
}

TEST_F(StartupE2E, TheWizardStaysInFrontOfTheBackground) {
  HWND main = nullptr, wizard = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartGoodPackage(main, wizard));
  RECT w;
  GetWindowRect(wizard, &w);
  // Clicks on the background beside the wizard, twice, as a user who lost it would.
  for (int i = 0; i < 2; ++i) {
    ClickAt(w.left / 2, w.bottom + 40);
    Sleep(300);
  }
  EXPECT_TRUE(IsWindowVisible(wizard));
  EXPECT_TRUE(Eventually([&] { return ClientAreaOnScreen(wizard); }, 2000));
  // The Cancel Setup question too, and after No the wizard is still in front.
  RequestClose(main);
  HWND dialog = WaitForWindow(process_.Id(), nullptr, "Cancel Setup", kWait);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Eventually([&] { return CaptionBarOnScreen(dialog); }, 2000));
  ASSERT_TRUE(PressButton(dialog, "&No"));
  for (int i = 0; i < 100 && IsWindowVisible(dialog); ++i) Sleep(20);
  ClickAt(w.left / 2, w.bottom + 40);
  Sleep(300);
  EXPECT_TRUE(Eventually([&] { return ClientAreaOnScreen(wizard); }, 2000));
}

TEST_F(StartupE2E, AStartupErrorIsShownInFrontWithTheBackgroundOnScreen) {
  // The third character of Groups is not a digit: the reading stops there.
  WritePackage(folder_, {{"Setup.idx", "setup.zpk",
                          "[Background]\r\nCaption=E2E Setup\r\n[Files]\r\nComponents=1\r\nC1=Main\r\n"
                          "[Main]\r\nGroups=11x\r\n"},
                         {"Data.idx", "%appfolder%\\a.txt", "a"}});
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND box = WaitForMessageBox(process_.Id(), kWait);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "Setup");
  EXPECT_EQ(MessageBoxText(box), "'x' is not a valid integer value\r\n[Main] Groups is '11x': three digits 0 or 1.");
  HWND wizard = WaitForWindow(process_.Id(), "ZpkForm", "Setup", kWait);
  HWND main = WaitForWindow(process_.Id(), nullptr, "E2E Setup", kWait);
  ASSERT_NE(wizard, nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(wizard));
  // The box lies inside the wizard's area: it is not covered by it.
  EXPECT_TRUE(Eventually([&] { return CaptionBarOnScreen(box); }, 3000));
  RECT bounds;
  GetWindowRect(main, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_TRUE(IsWindowVisible(main));
  ASSERT_TRUE(PressButtonId(box, IDOK));
  // The program goes on with the wizard.
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(wizard));
}

}  // namespace
}  // namespace zpk::e2e
