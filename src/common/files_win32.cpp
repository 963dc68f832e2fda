// File and folder primitives for the Windows build: wide functions, with
// paths converted (and given their long form when needed) by LongPath.
#include <windows.h>

#include <aclapi.h>
#include <cerrno>
#include <fcntl.h>
#include <sddl.h>
#include <stdlib.h>
#include <io.h>
#include <algorithm>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"

namespace zpk {

namespace {

// Suppresses the system's "insert a disk" boxes while an empty drive is probed.
class QuietErrorMode {
 public:
  QuietErrorMode() : old_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~QuietErrorMode() { SetErrorMode(old_); }
  QuietErrorMode(const QuietErrorMode&) = delete;
  QuietErrorMode& operator=(const QuietErrorMode&) = delete;

 private:
  UINT old_;
};

// The in-use mark inside this process's work folder, and its open handle.
constexpr const char* kInUseMark = "_inuse.lck";
HANDLE g_inUse = INVALID_HANDLE_VALUE;
std::string g_inUseFolder;  // with its trailing "\"

// A question about a file leaves the error of the last real operation as it
// was (ForceFolders asks whether the folder exists after failing to make it).
DWORD AttributesOf(const std::string& path) {
  QuietErrorMode quiet;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
  SetLastError(error);
  return attributes;
}

std::string Absolute(const std::string& path) {
  const std::wstring wide = Wide(path);
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  return (length > 0 && length < buffer.size()) ? Narrow(std::wstring_view(buffer.data(), length)) : path;
}

}  // namespace

std::string FinalPathOf(void* handle) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length > 0 && length < path.size()) return PlainPath(std::wstring_view(path.data(), length));
  // Where the platform cannot name a long path this way (Wine stops at
  // MAX_PATH), the object's path on its volume is asked instead, and the
  // volume must be the drive's that the path was opened on.
  std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 65536);
  auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(buffer.size())) ||
      !GetFileInformationByHandle(handle, &info))
    return std::string();
  const std::wstring onVolume(name->FileName, name->FileNameLength / sizeof(wchar_t));
  // The drive whose volume that is: the one of the same serial number.
  wchar_t drives[512];
  const DWORD size = GetLogicalDriveStringsW(511, drives);
  for (const wchar_t* root = drives; size > 0 && size < 512 && *root; root += wcslen(root) + 1) {
    DWORD serial = 0;
    if (GetDriveTypeW(root) == DRIVE_FIXED && GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) &&
        serial == info.dwVolumeSerialNumber)
      return Narrow(std::wstring(root, 2) + onVolume);
  }
  return std::string();
}

std::string NativePath(std::string_view path) { return std::string(path); }

std::string LongForm(const std::string& path) {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetLongPathNameW(LongPath(path).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  return length > 0 && length < buffer.size() ? PlainPath(std::wstring_view(buffer.data(), length)) : path;
}

std::string LastFileErrorCause() {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full";
    case ERROR_WRITE_PROTECT:
      return "the disk is write-protected";
    case ERROR_ACCESS_DENIED:
      return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "another program uses it";
    case ERROR_PATH_NOT_FOUND:
      return "the folder does not exist";
    case ERROR_SUCCESS:
      // A failure the C runtime saw (a write through a stream) leaves its
      // cause in errno, not with the system.
      switch (errno) {
        case ENOSPC:
          return "the disk is full";
        case EROFS:
          return "the disk is write-protected";
        case EACCES:
          return "access is denied";
        default:
          return errno ? Format("system error %d", errno) : "the cause is unknown";
      }
    default:
      return Format("system error %lu", error);
  }
}

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  const bool drive_root = path.size() >= 2 && path.compare(path.size() - 2, 2, ":\\") == 0;
  const DWORD attributes = AttributesOf(drive_root ? path : RemoveBackslash(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const std::string& path) { return CreateDirectoryW(LongPath(RemoveBackslash(path)).c_str(), nullptr) != 0; }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryW(LongPath(RemoveBackslash(path)).c_str()) != 0; }

