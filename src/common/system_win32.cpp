// Registry reads and system folders on Windows.
#define _CRT_RAND_S  // rand_s: the platform's cryptographic generator
#include <windows.h>

#include <objbase.h>

#include <stdlib.h>

#include <algorithm>

#include <vector>

#include "common/errors.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/system_library.h"
#include "common/wide.h"

namespace zpk {

namespace {

// Owns one opened key and closes it in the destructor; copying is deleted so the handle is closed
// once. get() is null when the open failed.
class RegKey {
 public:
  RegKey(HKEY root, const std::string& path, REGSAM view) {
    // The view flag (0 or KEY_WOW64_32KEY) picks the registry view; the handle is set back to null
    // on failure so the destructor and get() see no key.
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

bool ReadStringIn(HKEY root, const std::string& keyPath, const std::string& valueName, REGSAM view,
                  std::string& value) {
  RegKey key(root, keyPath, view);
  if (!key.get()) return false;
  const std::wstring name = Wide(valueName);
  DWORD type = 0, size = 0;
  // This first query passes no buffer: it only learns the value's type and its size in bytes.
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // One wide character more than the size needs, for an odd byte size or data stored without a
  // terminator: 10 bytes give 6 slots.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  // A size of 0 skips the second query and yields an empty value.
  if (size > 0 && RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                   &size) != ERROR_SUCCESS)
    return false;
  // The second query stores the size it wrote; stored terminators are then dropped: "C:\x" stored
  // in 10 bytes gives 5 characters, then 4.
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  value = Narrow(data);
  return true;
}

}  // namespace

// The default view is tried first; only when that lookup fails for any reason (key, value or type)
// is the 32-bit view tried.
bool ReadRegistryString(uint32_t root, const std::string& keyPath, const std::string& valueName, std::string& value) {
  // Root keys are pseudo-handles: their 32-bit values sign-extend on 64-bit.
  const HKEY root_key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
  // Values that 32-bit programs write land in the 32-bit view (HKLM\Software
  // is redirected for them), which a 64-bit program does not see by default.
  return ReadStringIn(root_key, keyPath, valueName, 0, value) ||
         ReadStringIn(root_key, keyPath, valueName, KEY_WOW64_32KEY, value);
}

std::string GetProgramFilesDir() {
  std::string value;
  // An empty result means the value is missing or stored empty; callers cannot tell the two apart.
  return ReadRegistryString(kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", value)
             ? value
             : std::string();
}

std::string GetWindowsDir() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  // The call returns 0 on failure and the size it needs (at least MAX_PATH) when the buffer is too
  // small; both give an empty text.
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
  // The same two failure cases as in GetSystemDir; only a complete folder is joined with the name,
  // so the library is always loaded from a full path.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

// ExtractFilePath keeps the trailing backslash; an unknown program path gives an empty folder.
std::string GetProgramDir() { return ExtractFilePath(GetProgramPath()); }

namespace {
// Same roles as on other systems: the handle opened by HoldOwnProgram, and the part of the file
// that CopyOwnProgram writes.
HANDLE g_ownProgram = INVALID_HANDLE_VALUE;
int64_t g_ownProgramOffset = 0;
int64_t g_ownProgramLength = -1;
}  // namespace

bool HoldSetupLock() {
  // Named in the global namespace: a setup in another session counts too.
  static const HANDLE lock = CreateMutexW(nullptr, FALSE, L"Global\\zpksetup-run");
  static bool held = false;
  if (!held && lock) {
    // Timeout 0 polls instead of waiting; WAIT_TIMEOUT leaves held false, so a later call may try
    // again. The mutex is never released, so ownership lasts until the process ends.
    const DWORD got = WaitForSingleObject(lock, 0);
    held = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;  // abandoned: its holder ended without letting go
  }
  return held || !lock;
}

void SetOwnProgramCopy(int64_t offset, int64_t length) {
  g_ownProgramOffset = offset;
  g_ownProgramLength = length;
}

std::string GetProgramPath() {
  // A program started from a deep folder has a path past MAX_PATH.
  std::wstring buffer(32768, L'\0');
  // When the path does not fit, the returned length equals the buffer size, and that case gives an
  // empty path.
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return PlainPath(std::wstring_view(buffer.data(), length < buffer.size() ? length : 0));
}

std::string OwnDataResource(const char* name) {
  // The loader has the program mapped: its resources are read from memory.
  const HRSRC found = FindResourceW(nullptr, Wide(name).c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return std::string();
  // The resource is part of the mapped program, so the pointer stays valid and its bytes are
  // copied into the returned string at once.
  const HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(nullptr, found)) : std::string();
}

void HoldOwnProgram() {
  // Opened at most once; later calls keep the first handle.
  if (g_ownProgram != INVALID_HANDLE_VALUE) return;
  const std::string path = GetProgramPath();
  if (path.empty()) return;
  // Read sharing only: no writing, renaming or removing by anybody while held.
  g_ownProgram = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool CopyOwnProgram(const std::string& path) {
  if (g_ownProgram == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER start{};
  start.QuadPart = g_ownProgramOffset;
  if (!SetFilePointerEx(g_ownProgram, start, nullptr, FILE_BEGIN)) return false;
  // No sharing and CREATE_ALWAYS: an existing target is truncated, and nobody else can open it
  // while it is written.
  const HANDLE target = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(1 << 16);
  bool copied = true;
  // As on other systems, a length of -1 becomes INT64_MAX so that only end of file stops the loop.
  int64_t left = g_ownProgramLength < 0 ? INT64_MAX : g_ownProgramLength;
  while (left > 0) {
    DWORD got = 0, written = 0;
    const auto want = static_cast<DWORD>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
    if (!ReadFile(g_ownProgram, buffer.data(), want, &got, nullptr)) {
      copied = false;
      break;
    }
    // Zero bytes read means end of file: the loop stops, and the copy still counts as done even if
    // fewer than `length` bytes were left.
    if (got == 0) break;
    if (!WriteFile(target, buffer.data(), got, &written, nullptr) || written != got) {
      copied = false;
      break;
    }
    left -= got;
  }
  // CloseHandle and DeleteFileW may overwrite the last error, so it is saved first and restored
  // after the partly written target is removed; the caller then sees the code of the failed read,
  // write or end.
  const DWORD error = GetLastError();
  CloseHandle(target);
  if (!copied) {
    DeleteFileW(LongPath(path).c_str());
    SetLastError(error);
  }
  return copied;
}

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessAlive(uint32_t id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  // OpenProcess fails with ERROR_INVALID_PARAMETER when no process has this id; any other failure,
  // such as access denied, counts as running.
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  // A process handle becomes signalled when the process ends; timeout 0 only polls.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

namespace {

// The known folders' identifiers, spelled out here so that the program needs
// no import library of GUIDs for four of them.
constexpr GUID kUserPrograms = {0xa77f5d77, 0x2e2b, 0x44c3, {0xa6, 0xa2, 0xab, 0xa6, 0x01, 0x05, 0x4a, 0x51}};
constexpr GUID kCommonPrograms = {0x0139d44e, 0x6afe, 0x49f2, {0x86, 0x90, 0x3d, 0xaf, 0xca, 0xe6, 0xff, 0xb8}};
constexpr GUID kUserProgramFiles = {0x5cd7aee2, 0x2219, 0x4a67, {0xb8, 0x5d, 0x6c, 0x9c, 0xe1, 0x56, 0x60, 0xcb}};
constexpr GUID kLocalAppData = {0xf1b32785, 0x6fba, 0x4fcf, {0x9d, 0x55, 0x7b, 0x8e, 0x7f, 0x15, 0x70, 0x91}};

// Resolves SHGetKnownFolderPath through SystemLibrary at run time; the path it allocates is freed
// with CoTaskMemFree after being narrowed and stripped of any trailing backslash.
std::string KnownFolder(const GUID& id) {
  using GetKnownFolderPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
  // Windows Vista and later; on older systems the folders are not known.
  const auto get = LibraryEntry<GetKnownFolderPathFn>(SystemLibrary(L"shell32.dll"), "SHGetKnownFolderPath");
  PWSTR path = nullptr;
  constexpr DWORD kDontVerify = 0x00004000;  // KF_FLAG_DONT_VERIFY: the folder may not be made yet
  if (!get || FAILED(get(id, kDontVerify, nullptr, &path)) || !path) return std::string();
  std::string folder = RemoveBackslash(Narrow(path));
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::string GetShellFolder(ShellFolder folder) {
  switch (folder) {
    case ShellFolder::UserPrograms:
      return KnownFolder(kUserPrograms);
    case ShellFolder::CommonPrograms:
      return KnownFolder(kCommonPrograms);
    case ShellFolder::UserProgramFiles: {
      // Known since Windows 7; where the platform does not know it, the
      // place it has there.
      const std::string known = KnownFolder(kUserProgramFiles);
      if (!known.empty()) return known;
      const std::string local = KnownFolder(kLocalAppData);
      return local.empty() ? local : local + "\\Programs";
    }
    case ShellFolder::LocalAppData:
      return KnownFolder(kLocalAppData);
  }
  // Reached only for a value outside the enumeration.
  return std::string();
}

std::string GetProgramsDir(InstallScope scope) {
  const std::string folder =
      GetShellFolder(scope == InstallScope::Machine ? ShellFolder::CommonPrograms : ShellFolder::UserPrograms);
  // Only a known folder gets the trailing backslash, so an unknown one stays empty.
  return folder.empty() ? folder : AddBackslash(folder);
}

bool RunsElevated() {
  HANDLE token = nullptr;
  // When the token cannot be opened, the process counts as not elevated.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
  CloseHandle(token);
  return known && elevation.TokenIsElevated != 0;
}

std::string EnvironmentValue(const std::string& name) {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(Wide(name).c_str(), value.data(), static_cast<DWORD>(value.size()));
  // Length 0 means unset or empty; a length at or above the buffer size is the size needed, and
  // both give an empty text. 32768 wide characters cover the largest value an environment variable
  // can hold.
  return length > 0 && length < value.size() ? Narrow(std::wstring_view(value.data(), length)) : std::string();
}

uint64_t ProcessStartTime(uint32_t id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user) != 0;
  CloseHandle(process);
  // The creation time's two 32-bit halves joined into one 64-bit count; 0 when the process cannot
  // be opened or queried.
  return known ? (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime : 0;
}

std::string RandomHex(size_t digits) {
  std::string out;
  while (out.size() < digits) {
    unsigned int value = 0;
    // Each call gives 32 bits, that is 8 digits: 10 digits take two calls, giving 16, cut to 10. A
    // count of 0 makes no call. Any failure discards everything.
    if (rand_s(&value) != 0) return std::string();
    out += Format("%08x", value);
  }
  out.resize(digits);
  return out;
}

}  // namespace zpk
