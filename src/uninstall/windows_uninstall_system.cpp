#include "uninstall/windows_uninstall_system.h"

#include <windows.h>

#include "common/files.h"
#include "common/system.h"
#include "setup/install_run.h"

namespace zpk {

std::string WindowsUninstallSystem::WindowsFolder() { return GetWindowsDir(); }

std::string WindowsUninstallSystem::ProgramsFolder() {
  std::string folder;
  ReadRegistryString(kHkeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     "Programs", folder);
  return folder;
}

bool WindowsUninstallSystem::PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WindowsUninstallSystem::RemoveFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  // A folder of that name is not what the log recorded: leave it.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  DeleteFileA(path.c_str());
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// RemoveDirectory refuses a folder that holds anything.
bool WindowsUninstallSystem::RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

bool WindowsUninstallSystem::RemoveUninstallKey(const std::string& appName) {
  const std::string key = std::string(kUninstallKey) + appName;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return true;
  RegCloseKey(open);
  return false;
}

}  // namespace zpk
