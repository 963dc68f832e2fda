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
}  // namespace zpk