std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(LongPath(AddBackslash(path) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = Narrow(data.cFileName);
    if (name != "." && name != "..") entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

namespace {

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

bool SameWide(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// True when the open object `handle` is what `path` names without a link on
// the way: its final path is the path's absolute long form. On a mapped
// network drive the server names the share: there the path below the drive
// must agree.
bool NamedAsAsked(HANDLE handle, const std::string& path) {
  const std::string finalPath = FinalPathOf(handle);
  if (finalPath.empty()) return false;
  const std::string asked = LongForm(RemoveBackslash(Absolute(path)));
  const std::wstring got = Wide(RemoveBackslash(finalPath)), want = Wide(RemoveBackslash(asked));
  if (SameWide(got, want)) return true;
  if (got.rfind(L"\\\\", 0) != 0 || want.size() < 3 || want[1] != L':' || got.size() < want.size() - 2) return false;
  const std::wstring below = want.substr(2);
  return SameWide(got.substr(got.size() - below.size()), below);
}

// Removes through an open handle: the object goes when the handle closes.
bool DisposeOf(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO dispose{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

// Removes a folder and what it holds. The folder is opened itself (a link
// goes as a link) and held without delete sharing while it is emptied: it
// cannot be renamed or swapped meanwhile, so the names listed in it are its
// own. Then it goes as RemoveUnlinked takes it: an empty folder, or a link.
void RemoveTreeAt(const std::string& path) {
  {
    const Handle handle(CreateFileW(LongPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid() || !NamedAsAsked(handle.get(), path)) return;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) return;
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW(LongPath(path + "\\*").c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          const std::string name = Narrow(data.cFileName);
          if (name == "." || name == "..") continue;
          const std::string entry = path + "\\" + name;
          if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveTreeAt(entry);
          else
            RemoveUnlinked(entry, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (FindNextFileW(find, &data));
        FindClose(find);
      }
    }
  }
  RemoveUnlinked(path, true);
}

}  // namespace

Removal RemoveUnlinked(const std::string& path, bool folder) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it leads to;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all.
  const Handle handle(CreateFileW(LongPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Removal::Missing : Removal::Failed;
  }
  // A link above the object, a short name, or (where the platform follows
  // links even so) a link as the object itself: the file system names it
  // otherwise, and it is left alone.
  if (!NamedAsAsked(handle.get(), path)) return Removal::Refused;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) return Removal::Failed;
  const bool isFolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A folder where a file is meant is not what the caller made; a link goes
  // as a link whatever it points to.
  if (isFolder != folder && !isLink) return Removal::Failed;
  return DisposeOf(handle.get()) ? Removal::Removed : Removal::Failed;
}

bool ReachedWithoutLinks(const std::string& path) {
  const Handle handle(CreateFileW(LongPath(RemoveBackslash(path)).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid() && NamedAsAsked(handle.get(), path);
}

bool HeldFolders::Hold(const std::string& folder) {
  // Listing access, unlike reading attributes alone, takes part in sharing:
  // without delete sharing nobody renames or removes the folder while held.
  const HANDLE handle = CreateFileW(LongPath(RemoveBackslash(folder)).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (!NamedAsAsked(handle, folder)) {
    CloseHandle(handle);
    return false;
  }
  handles_.push_back(handle);
  return true;
}

void HeldFolders::Release() {
  for (void* handle : handles_) CloseHandle(handle);
  handles_.clear();
}

bool RemoveTree(const std::string& path) {
  const std::string folder = AddBackslash(path);
  // This process's own work folder goes with its in-use mark.
  if (SameTextAscii(folder, g_inUseFolder)) ReleaseWorkFolder();
  RemoveTreeAt(RemoveBackslash(folder));
  return !DirExists(folder);
}

bool ClearReadOnly(const std::string& path) {
  const std::wstring wide = LongPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return !(attributes & FILE_ATTRIBUTE_READONLY) ||
         SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool DeleteFileAt(const std::string& path) { return DeleteFileW(LongPath(path).c_str()) != 0; }

bool CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileW(LongPath(from).c_str(), LongPath(to).c_str(), FALSE) != 0;
}

std::FILE* File::OpenStream(const std::string& path, const char* flags) {
  return _wfopen(LongPath(path).c_str(), Wide(flags).c_str());
}

std::FILE* File::OpenNew(const std::string& path) {
  // Shared as the runtime's own fopen shares its files.
  const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (!stream) _close(fd);  // closes the handle too
  return stream;
}

bool RenameFileTo(const std::string& from, const std::string& to) {
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

void FileSizeAndStampOf(const std::string& path, int64_t& size, int64_t& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  size = -1;
  stamp = 0;
  if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return;
  stamp = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string GetTempDir() {
  for (const char* name : {"TMP", "TEMP"}) {
    const std::string folder = EnvironmentValue(name);
    if (!folder.empty() && DirExists(folder)) return AddBackslash(Absolute(folder));
  }
  return AddBackslash(Absolute(GetWindowsDir()));
}

std::string GetCurrentDir() {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  return (length > 0 && length < buffer.size()) ? Narrow(std::wstring_view(buffer.data(), length)) : std::string();
}

namespace {

// The current user's SID as text ("S-1-5-21-..."); empty when unknown.
std::string UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  std::string sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> buffer(size ? size : 1);
  wchar_t* text = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = Narrow(text);
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// True when the owner of path is this user (userSid), the administrators or
// the system: a folder that anybody else made is none of ours.
bool OwnedByUsOrAdministrators(const std::string& path, const std::string& userSid) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(LongPath(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  wchar_t* text = nullptr;
  if (owner && ConvertSidToStringSidW(owner, &text)) {
    const std::string sid = Narrow(text);
    ours = sid == "S-1-5-32-544" || sid == "S-1-5-18" || sid == userSid;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return ours;
}

}  // namespace

std::string CreateWorkFolder(const std::string& parent, std::string_view prefix) {
  // Full control for the system, the administrators and this user, nobody
  // else; not inherited from the parent (a shared temporary folder lets
  // every user read).
  const std::string user = UserSid();
  const std::string sddl =
      "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)" + (user.empty() ? std::string() : "(A;OICI;FA;;;" + user + ")");
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl).c_str(), SDDL_REVISION_1,
                                                            &attributes.lpSecurityDescriptor, nullptr))
    return std::string();
  std::string made;
  for (int attempt = 0; attempt < 16 && made.empty(); ++attempt) {
    const std::string random = RandomHex(16);
    if (random.empty()) break;
    const std::string folder = parent + std::string(prefix) + random;
    // CreateDirectory fails on any existing name: a folder, a file or a link.
    if (!CreateDirectoryW(LongPath(folder).c_str(), &attributes)) continue;
    // The mark is held open without delete sharing: another run can delete
    // it only once this process is gone.
    ReleaseWorkFolder();
    g_inUse = CreateFileW(LongPath(folder + "\\" + kInUseMark).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    made = AddBackslash(folder);
    g_inUseFolder = made;
  }
  LocalFree(attributes.lpSecurityDescriptor);
  return made;
}

void ReleaseWorkFolder() {
  if (g_inUse != INVALID_HANDLE_VALUE) CloseHandle(g_inUse);
  g_inUse = INVALID_HANDLE_VALUE;
}

void RemoveStaleWorkFolders(const std::string& parent, std::string_view prefix, const std::string& own) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(LongPath(parent + std::string(prefix) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  const std::string user = UserSid();
  do {
    const std::string folder = parent + Narrow(data.cFileName);
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        SameTextAscii(AddBackslash(folder), AddBackslash(own)))
      continue;
    // Deleting the mark fails while its process lives and holds it open; a
    // folder without a mark may be one that another run is creating now.
    if (OwnedByUsOrAdministrators(folder, user) && RemoveUnlinked(folder + "\\" + kInUseMark, false) == Removal::Removed)
      stale.push_back(folder);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (const std::string& folder : stale) RemoveTree(folder);
}

std::FILE* OpenForAppending(const std::string& path, const std::function<bool(std::string_view)>& accept) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a link is opened itself (and refused
  // below), not what it leads to. A new file is created only where nothing
  // at all has the name: a dangling link is not followed to create its target.
  const auto open = [&path](DWORD disposition) {
    return CreateFileW(LongPath(path).c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  HANDLE handle = open(OPEN_EXISTING);
  const bool existed = handle != INVALID_HANDLE_VALUE;
  if (!existed && GetLastError() == ERROR_FILE_NOT_FOUND) handle = open(CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  // Where the platform follows a link even so, the file it reached has
  // another name than the one asked for.
  const bool sameName = NamedAsAsked(handle, path);
  bool plain = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
               !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
               info.nNumberOfLinks == 1 && sameName;
  if (plain && existed) {
    char head[64];
    DWORD got = 0;
    plain = ReadFile(handle, head, sizeof head, &got, nullptr) && accept(std::string_view(head, got));
  }
  if (!plain) {
    CloseHandle(handle);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "ab");
  if (!stream) _close(fd);
  return stream;
}

bool HeldFile::Hold(const std::string& path) {
  Release();
  const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

void HeldFile::Release() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

int64_t HeldFile::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (handle_ == -1) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(std::min<size_t>(size, 1u << 30)), &got,
                &at))
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

int64_t HeldFile::Size() {
  LARGE_INTEGER size{};
  return handle_ != -1 && GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size) ? size.QuadPart : -1;
}

}  // namespace zpk
