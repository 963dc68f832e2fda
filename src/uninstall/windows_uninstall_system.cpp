#include "uninstall/windows_uninstall_system.h"

#include <windows.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "setup/install_run.h"

namespace zpk {

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (!wide.empty()) wide.pop_back();  // the terminator
  return wide;
}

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
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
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
  char buffer[2048];
  DWORD type = 0, size = sizeof buffer - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  buffer[size] = '\0';
  return buffer;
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
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

std::string WindowsUninstallSystem::LongPath(const std::string& path) {
  const DWORD length = GetLongPathNameA(path.c_str(), nullptr, 0);
  if (length == 0) return path;
  std::string buffer(length, '\0');
  const DWORD written = GetLongPathNameA(path.c_str(), buffer.data(), length);
  if (written == 0 || written >= length) return path;
  buffer.resize(written);
  return buffer;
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
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return entries;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    const LONG status = RegEnumKeyExA(root, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;  // no key of ours has so long a name
    if (status != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    entries.push_back({std::string(name, size), ReadValue(key, "UninstallString"), ReadValue(key, kUndoLogHashValue)});
    RegCloseKey(key);
  }
  RegCloseKey(root);
  return entries;
}

bool WindowsUninstallSystem::RemoveUninstallKey(const std::string& keyName) {
  if (keyName.empty()) return false;  // never the shared key itself
  const std::string key = std::string(kUninstallKey) + keyName;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return true;
  RegCloseKey(open);
  return false;
}

}  // namespace zpk
