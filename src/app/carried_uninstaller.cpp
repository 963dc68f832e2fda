/*
 * Runs setup.exe as the uninstaller when its own file name says so. RunsAsUninstaller compares
 * that name; RunCarriedUninstaller parses the arguments into an uninstall command and raises
 * rights for a machine-wide removal. It then hands the same arguments to RunUninstaller, with a
 * Windows uninstall system for the command's scope.
 */
#include "app/carried_uninstaller.h"

#include <windows.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "engine/install_run.h"
#include "engine/uninstall_plan.h"
#include "uninstall/uninstaller.h"
#include "platform/windows_elevation.h"
#include "platform/windows_uninstall_system.h"
#include "script/exit_codes.h"
#include "ui/message_box.h"

namespace zpk {

namespace {

// An empty result when the call fails (length 0) or the path fills all 32768 characters, since a
// filled buffer means a cut-off name.
std::string OwnPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return length == 0 || length >= path.size() ? std::string() : PlainPath(std::wstring_view(path.data(), length));
}

}  // namespace

bool RunsAsUninstaller() {
  const std::string own = OwnPath();
  // Only the part after the last backslash or slash is compared, lower-cased: "C:\Dir\Name.EXE"
  // gives "name.exe".
  const size_t slash = own.find_last_of("\\/");
  return LowerCaseAscii(slash == std::string::npos ? own : own.substr(slash + 1)) == kUninstallerName;
}

int RunCarriedUninstaller() {
  // The same argument text goes, trimmed, to a restart with raised rights and, unchanged, to
  // RunUninstaller.
  const std::string arguments = CommandLineArguments(Narrow(GetCommandLineW()));
  const UninstallCommand command = ParseUninstallCommand(arguments);
  // The machine's installs are removed with administrator rights (the
  // uninstaller starts again with them); one user's need none.
  WindowsElevation elevation;
  const ElevationStep step = ElevateIfNeeded(!command.CurrentUser, command.Elevated, Trim(arguments),
                                             kExitNotElevated, "remove an application installed for all users",
                                             elevation);
  // The exit code is returned whether the run was refused or handed to a restart with raised
  // rights; a refusal is shown only when not silent.
  if (!step.GoOn) {
    if (!step.Refusal.empty() && !command.Silent)
      ui::ShowUnownedMessageBox(step.Refusal, kUninstallCaption, MB_OK | MB_ICONERROR);
    return step.ExitCode;
  }
  // The scope comes from the command alone: CurrentUser selects the user's installs, anything else
  // the machine's.
  WindowsUninstallSystem system(command.CurrentUser ? InstallScope::User : InstallScope::Machine);
  return RunUninstaller(arguments, system);
}

}  // namespace zpk
