// Files and folders. Paths keep Windows conventions ("\" separators,
// trailing "\" on folders) on both builds; the POSIX side maps "\" to "/".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zpk {

// The path as the host file system wants it ("\" -> "/" on POSIX).
std::string NativePath(std::string_view path);

// True for an existing file; a folder of that name does not count.
bool FileExists(const std::string& path);
// A path ending in ":\" (a drive root) is tested unchanged, any other without
// its trailing "\"; the system's critical-error boxes are suppressed meanwhile.
bool DirExists(const std::string& path);
// Creates every missing folder of the path from the root down (at most 256
// levels); answers whether the folder exists afterwards. The first folder
// that cannot be made ends it, and LastFileErrorCause then says why.
bool ForceFolders(const std::string& path);
bool CreateFolder(const std::string& path);
bool RemoveFolder(const std::string& path);
// The entries of a folder ("." and ".." left out), in no particular order;
// none when it cannot be read.
struct FolderEntry {
  std::string Name;
  bool IsFolder = false;
};
std::vector<FolderEntry> ListFolder(const std::string& path);
// Removes a folder with everything in it (read-only entries too); true when
// it is gone afterwards. Links are removed, never followed; each folder is
// held open while it is emptied, so that nobody swaps it for a link
// meanwhile, and a folder that the file system names otherwise than its
// path (one reached through a link) is left alone.
bool RemoveTree(const std::string& path);

bool DeleteFileAt(const std::string& path);

// What a removal that never follows a link found.
enum class Removal {
  Removed,  // it was there and is gone
  Missing,  // nothing of that name: not an error
  Refused,  // the path leads through or to a link, or the file system names
            // it otherwise (a short name): left alone, never followed
  Failed,   // still there (in use, no rights, a folder not empty)
};
// Removes the file (or, with `folder`, the empty folder) `path` through a
// handle to the object itself, opened only while the file system names it
// exactly as `path` does: never what a link leads to, nothing below a link
// or junction. A link in that place goes as a link; a read-only file goes too.
Removal RemoveUnlinked(const std::string& path, bool folder);
// True when the existing file or folder `path` is reached without a link or
// junction on the way: the file system names it exactly as the path does.
bool ReachedWithoutLinks(const std::string& path);

// Folders held open, so that nobody renames, removes or replaces them by a
// link while a run writes into them (on POSIX it only checks). Hold answers
// false, and holds nothing, for a folder reached through a link.
class HeldFolders {
 public:
  HeldFolders() = default;
  ~HeldFolders() { Release(); }
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;
  bool Hold(const std::string& folder);
  // Lets go of every folder (before one of them is removed).
  void Release();

 private:
  std::vector<void*> handles_;
};
// Takes the read-only mark off a file; true when it is writable afterwards.
bool ClearReadOnly(const std::string& path);
// Copies, replacing an existing destination.
bool CopyFileTo(const std::string& from, const std::string& to);
// Renames, replacing an existing destination.
bool RenameFileTo(const std::string& from, const std::string& to);
// Size in bytes, or -1 when there is no such file.
int64_t FileSizeOf(const std::string& path);
// Modification stamp (opaque), or 0 when there is no such file.
int64_t FileStampOf(const std::string& path);
// Both at once (one question to the file system): size -1 and stamp 0 when
// there is no such file (a folder has no size).
void FileSizeAndStampOf(const std::string& path, int64_t& size, int64_t& stamp);

// TMP if it names an existing folder, else TEMP, else the Windows folder
// (POSIX: "/tmp"); made absolute, ending in "\" ("/" on POSIX).
std::string GetTempDir();
std::string GetCurrentDir();

// Whole files. ReadWholeFile throws EFOpenError, WriteWholeFile EFCreateError
// or EInOutError.
std::string ReadWholeFile(const std::string& path);
// The same for a file that others may have written: one larger than `limit`
// bytes is not read, Exception "<path> is larger than <n> MB, ...".
std::string ReadWholeFile(const std::string& path, int64_t limit);
void WriteWholeFile(const std::string& path, std::string_view data);

