#include "platform/windows_system.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>  // IShellLinkW, CLSID_ShellLink

#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "ui/handles.h"

namespace zpk {

namespace {

// Root keys are pseudo-handles: their 32-bit values sign-extend on 64-bit.
HKEY RootKey(uint32_t root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }

// A key path as the registry takes it: a leading "\" counts from the root.
std::string KeyPath(const std::string& path) { return !path.empty() && path[0] == '\\' ? path.substr(1) : path; }

class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key) RegCloseKey(key);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY key = nullptr;
};

// Creates root\path with the keys above it; the accessor's error when it cannot.
void CreateKeyIn(uint32_t root, const std::string& path, OpenKey& key) {
  if (RegCreateKeyExW(RootKey(root), Wide(KeyPath(path)).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key.key, nullptr) != ERROR_SUCCESS) {
    key.key = nullptr;
    throw ERegistryException(Format("Failed to create key %s", path.c_str()));
  }
}

}  // namespace

PathValues WindowsInstallSystem::SystemPathValues() { return zpk::SystemPathValues(); }

std::string WindowsInstallSystem::WindowsFolder() { return GetWindowsDir(); }

std::string WindowsInstallSystem::ProgramsFolder(InstallScope scope) { return GetProgramsDir(scope); }

std::string WindowsInstallSystem::UserProgramFilesFolder() { return GetShellFolder(ShellFolder::UserProgramFiles); }

bool WindowsInstallSystem::DirExists(const std::string& path) { return zpk::DirExists(path); }

bool WindowsInstallSystem::ForceFolders(const std::string& path) { return zpk::ForceFolders(path); }

// Never through a link: a file reached through one is left, and counts as
// still there.
bool WindowsInstallSystem::RemoveFile(const std::string& path) {
  const Removal removal = RemoveUnlinked(path, false);
  return removal == Removal::Removed || removal == Removal::Missing;
}

FileCause WindowsInstallSystem::ReplaceExisting(const std::string& from, const std::string& to) {
  const std::wstring target = LongPath(to);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (MoveFileExW(LongPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  FileCause cause{.InUse = false, .Text = LastFileErrorCause()};
  // A file that another program holds open is refused as "access denied":
  // an open for deletion tells the two apart.
  const HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) cause = FileCause::HeldByAnotherProgram();
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  if (readOnly) SetFileAttributesW(target.c_str(), attributes);
  return cause;
}

void WindowsInstallSystem::CreateRegistryKey(uint32_t root, const std::string& path) {
  OpenKey key;
  CreateKeyIn(root, path, key);
}

bool WindowsInstallSystem::WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name,
                                              uint32_t type, const std::string& bytes) {
  OpenKey key;
  if (RegOpenKeyExW(RootKey(root), Wide(KeyPath(path)).c_str(), 0, KEY_ALL_ACCESS, &key.key) != ERROR_SUCCESS) {
    key.key = nullptr;
    return false;
  }
  // Texts are stored wide; their terminating zeros come along in `bytes`.
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    const std::wstring text = Wide(bytes);
    return RegSetValueExW(key.key, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  return RegSetValueExW(key.key, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

void WindowsInstallSystem::WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                                               const std::string& value) {
  OpenKey key;
  CreateKeyIn(root, path, key);
  // String data with its terminating zero byte.
  const std::wstring text = Wide(value);
  if (RegSetValueExW(key.key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw ERegistryException(Format("Failed to set data for '%s'", name.c_str()));
}

namespace {

// Whether a file begins with the UTF-16 (little-endian) mark.
bool HasUtf16Mark(const std::string& path) {
  File file;
  char mark[2] = {};
  return file.Open(path, File::Mode::Read) && file.Read(mark, 2) == 2 && mark[0] == '\xFF' && mark[1] == '\xFE';
}

// Whether the ANSI code page holds every letter of the text.
bool FitsCodePage(const std::wstring& text) {
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                      &lost);
  return !lost;
}

}  // namespace

// The profile functions keep letters beyond the ANSI code page only in a
// file that is UTF-16 with its mark: a new file that needs them is made so
// first; an existing file in the code page would get question marks, and is
// left as it is.
std::string WindowsInstallSystem::WriteIniValue(const std::string& file, const std::string& section,
                                                const std::string& name, const std::string& value) {
  const std::wstring wideSection = Wide(section), wideName = Wide(name), wideValue = Wide(value);
  if (!FitsCodePage(wideSection + wideName + wideValue)) {
    // A bare name is the platform's to place: in the Windows folder.
    const std::string where = file.find_first_of("\\/") == std::string::npos ? GetWindowsDir() + "\\" + file : file;
    File created;
    if (created.Open(where, File::Mode::CreateNew)) {
      created.Write("\xFF\xFE", 2);
      created.Close();
    } else if (FileExists(where) && !HasUtf16Mark(where)) {
      return "the file is in the ANSI code page, which cannot hold these letters";
    }
  }
  if (!WritePrivateProfileStringW(wideSection.c_str(), wideName.c_str(), wideValue.c_str(), LongPath(file).c_str()))
    throw Exception(Format("Unable to write to %s", file.c_str()));
  return std::string();
}

// The results of the setting calls are not examined; what counts is
// whether the link file was saved.
bool WindowsInstallSystem::CreateShellLink(const std::string& linkFile, const std::string& description,
                                           const std::string& target, const std::string& arguments,
                                           const std::string& workFolder, const std::string& iconFile,
                                           int32_t iconIndex) {
  // COM for this thread if the program has not started it (/VERYSILENT
  // starts it only here, where it is needed): multithreaded, since a
  // single-threaded apartment makes a hidden window of its own, and the
  // shell-link object works in either. A thread whose windows started COM
  // already keeps its apartment (the call is refused, harmlessly).
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  (void)com;
  ui::Com<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())))
    return false;
  link->SetPath(Wide(target).c_str());
  link->SetArguments(Wide(arguments).c_str());
  if (!workFolder.empty()) link->SetWorkingDirectory(Wide(workFolder).c_str());
  if (!iconFile.empty()) link->SetIconLocation(Wide(iconFile).c_str(), iconIndex);
  link->SetDescription(Wide(description).c_str());
  ui::Com<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) return false;
  return SUCCEEDED(file->Save(LongPath(linkFile).c_str(), TRUE));
}

