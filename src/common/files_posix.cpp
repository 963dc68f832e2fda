// File and folder primitives for the native build.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"

namespace zpk {

namespace {

// The in-use mark inside this process's work folder, and its descriptor.
constexpr const char* kInUseMark = "_inuse.lck";
// Descriptor of the in-use mark, -1 when none is held. Its flock lasts while it stays open, and
// ReleaseWorkFolder closing it lets the lock go.
int g_inUse = -1;
std::string g_inUseFolder;  // with its trailing "\"

}  // namespace
// Reads errno, so it must be called before anything else sets it; DirExists restores errno for
// this reason. Codes without a text of their own come out as "system error " plus the number.
std::string LastFileErrorCause() {
  switch (errno) {
    case ENOSPC:
    case EFBIG:  // no room for the file on this disk
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "the disk is write-protected";
    case EACCES:
    case EPERM:
      return "access is denied";
    case ETXTBSY:
    case EBUSY:
      return "another program uses it";
    case ENOENT:
    case ENOTDIR:
      return "the folder does not exist";
    default:
      return "system error " + std::to_string(errno);
  }
}

// Only the separators change: "C:\x\" becomes "C:/x/".
std::string NativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Leaves errno as stat sets it: File::Open reports the check's reason.
bool FileExists(const std::string& path) {
  struct stat info {};
  // An empty path is false without asking. stat follows links, so a link to a file counts as a
  // file.
  return !path.empty() && stat(NativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A question about a folder leaves the error of the last real operation as
// it was (ForceFolders asks whether a folder exists after failing to make it).
bool DirExists(const std::string& path) {
  // A drive root such as "C:\" keeps its "\"; any other path loses it, and "\" alone becomes ""
  // and then "/".
  const bool drive_root = path.size() >= 2 && path.compare(path.size() - 2, 2, ":\\") == 0;
  std::string native = NativePath(drive_root ? path : RemoveBackslash(path));
  if (native.empty()) native.push_back('/');  // "\" alone is the root
  const int error = errno;
  struct stat info {};
  const bool exists = stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  errno = error;
  return exists;
}

// Fails when anything of that name exists; the mode is narrowed by the umask.
bool CreateFolder(const std::string& path) { return mkdir(NativePath(RemoveBackslash(path)).c_str(), 0777) == 0; }

bool RemoveFolder(const std::string& path) { return rmdir(NativePath(RemoveBackslash(path)).c_str()) == 0; }

// The error_code form gives an empty list for an unreadable folder instead of throwing.
// is_directory follows links, so a link to a folder is listed as a folder.
std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(NativePath(RemoveBackslash(path)), error))
    entries.push_back({item.path().filename().string(), item.is_directory(error)});
  return entries;
}

bool RemoveTree(const std::string& path) {
  // The process's own work folder drops its lock first. remove_all removes links inside the folder
  // rather than following them. Success is judged by DirExists, so a missing folder also answers
  // true.
  if (AddBackslash(path) == g_inUseFolder) ReleaseWorkFolder();
  std::error_code error;
  std::filesystem::remove_all(NativePath(RemoveBackslash(path)), error);
  return !DirExists(path);
}

namespace {

// The absolute form of a path without its trailing "/", as realpath names it.
std::string AbsoluteNative(const std::string& path) {
  // A relative path is made absolute against the current folder, and ".." is resolved as text
  // without looking at links. Trailing "/" is stripped, but "/" alone stays.
  std::string native = NativePath(RemoveBackslash(path));
  if (native.empty() || native[0] != '/') native = std::filesystem::absolute(native).lexically_normal().string();
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

// realpath resolves every link, so equality means none is on the way. A missing path is false. For
// example, "/tmp/a" where /tmp links elsewhere is false.
bool ResolvesToItself(const std::string& native) {
  char resolved[PATH_MAX];
  return realpath(native.c_str(), resolved) != nullptr && native == resolved;
}

}  // namespace

Removal RemoveUnlinked(const std::string& path, bool folder) {
  // lstat looks at the last component without following it. Only the parent goes through realpath,
  // so a link as the object itself is removed as a link. For example, "/a/b" checks "/a", and "/b"
  // checks "/".
  const std::string native = AbsoluteNative(path);
  struct stat info {};
  if (lstat(native.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? Removal::Missing : Removal::Failed;
  if (!ResolvesToItself(native.substr(0, std::max<size_t>(native.rfind('/'), 1)))) return Removal::Refused;
  if (S_ISLNK(info.st_mode)) return unlink(native.c_str()) == 0 ? Removal::Removed : Removal::Failed;
  // A folder where a file was asked for, or the reverse, is Failed; rmdir on a non-empty folder
  // fails as well.
  if (S_ISDIR(info.st_mode) != folder) return Removal::Failed;
  return (folder ? rmdir(native.c_str()) : unlink(native.c_str())) == 0 ? Removal::Removed : Removal::Failed;
}

bool ReachedWithoutLinks(const std::string& path) { return ResolvesToItself(AbsoluteNative(path)); }

// Nothing is held on POSIX, so handles_ stays empty and Release only clears it.
bool HeldFolders::Hold(const std::string& folder) { return ReachedWithoutLinks(folder); }

void HeldFolders::Release() { handles_.clear(); }

bool ClearReadOnly(const std::string& path) {
  struct stat info {};
  if (stat(NativePath(path).c_str(), &info) != 0) return false;
  // Only the owner's write bit is looked at and added. A file that already has it answers true
  // unchanged.
  return (info.st_mode & S_IWUSR) || chmod(NativePath(path).c_str(), info.st_mode | S_IWUSR) == 0;
}

// A missing path or a folder answers false without calling unlink.
bool DeleteFileAt(const std::string& path) { return FileExists(path) && unlink(NativePath(path).c_str()) == 0; }

bool CopyFileTo(const std::string& from, const std::string& to) {
  File source, target;
  // Create replaces the destination. Read, Write and Flush throw on failure, and that is answered
  // as false.
  if (!source.Open(from, File::Mode::Read) || !target.Open(to, File::Mode::Create)) return false;
  try {
    char buffer[65536];
    for (size_t got; (got = source.Read(buffer, sizeof buffer)) != 0;) target.Write(buffer, got);
    target.Flush();
  } catch (...) {
    return false;
  }
  return true;
}

std::FILE* File::OpenStream(const std::string& path, const char* flags) {
  return std::fopen(NativePath(path).c_str(), flags);
}

std::FILE* File::OpenNew(const std::string& path) {
  // O_EXCL with O_CREAT fails on any existing name, a dangling link included. If fdopen fails, the
  // descriptor is closed here.
  const int fd = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) close(fd);
  return stream;
}

bool RenameFileTo(const std::string& from, const std::string& to) {
  // rename replaces the destination, but it does not cross file systems.
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

void FileSizeAndStampOf(const std::string& path, int64_t& size, int64_t& stamp) {
  struct stat info {};
  size = -1;
  stamp = 0;
  if (stat(NativePath(path).c_str(), &info) != 0) return;
  // The stamp is nanoseconds: tv_sec 2 and tv_nsec 5 give 2000000005. A folder gets a stamp but
  // keeps size -1.
  stamp = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  if (!S_ISDIR(info.st_mode)) size = static_cast<int64_t>(info.st_size);
}

std::string GetTempDir() {
  // TMP comes before TEMP. realpath resolves links, and the value is kept as given when it fails.
  // "/var/tmp" becomes "/var/tmp/".
  for (const char* name : {"TMP", "TEMP"}) {
    const char* value = std::getenv(name);
    if (value && *value && DirExists(value)) {
      char resolved[PATH_MAX];
      const std::string absolute = realpath(value, resolved) ? resolved : value;
      return absolute.back() == '/' ? absolute : absolute + "/";
    }
  }
  return "/tmp/";
}

std::string GetCurrentDir() {
  char buffer[PATH_MAX];
  // Empty when getcwd fails, for instance on a path beyond PATH_MAX.
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}


// Each attempt reads 8 random bytes as 16 hex digits, over up to 16 attempts. mkdir with 0700
// fails on any existing name, so nothing prepared beforehand is taken. "\\" in the mark's path
// becomes "/" through NativePath.
std::string CreateWorkFolder(const std::string& parent, std::string_view prefix) {
  File random;
  if (!random.Open("/dev/urandom", File::Mode::Read)) return std::string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char bytes[8];
    if (random.Read(bytes, sizeof bytes) != sizeof bytes) return std::string();
    std::string name(prefix);
    for (unsigned char byte : bytes) name += Format("%02x", byte);
    const std::string folder = parent + name;
    if (mkdir(NativePath(folder).c_str(), 0700) != 0) continue;  // an existing name of any kind fails
    // Any earlier mark is closed, so one descriptor is held at a time.
    ReleaseWorkFolder();
    // A lock held for the process's life: flock is let go when it ends.
    g_inUse = open(NativePath(folder + "\\" + kInUseMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The lock is taken without waiting. The folder is returned even when the mark could not be
    // created.
    if (g_inUse >= 0) flock(g_inUse, LOCK_EX | LOCK_NB);
    g_inUseFolder = AddBackslash(folder);
    return g_inUseFolder;
  }
  return std::string();
}

void ReleaseWorkFolder() {
  if (g_inUse >= 0) close(g_inUse);
  g_inUse = -1;
}

// lstat skips links. Only folders owned by this uid or root are considered, and own is compared
// with a trailing "\" on both sides. O_NOFOLLOW refuses a mark that is a link. A folder without a
// mark is skipped, since it may still be in the making.
void RemoveStaleWorkFolders(const std::string& parent, std::string_view prefix, const std::string& own) {
  for (const FolderEntry& entry : ListFolder(parent)) {
    if (entry.Name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string folder = parent + entry.Name;
    struct stat info {};
    if (lstat(NativePath(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_uid != getuid() && info.st_uid != 0) || AddBackslash(folder) == AddBackslash(own))
      continue;
    const int mark = open(NativePath(folder + "\\" + kInUseMark).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (mark < 0) continue;
    // The lock succeeds only when no living process holds it.
    const bool stale = flock(mark, LOCK_EX | LOCK_NB) == 0;
    close(mark);
    if (stale) RemoveTree(folder);
  }
}

std::FILE* OpenForAppending(const std::string& path, const std::function<bool(std::string_view)>& accept) {
  // O_NOFOLLOW refuses a link as the last component. A regular file with one link passes fstat. An
  // existing empty file is taken without asking accept. The first bytes are read from the start,
  // because O_APPEND moves writes only.
  const int fd = open(NativePath(path).c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat info {};
  bool plain = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
  if (plain && info.st_size > 0) {
    char head[64];
    const ssize_t got = read(fd, head, sizeof head);
    plain = got >= 0 && accept(std::string_view(head, static_cast<size_t>(got)));
  }
  std::FILE* stream = plain ? fdopen(fd, "ab") : nullptr;
  if (!stream) close(fd);
  return stream;
}

bool HeldFile::Hold(const std::string& path) {
  // Any earlier file is let go first. Others can still write, since this is an ordinary open.
  Release();
  handle_ = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  return handle_ >= 0;
}

void HeldFile::Release() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

int64_t HeldFile::ReadAt(int64_t offset, void* buffer, size_t size) {
  // pread leaves the descriptor's position unchanged.
  return handle_ < 0 ? -1 : pread(static_cast<int>(handle_), buffer, size, offset);
}

int64_t HeldFile::Size() {
  struct stat info {};
  // fstat asks the held descriptor, so a rename of the path does not change the answer.
  return handle_ >= 0 && fstat(static_cast<int>(handle_), &info) == 0 ? info.st_size : -1;
}

}  // namespace zpk