// A file read by one who must read what it checked: nobody may write,
// rename or remove it while it is held (read sharing only; off Windows an
// ordinary open, the tests' stand-in).
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Release(); }
  HeldFile(HeldFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool Hold(const std::string& path);
  void Release();
  // Up to `size` bytes from `offset`: how many came (0 at the end), -1 on failure.
  int64_t ReadAt(int64_t offset, void* buffer, size_t size);
  // The file's size; -1 when unknown.
  int64_t Size();

 private:
  intptr_t handle_ = -1;
};

// A file handle that closes itself. Read/Write throw EInOutError on failure.
class File {
 public:
  // CreateNew creates the file only when nothing of that name exists: it
  // never replaces a file (Open fails instead).
  enum class Mode { Read, Create, ReadWrite, Append, CreateNew };

  File() = default;
  // Throws EFOpenError (Read, ReadWrite, Append) or EFCreateError (Create).
  File(const std::string& path, Mode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens without throwing; false when the file cannot be opened.
  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Reads up to `size` bytes; returns how many came (0 at the end).
  // A failed write or flush throws EInOutError "Cannot write <path>: <cause>".
  size_t Read(void* buffer, size_t size);
  // Reads exactly `size` bytes or throws EInOutError "Read beyond end of file".
  void ReadExact(void* buffer, size_t size);
  void Write(const void* buffer, size_t size);
  void Write(std::string_view data) { Write(data.data(), data.size()); }
  void Flush();
  int64_t Size();
  void Seek(int64_t offset);
  int64_t Position();

 private:
  // The platform's fopen for the path (wide and long-path capable on Windows).
  static std::FILE* OpenStream(const std::string& path, const char* flags);
  // The platform's exclusive create (fail-if-exists), as a write stream.
  static std::FILE* OpenNew(const std::string& path);

  [[noreturn]] void WriteFailed() const;

  std::FILE* file_ = nullptr;
  std::string path_;  // for the messages of failed writes
};

// Opens a file to append to (a log): created when missing; an existing one
// is taken only when accept(its first bytes, up to 64) says so. Never through
// a link, never a file that has a second name (a hard link), a device or
// anything but a plain file. Null when refused or when it cannot be opened.
std::FILE* OpenForAppending(const std::string& path, const std::function<bool(std::string_view)>& accept);

// The setup's private work folder in `parent` (a path ending in "\"): a new
// folder named `prefix` + 16 random hex digits, created exclusively (never
// one that exists, so nobody can prepare it beforehand), open only to this
// user, the administrators and the system, and marked as in use for as long
// as this process lives. Its path with a trailing "\", or empty when no
// folder can be created.
std::string CreateWorkFolder(const std::string& parent, std::string_view prefix);
// Removes the work folders `prefix`* in `parent` that a killed run left:
// only those marked by a process that no longer lives, owned by this user,
// the administrators or the system, and never through a link. `own` (the
// running process's folder) is never touched.
void RemoveStaleWorkFolders(const std::string& parent, std::string_view prefix, const std::string& own);
// Lets go of this process's in-use mark, so that its folder can be removed.
void ReleaseWorkFolder();
// Why the last file operation of this thread failed, in the user's words:
// "the disk is full", "the disk is write-protected", "access is denied",
// "another program uses it", "the folder does not exist", else "system
// error N".
std::string LastFileErrorCause();

// Creates a new file of our own in `folder` (a path ending in "\", or empty
// for the current folder), named `prefix` + four hex digits + ".tmp", and
// opens it for writing. Never replaces a file: the create is exclusive, and
// a name that is taken makes it try the next one. False when no name can be
// created (the folder is missing or not writable, or every name is taken).
bool CreateUniqueFile(const std::string& folder, std::string_view prefix, File& file, std::string& path);

}  // namespace zpk
