/*
 * Reboot enables the shutdown privilege on the process token, asks the platform to end the session
 * with the caller's flags, then disables the privilege again. Its result is only the exit
 * request's, not either privilege change.
 */
#include "wizard/win_reboot.h"

#include "common/wide.h"

namespace zpk {

bool TWinReboot::Reboot(UINT flags) {
  // Platforms without privileges ignore that step: the request is made anyway.
  SetPrivilege("SeShutdownPrivilege", true);
  const bool result = ExitWindowsEx(flags, 0) != FALSE;
  // The privilege is dropped whatever the request's outcome.
  SetPrivilege("SeShutdownPrivilege", false);
  return result;
}

bool TWinReboot::SetPrivilege(const std::string& name, bool enable) {
  HANDLE token = nullptr;
  // Without a token there is nothing to close, so this is the only early return; every later path
  // closes the handle.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  bool result = false;
  TOKEN_PRIVILEGES privileges{};
  if (LookupPrivilegeValueW(nullptr, Wide(name).c_str(), &privileges.Privileges[0].Luid)) {
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    TOKEN_PRIVILEGES previous{};
    DWORD previousLength = 0;
    // The result is the call's own success: a true here does not by itself prove the privilege was
    // granted.
    result = AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, &previous, &previousLength) != FALSE;
  }
  CloseHandle(token);
  return result;
}

}  // namespace zpk
