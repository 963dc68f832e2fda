// File and folder primitives for the Windows build (ANSI functions).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"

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

DWORD AttributesOf(const std::string& path) {
  QuietErrorMode quiet;
  return GetFileAttributesA(path.c_str());
}

std::string Absolute(const std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
  return (length > 0 && length < MAX_PATH) ? std::string(buffer, length) : path;
}

}  // namespace

std::string NativePath(std::string_view path) { return std::string(path); }

std::string LastFileErrorCause() {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return "access is denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "another program uses it";
    case ERROR_PATH_NOT_FOUND:
      return "the folder does not exist";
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

bool CreateFolder(const std::string& path) { return CreateDirectoryA(RemoveBackslash(path).c_str(), nullptr) != 0; }

bool RemoveFolder(const std::string& path) { return RemoveDirectoryA(RemoveBackslash(path).c_str()) != 0; }

std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((AddBackslash(path) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return entries;
}

bool RemoveTree(const std::string& path) {
  const std::string folder = AddBackslash(path);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string entry = folder + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(entry.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      // A junction is a folder entry that must not be followed.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(entry);
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryA(entry.c_str());
      else
        DeleteFileA(entry.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveFolder(folder);
  return !DirExists(folder);
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

std::FILE* File::OpenNew(const std::string& path) {
  // Shared as the runtime's own fopen shares its files.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

void FileSizeAndStampOf(const std::string& path, int64_t& size, int64_t& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  size = -1;
  stamp = 0;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return;
  stamp = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string GetTempDir() {
  for (const char* name : {"TMP", "TEMP"}) {
    char value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    if (length > 0 && length < MAX_PATH && DirExists(value)) return AddBackslash(Absolute(value));
  }
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  return AddBackslash(Absolute(std::string(windows, length < MAX_PATH ? length : 0)));
}

std::string GetCurrentDir() {
  char buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  return (length > 0 && length < MAX_PATH) ? std::string(buffer, length) : std::string();
}

}  // namespace zpk