int64_t WindowsInstallSystem::RunProgram(const std::string& commandLine, uint32_t timeoutMs,
                                         const std::function<void()>& waiting) {
  std::wstring line = Wide(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return kProgramNotStarted;
  CloseHandle(process.hThread);
  const DWORD start = GetTickCount();
  DWORD waited;
  while ((waited = WaitForSingleObject(process.hProcess, 50)) == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs)
    if (waiting) waiting();
  DWORD code = 0;
  const bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return ended ? int64_t{code} : kProgramTimedOut;
}

bool WindowsInstallSystem::WriteUninstaller(const std::string& to) { return CopyOwnProgram(to); }

bool WindowsInstallSystem::RegistryKeyExists(uint32_t root, const std::string& path) {
  OpenKey key;
  if (RegOpenKeyExW(RootKey(root), Wide(KeyPath(path)).c_str(), 0, KEY_READ, &key.key) == ERROR_SUCCESS) return true;
  key.key = nullptr;
  return false;
}

bool WindowsInstallSystem::ReadRegistryValue(uint32_t root, const std::string& path, const std::string& name,
                                             uint32_t& type, std::string& bytes) {
  OpenKey key;
  if (RegOpenKeyExW(RootKey(root), Wide(KeyPath(path)).c_str(), 0, KEY_READ, &key.key) != ERROR_SUCCESS) {
    key.key = nullptr;
    return false;
  }
  const std::wstring valueName = Wide(name);
  DWORD kind = 0, size = 0;
  if (RegQueryValueExW(key.key, valueName.c_str(), nullptr, &kind, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string data(size, '\0');
  if (RegQueryValueExW(key.key, valueName.c_str(), nullptr, &kind, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  data.resize(size);
  type = kind;
  if (kind == REG_SZ || kind == REG_EXPAND_SZ || kind == REG_MULTI_SZ) {
    // Stored wide: back to UTF-8, the zeros with it, as WriteRegistryValue takes it.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    bytes = Narrow(text);
  } else {
    bytes = std::move(data);
  }
  return true;
}

bool WindowsInstallSystem::DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) {
  OpenKey key;
  if (RegOpenKeyExW(RootKey(root), Wide(KeyPath(path)).c_str(), 0, KEY_SET_VALUE, &key.key) != ERROR_SUCCESS) {
    key.key = nullptr;
    return false;
  }
  const LONG status = RegDeleteValueW(key.key, Wide(name).c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool WindowsInstallSystem::DeleteRegistryKey(uint32_t root, const std::string& path) {
  // RegDeleteKey leaves a key that has keys below it.
  const LONG status = RegDeleteKeyW(RootKey(root), Wide(KeyPath(path)).c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool WindowsInstallSystem::ReadIniValue(const std::string& file, const std::string& section, const std::string& name,
                                        std::string& value) {
  // The platform answers the default for a missing value: one no value has.
  static const wchar_t kMissing[] = L"\x01zpk-missing\x01";
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetPrivateProfileStringW(Wide(section).c_str(), Wide(name).c_str(), kMissing, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), LongPath(file).c_str());
  buffer.resize(length);
  if (buffer == kMissing) return false;
  value = Narrow(buffer);
  return true;
}

void WindowsInstallSystem::DeleteIniValue(const std::string& file, const std::string& section,
                                          const std::string& name) {
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(name).c_str(), nullptr, LongPath(file).c_str()))
    throw Exception(Format("Unable to write to %s", file.c_str()));
}

}  // namespace zpk
