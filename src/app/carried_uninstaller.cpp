#include "app/carried_uninstaller.h"

#include <windows.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "engine/install_run.h"
#include "engine/uninstall_plan.h"
#include "uninstall/uninstaller.h"
#include "platform/windows_uninstall_system.h"

namespace zpk {

namespace {

std::string OwnPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return length == 0 || length >= path.size() ? std::string() : PlainPath(std::wstring_view(path.data(), length));
}

}  // namespace

bool RunsAsUninstaller() {
  const std::string own = OwnPath();
  const size_t slash = own.find_last_of("\\/");
  return LowerCaseAscii(slash == std::string::npos ? own : own.substr(slash + 1)) == kUninstallerName;
}

int RunCarriedUninstaller() {
  WindowsUninstallSystem system;
  return RunUninstaller(CommandLineArguments(Narrow(GetCommandLineW())), system);
}

}  // namespace zpk
