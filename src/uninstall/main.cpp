// unplenvast.exe: the uninstaller, started from the uninstall entry with the
// undo log's path.
#include <windows.h>

#include "ui/message_box.h"
#include "uninstall/uninstaller.h"
#include "uninstall/windows_uninstall_system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  int code = zpk::kUninstallIncomplete;
  zpk::ui::Guarded([&] {
    zpk::WindowsUninstallSystem system;
    code = zpk::RunUninstaller(commandLine ? commandLine : "", system);
  });
  return code;
}
