// A DLL named like a system DLL and planted beside setup.exe (a downloads
// folder) is not loaded. Under Wine such a DLL is taken at all only when
// native DLLs of that name are preferred: the test runs with WINEDLLOVERRIDES
// saying so (tests/e2e/CMakeLists.txt), which the programs it starts inherit.
// The control, the same program without its first step, shows that the
// planted DLL is then really loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "driver.h"
#include "package/writer.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;

// uxtheme.dll: loaded late, by the windowing side and by COMCTL32 (which the
// program itself imports at first use), under Wine as on Windows.
constexpr const char* kPlantedName = "uxtheme";

// Whether the process has created its wizard window (hidden or not): by
// then every window and control of the program exists.
bool WizardCreated(DWORD pid) {
  for (HWND window : WindowsOf(pid, false)) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "ZpkForm" && TextOf(window) == "Setup") return true;
  }
  return false;
}

// Runs `exe` from a package folder holding the planted DLL until its wizard
// exists or it ends; answers whether the DLL left its marker. The script
// keeps the background off the screen, so that the run covers nothing that
// tests beside it look at.
bool PlantedDllLoaded(const std::string& exe, long& exit_code, bool& wizard_created) {
  testing::TempFolder dir;
  const std::string folder = dir.Path();
  ForceFolders(folder + "temp");
  WritePackage(folder,
               {{"Setup.idx", "setup.zpk", "[Background]\r\nCaption=Planted\r\nShow=0\r\n[Files]\r\nComponents=0\r\n"},
                {"Data.idx", "%appfolder%\\a.txt", "a"}});
  EXPECT_TRUE(CopyFileTo(HostPathToWindows(exe), folder + "setup.exe"));
  EXPECT_TRUE(CopyFileTo(HostPathToWindows(ZPK_PLANTED_DLL), folder + kPlantedName + ".dll"));
  Process process;
  EXPECT_TRUE(process.Start(folder + "setup.exe", "", folder, folder + "temp\\"));
  Eventually(
      [&] {
        wizard_created = WizardCreated(process.Id());
        return wizard_created || !process.Running();
      },
      kWait);
  exit_code = process.WaitExit(0);
  process.Kill();
  return FileExists(folder + "planted.marker");
}

TEST(DllPlanting, ADllBesideTheProgramNamedLikeASystemDllIsNotLoaded) {
  long code = 0;
  bool wizard = false;
  // The control: without the restriction the planted DLL is loaded (and ends the program).
  EXPECT_TRUE(PlantedDllLoaded(ZPK_UNMENDED_EXE, code, wizard));
  EXPECT_EQ(code, 77);
  // setup.exe: the system's DLL is loaded, and the program runs on to its windows.
  EXPECT_FALSE(PlantedDllLoaded(ZPK_SETUP_EXE, code, wizard));
  EXPECT_TRUE(wizard);
}

}  // namespace
}  // namespace zpk::e2e
