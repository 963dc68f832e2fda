/*
 * Implements the uninstaller's system port on Windows. scope_ picks HKLM or HKEY_CURRENT_USER for
 * the uninstall entries and the Programs folder. UninstallEntries lists each subkey under
 * kUninstallKey with its UninstallString and undo-log hash, read by ReadValue. RemoveUninstallKey
 * deletes one such subkey. Folders are returned in long form.
 */
#include "platform/windows_uninstall_system.h"

#include <windows.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "engine/install_run.h"

namespace zpk {

namespace {

std::string ReadValue(HKEY key, const char* name) {
  wchar_t buffer[2048];
  // One wchar_t is held back from size, so a terminating zero always fits at buffer[size / 2],
  // even for text stored without one.
  DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
  if (RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  // For example, "ab" stored without its zero gives size 4, so the zero goes at index 2.
  buffer[size / sizeof(wchar_t)] = L'\0';
  return Narrow(buffer);
}

}  // namespace

HKEY WindowsUninstallSystem::Root() const {
  return scope_ == InstallScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string WindowsUninstallSystem::WindowsFolder() { return LongPath(GetWindowsDir()); }

std::string WindowsUninstallSystem::ProgramsFolder() {
  const std::string folder = GetProgramsDir(scope_);
  // An empty folder is returned as it is, without going through RemoveBackslash and LongPath.
  return folder.empty() ? folder : LongPath(RemoveBackslash(folder));
}

std::string WindowsUninstallSystem::ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success GetComputerNameW sets size to the name's length without its zero; a failure gives
  // an empty name.
  return GetComputerNameW(name, &size) ? Narrow(std::wstring_view(name, size)) : std::string();
}

std::string WindowsUninstallSystem::LongPath(const std::string& path) { return LongForm(path); }

Removal WindowsUninstallSystem::Remove(const std::string& path, bool folder) { return RemoveUnlinked(path, folder); }

std::vector<UninstallEntry> WindowsUninstallSystem::UninstallEntries() {
  std::vector<UninstallEntry> entries;
  HKEY root = nullptr;
  if (RegOpenKeyExW(Root(), Wide(kUninstallKey).c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS)
    return entries;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD size = 256;
    const LONG status = RegEnumKeyExW(root, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;  // no key of ours has so long a name
    if (status != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    // size now holds the key name's length without its zero, as RegEnumKeyExW set it.
    entries.push_back({Narrow(std::wstring_view(name, size)), ReadValue(key, "UninstallString"),
                       ReadValue(key, kUndoLogHashValue)});
    RegCloseKey(key);
  }
  RegCloseKey(root);
  return entries;
}

bool WindowsUninstallSystem::RemoveUninstallKey(const std::string& keyName) {
  if (keyName.empty()) return false;  // never the shared key itself
  const std::string key = std::string(kUninstallKey) + keyName;
  // The delete's result is not read: whether the key can still be opened afterwards decides. A key
  // that was already missing counts as removed, and one with subkeys counts as not removed.
  RegDeleteKeyW(Root(), Wide(key).c_str());
  HKEY open = nullptr;
  if (RegOpenKeyExW(Root(), Wide(key).c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return true;
  RegCloseKey(open);
  return false;
}

}  // namespace zpk
