#include "uninstall/windows_uninstall_system.h"

#include <windows.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "setup/install_run.h"

namespace zpk {

namespace {

// The form that reaches paths of any length: "\\?\C:\..." or "\\?\UNC\server\share\...".
std::wstring Extended(const std::wstring& path) {
  return path.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path;
}

// The final path of an open object in the usual spelling; empty when unknown.
std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(1024, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return std::wstring();
  path.resize(length);
  return Wide(PlainPath(path));
}

bool SameWide(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string ReadValue(HKEY key, const char* name) {
  wchar_t buffer[2048];
  DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
  if (RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  buffer[size / sizeof(wchar_t)] = L'\0';
  return Narrow(buffer);
}

}  // namespace

std::string WindowsUninstallSystem::WindowsFolder() { return LongPath(GetWindowsDir()); }

std::string WindowsUninstallSystem::ProgramsFolder() {
  std::string folder;
  ReadRegistryString(kHkeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     "Programs", folder);
  return folder.empty() ? folder : LongPath(folder);
}

std::string WindowsUninstallSystem::ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? Narrow(std::wstring_view(name, size)) : std::string();
}

std::string WindowsUninstallSystem::LongPath(const std::string& path) {
  const std::wstring wide = zpk::LongPath(path);
  const DWORD length = GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (length == 0) return path;
  std::wstring buffer(length, L'\0');
  const DWORD written = GetLongPathNameW(wide.c_str(), buffer.data(), length);
  if (written == 0 || written >= length) return path;
  buffer.resize(written);
  return PlainPath(buffer);
}

Removal WindowsUninstallSystem::Remove(const std::string& path, bool folder) {
  const std::wstring wide = Wide(path);
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it leads to;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all.
  const Handle handle(CreateFileW(Extended(wide).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Removal::Missing : Removal::Failed;
  }
  // A link above the object, a short name, or (where the platform follows
  // links even so) a link as the object itself: the file system names it
  // otherwise, and it is left alone.
  if (!SameWide(FinalPathOf(handle.get()), wide)) return Removal::Refused;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) return Removal::Failed;
  const bool isFolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A folder where the log names a file is not what the setup made; a link
  // goes as a link whatever it points to.
  if (isFolder != folder && !isLink) return Removal::Failed;
  if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle.get(), FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO dispose{TRUE};
  return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &dispose, sizeof dispose) ? Removal::Removed
                                                                                                  : Removal::Failed;
}

std::vector<UninstallEntry> WindowsUninstallSystem::UninstallEntries() {
  std::vector<UninstallEntry> entries;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kUninstallKey).c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS)
    return entries;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD size = 256;
    const LONG status = RegEnumKeyExW(root, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;  // no key of ours has so long a name
    if (status != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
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
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(key).c_str());
  HKEY open = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return true;
  RegCloseKey(open);
  return false;
}

}  // namespace zpk
