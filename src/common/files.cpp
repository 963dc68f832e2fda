// The parts of file handling that both builds share.
#include "common/files.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/strings.h"

namespace zpk {

int64_t FileSizeOf(const std::string& path) {
  int64_t size, stamp;
  FileSizeAndStampOf(path, size, stamp);
  return size;
}

int64_t FileStampOf(const std::string& path) {
  int64_t size, stamp;
  FileSizeAndStampOf(path, size, stamp);
  return stamp;
}

bool ForceFolders(const std::string& path) {
  std::string folder = RemoveBackslash(path);
  if (folder.empty()) return false;
  // Walk up to the first existing ancestor, then create downwards.
  std::vector<std::string> pending;
  while (pending.size() < 256 && !folder.empty() && !DirExists(folder)) {
    pending.push_back(folder);
    const std::string parent = RemoveBackslash(ExtractFilePath(folder));
    if (parent == folder || parent.size() >= folder.size()) break;
    folder = parent;
  }
  // The first folder that cannot be made ends the walk, with its cause as
  // the last error (the ones below it would only fail for want of it).
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    if (!CreateFolder(*it) && !DirExists(*it)) return false;
  return DirExists(path);
}

std::string ReadWholeFile(const std::string& path) {
  File file;
  if (!file.Open(path, File::Mode::Read)) throw EFOpenError::ForFile(path);
  std::string data;
  char buffer[65536];
  for (;;) {
    const size_t got = file.Read(buffer, sizeof buffer);
    if (got == 0) break;
    data.append(buffer, got);
  }
  return data;
}

std::string ReadWholeFile(const std::string& path, int64_t limit) {
  File file;
  if (!file.Open(path, File::Mode::Read)) throw EFOpenError::ForFile(path);
  const int64_t size = file.Size();
  if (size > limit)
    throw Exception(Format("%s is larger than %lld MB, more than Setup reads of such a file", path.c_str(),
                           static_cast<long long>(limit >> 20)));
  std::string data(static_cast<size_t>(size), '\0');
  if (!data.empty()) data.resize(file.Read(data.data(), data.size()));
  return data;
}

void WriteWholeFile(const std::string& path, std::string_view data) {
  File file(path, File::Mode::Create);
  file.Write(data);
  file.Flush();
}

File::File(const std::string& path, Mode mode) {
  if (!Open(path, mode)) {
    if (mode == Mode::Create) throw EFCreateError::ForFile(path);
    throw EFOpenError::ForFile(path);
  }
}

File::~File() { Close(); }

File::File(File&& other) noexcept : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  Close();
  path_ = path;
  const char* flags = "rb";
  switch (mode) {
    case Mode::Read:
      flags = "rb";
      break;
    case Mode::Create:
      flags = "wb";
      break;
    case Mode::ReadWrite:
      flags = "r+b";
      break;
    case Mode::Append:
      flags = "ab";
      break;
    case Mode::CreateNew:
      file_ = OpenNew(path);
      return file_ != nullptr;
  }
  errno = 0;
  if (mode != Mode::Create && !FileExists(path)) {
    // The reason a caller reports, as the open itself would give it: the
    // check's own where it has one (a loop of links), else a missing file.
    if (errno == 0) errno = ENOENT;
    return false;
  }
  file_ = OpenStream(path, flags);
  return file_ != nullptr;
}

bool CreateUniqueFile(const std::string& folder, std::string_view prefix, File& file, std::string& path) {
  // The walk through the 2^16 names starts elsewhere for every call and
  // every process (the time, and a stack address that differs between
  // processes), so that the first name tried is seldom taken; it still
  // reaches every name. (std::chrono's clocks would cost setup.exe 1.7 KB.)
  static std::atomic<uint32_t> calls{0};
  const char here = 0;
  const auto mixed = static_cast<uint64_t>(std::time(nullptr)) * 0x9E3779B1u ^
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&here)) ^ static_cast<uint64_t>(std::clock());
  const uint32_t start = static_cast<uint32_t>(mixed ^ (mixed >> 16) ^ (mixed >> 32)) + 0x9E37u * calls++;
  constexpr uint32_t kNames = 0x10000;
  static const char kHex[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < kNames; ++i) {
    const uint32_t n = (start + i) % kNames;
    std::string name = folder;
    name += prefix;
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(n >> shift) & 0xF];
    name += ".tmp";
    if (file.Open(name, File::Mode::CreateNew)) {
      path = name;
      return true;
    }
    // Only a taken name is worth another try; anything else fails for all.
    if (!FileExists(name) && !DirExists(name)) return false;
  }
  return false;
}

void File::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

size_t File::Read(void* buffer, size_t size) {
  if (!file_) throw EInOutError::FileNotOpen();
  const size_t got = std::fread(buffer, 1, size, file_);
  if (got < size && std::ferror(file_)) throw EInOutError::FromErrno(errno);
  return got;
}

void File::ReadExact(void* buffer, size_t size) {
  if (Read(buffer, size) != size) throw EInOutError::ReadBeyondEnd();
}

// The cause is taken at once, before anything else can change it.
void File::WriteFailed() const {
  const int code = EInOutError::FromErrno(errno).Code();
  throw EInOutError(code, Format("Cannot write %s: %s", path_.c_str(), LastFileErrorCause().c_str()));
}

void File::Write(const void* buffer, size_t size) {
  if (!file_) throw EInOutError::FileNotOpen();
  if (size != 0 && std::fwrite(buffer, 1, size, file_) != size) WriteFailed();
}

void File::Flush() {
  if (file_ && std::fflush(file_) != 0) WriteFailed();
}

int64_t File::Size() {
  if (!file_) throw EInOutError::FileNotOpen();
  const int64_t here = Position();
  if (std::fseek(file_, 0, SEEK_END) != 0) throw EInOutError::FromErrno(errno);
  const int64_t size = Position();
  Seek(here);
  return size;
}

void File::Seek(int64_t offset) {
  if (!file_) throw EInOutError::FileNotOpen();
#if defined(_WIN32)
  const int rc = _fseeki64(file_, offset, SEEK_SET);
#else
  const int rc = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
  if (rc != 0) throw EInOutError::FromErrno(errno);
}

int64_t File::Position() {
  if (!file_) throw EInOutError::FileNotOpen();
#if defined(_WIN32)
  return _ftelli64(file_);
#else
  return static_cast<int64_t>(ftello(file_));
#endif
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

}  // namespace zpk
