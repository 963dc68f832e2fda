// The uninstaller that setup.exe carries: setup.exe itself. Started under
// the uninstaller's name (unplenvast.exe) it runs the uninstaller instead of
// the setup. A program of its own would bring a second copy of the C++
// runtime and the window layer (282 KB, 125 KB compressed): more than the
// setup's size budget holds; as a part of setup.exe it costs only its code.
#pragma once

#include <string>

namespace zpk {

// True when the running program's file name is the uninstaller's.
bool RunsAsUninstaller();
// The uninstaller on the running program's command line; its exit code.
int RunCarriedUninstaller();
// Copies the running program to path (the TempFolder's unzpk32.ex_, which
// the run copies to the Windows folder); false when it cannot.
bool WriteCarriedUninstaller(const std::string& path);
// Before the run: TempFolder's unzpk32.ex_ is this program (a file of that
// name that the package extracts during the run takes its place).
void ProvideCarriedUninstaller(const std::string& tempFolder);

}  // namespace zpk
