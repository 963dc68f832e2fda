// The installation run's system port on Windows, for files already there:
// their fixed file version (version.dll), the programs that hold one open
// (the Restart Manager) and the replacement at the next restart. Both
// libraries are loaded by their full path in the system folder, never by
// name: a setup runs from a downloads folder, where anybody may have put a
// version.dll (a static import would load it before WinMain could stop it).
#include <windows.h>

#include <restartmanager.h>

#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/system_library.h"
#include "common/wide.h"
#include "platform/windows_system.h"

namespace zpk {

namespace {

struct VersionCalls {
  using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  VersionCalls() {
    const HMODULE library = SystemLibrary(L"version.dll");
    Size = LibraryEntry<SizeFn>(library, "GetFileVersionInfoSizeW");
    Info = LibraryEntry<InfoFn>(library, "GetFileVersionInfoW");
    Query = LibraryEntry<QueryFn>(library, "VerQueryValueW");
  }
  SizeFn Size;
  InfoFn Info;
  QueryFn Query;
};

struct RestartManagerCalls {
  using StartFn = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
  using RegisterFn = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
  using ListFn = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
  using EndFn = DWORD(WINAPI*)(DWORD);
  RestartManagerCalls() {
    const HMODULE library = SystemLibrary(L"rstrtmgr.dll");
    Start = LibraryEntry<StartFn>(library, "RmStartSession");
    Register = LibraryEntry<RegisterFn>(library, "RmRegisterResources");
    List = LibraryEntry<ListFn>(library, "RmGetList");
    End = LibraryEntry<EndFn>(library, "RmEndSession");
  }
  StartFn Start;
  RegisterFn Register;
  ListFn List;
  EndFn End;
};

// One Restart Manager session, ended when it goes.
class RmSession {
 public:
  explicit RmSession(const RestartManagerCalls& rm) : rm_(rm) {
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    open_ = rm_.Start(&handle_, 0, key) == ERROR_SUCCESS;
  }
  ~RmSession() {
    if (open_) rm_.End(handle_);
  }
  RmSession(const RmSession&) = delete;
  RmSession& operator=(const RmSession&) = delete;
  bool Open() const { return open_; }
  DWORD Handle() const { return handle_; }

 private:
  const RestartManagerCalls& rm_;
  DWORD handle_ = 0;
  bool open_ = false;
};

}  // namespace

std::optional<uint64_t> WindowsInstallSystem::FileVersion(const std::string& path) {
  static const VersionCalls calls;
  if (!calls.Size || !calls.Info || !calls.Query) return std::nullopt;
  const std::wstring file = LongPath(path);
  DWORD unused = 0;
  const DWORD size = calls.Size(file.c_str(), &unused);
  if (size == 0) return std::nullopt;
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!calls.Info(file.c_str(), 0, size, data.data()) ||
      !calls.Query(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
    return std::nullopt;
  return (uint64_t{fixed->dwFileVersionMS} << 32) | fixed->dwFileVersionLS;
}

std::vector<std::string> WindowsInstallSystem::FileHolders(const std::string& path) {
  static const RestartManagerCalls rm;
  std::vector<std::string> holders;
  if (!rm.Start || !rm.Register || !rm.List || !rm.End) return holders;
  const RmSession session(rm);
  if (!session.Open()) return holders;
  const std::wstring file = LongPath(path);
  LPCWSTR files[] = {file.c_str()};
  if (rm.Register(session.Handle(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return holders;
  // The list may grow between the two calls: asked again a few times at most.
  std::vector<RM_PROCESS_INFO> found;
  UINT needed = 0, count = 0;
  DWORD reasons = 0, result = ERROR_MORE_DATA;
  for (int attempt = 0; attempt < 3 && result == ERROR_MORE_DATA; ++attempt) {
    found.resize(needed);
    count = needed;
    result = rm.List(session.Handle(), &needed, &count, found.empty() ? nullptr : found.data(), &reasons);
  }
  if (result != ERROR_SUCCESS) return holders;
  for (UINT i = 0; i < count && i < found.size(); ++i) {
    found[i].strAppName[CCH_RM_MAX_APP_NAME] = 0;
    holders.push_back(Format("%s (process %lu)", Narrow(found[i].strAppName).c_str(),
                             static_cast<unsigned long>(found[i].Process.dwProcessId)));
  }
  return holders;
}

std::string WindowsInstallSystem::ReplaceAtRestart(const std::string& from, const std::string& to) {
  // A read-only file would stay at the restart: it is being replaced anyway.
  const std::wstring target = LongPath(to);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (MoveFileExW(LongPath(from).c_str(), target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
    return std::string();
  const std::string cause = LastFileErrorCause();
  if (readOnly) SetFileAttributesW(target.c_str(), attributes);
  return cause;
}

}  // namespace zpk
