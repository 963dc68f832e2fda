// A package built from a setup script with the setup.exe under test beside
// it, and that setup started up to its wizard: the start of the
// whole-program tests. The test target defines ZPK_SETUP_EXE.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "driver.h"
#include "tools/zpkbuild/builder.h"

namespace zpk::e2e {

// `script` and `folder` as Windows paths; volume_size -1 takes the script's,
// and an empty compression the script's.
inline void PackWithSetup(const std::string& script, const std::string& folder, int64_t volume_size = -1,
                          const std::string& compression = "") {
  zpkbuild::BuildOptions options;
  options.Script = script;
  options.OutDir = folder;
  options.VolumeSize = volume_size;
  options.Compression = compression;
  zpkbuild::BuildPackage(options);
  ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_SETUP_EXE), folder + "setup.exe"));
}

// The package as one file that carries it, made from the setup.exe under
// test into `folder`; answers its file name (empty after a failure).
inline std::string PackAsOneFile(const std::string& script, const std::string& folder) {
  zpkbuild::BuildOptions options;
  options.Script = script;
  options.OutDir = folder;
  options.SetupExe = HostPathToWindows(ZPK_SETUP_EXE);
  options.SingleFile = true;
  const zpkbuild::BuildResult result = zpkbuild::BuildPackage(options);
  EXPECT_TRUE(FileExists(folder + result.SetupProgram)) << result.SetupProgram;
  // Nothing beside it: the one file needs nothing.
  EXPECT_FALSE(FileExists(folder + "Setup.zyz"));
  EXPECT_FALSE(FileExists(folder + "setup.exe"));
  return result.SetupProgram;
}

// Starts the folder's setup.exe (TMP and TEMP set to `temp`) and waits for
// the background window with this caption and then the wizard; answers the
// wizard, or null when either does not come.
inline HWND StartToWizard(Process& process, const std::string& folder, const std::string& temp,
                          const char* background_caption, const std::string& program = "setup.exe") {
  constexpr int kStartWait = 20000;
  if (!process.Start(folder + program, "", folder, temp)) return nullptr;
  if (!WaitForWindow(process.Id(), nullptr, background_caption, kStartWait)) return nullptr;
  return WaitForWindow(process.Id(), "ZpkForm", "Setup", kStartWait);
}

// Walks the sample's wizard from its welcome page to the destination page:
// the licence accepted, the password "demo", the name "Ann". False when a
// page does not come.
inline bool WalkSampleToDestination(HWND wizard) {
  constexpr int kPageWait = 20000;
  const auto press = [&](const char* button, const char* heading) {
    return PressAndWaitForPage(wizard, button, heading, kPageWait);
  };
  return press("&Next >", "License Agreement") && press("&Yes", "Readme information") &&
         press("&Next >", "Password") && TypeIntoVisibleEdit(wizard, "demo") && press("&Next >", "User information") &&
         TypeIntoVisibleEdit(wizard, "Ann") &&
         Eventually([&] { return IsWindowEnabled(FindChild(wizard, "Button", "&Next >")) != FALSE; }, kPageWait) &&
         press("&Next >", "Destination Folder");
}

}  // namespace zpk::e2e
