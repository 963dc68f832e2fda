// setup.exe: the whole program, with an outermost handler around it.
#include <windows.h>

#include <stdlib.h>

#include "app/setup_app.h"
#include "common/system_library.h"
#include "ui/dpi.h"

namespace {

// A setup is started from a downloads folder, where anyone may have left a
// DLL named like a system one: libraries loaded later by name (by us, or by
// the shell and COM on our behalf) come from the system folder only. Taken
// from kernel32 by name, since systems without the call (Windows 7 before
// its update KB2533623) must still run the setup.
void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  const auto set =
      zpk::LibraryEntry<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (!set || !set(kSearchSystem32)) SetDllDirectoryW(L"");  // at least not the current folder
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystemFolder();
  zpk::ui::DeclareDpiAwareness();
  return zpk::RunGuarded([] { return zpk::RunSetup(__argc, __argv); });
}
