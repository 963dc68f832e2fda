// Registry reads and system folders on Windows.
#include <windows.h>

#include "common/strings.h"
#include "common/system.h"
#include "common/system_library.h"
#include "common/wide.h"

namespace zpk {

namespace {

class RegKey {
 public:
  RegKey(HKEY root, const std::string& path, REGSAM view) {
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | view, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool ReadStringIn(HKEY root, const std::string& key_path, const std::string& value_name, REGSAM view,
                  std::string& value) {
  RegKey key(root, key_path, view);
  if (!key.get()) return false;
  const std::wstring name = Wide(value_name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (size > 0 && RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                   &size) != ERROR_SUCCESS)
    return false;
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  value = Narrow(data);
  return true;
}

}  // namespace

bool ReadRegistryString(uint32_t root, const std::string& key_path, const std::string& value_name, std::string& value) {
  // Root keys are pseudo-handles: their 32-bit values sign-extend on 64-bit.
  const HKEY root_key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
  // Values that 32-bit programs write land in the 32-bit view (HKLM\Software
  // is redirected for them), which a 64-bit program does not see by default.
  return ReadStringIn(root_key, key_path, value_name, 0, value) ||
         ReadStringIn(root_key, key_path, value_name, KEY_WOW64_32KEY, value);
}

std::string GetProgramFilesDir() {
  std::string value;
  return ReadRegistryString(kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", value)
             ? value
             : std::string();
}

std::string GetWindowsDir() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return RemoveBackslash(Narrow(std::wstring_view(buffer, length < MAX_PATH ? length : 0)));
}

std::string GetSystemDir() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return RemoveBackslash(Narrow(std::wstring_view(buffer, length < MAX_PATH ? length : 0)));
}

HMODULE SystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

std::string GetProgramDir() {
  // A program started from a deep folder has a path past MAX_PATH.
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return ExtractFilePath(PlainPath(std::wstring_view(buffer.data(), length < buffer.size() ? length : 0)));
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessAlive(uint32_t id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace zpk
