#include "common/errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zpk {

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    out.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}

EConvertError EConvertError::InvalidInteger(const std::string& text) {
  return EConvertError("'" + text + "' is not a valid integer value");
}

EInOutError EInOutError::ReadBeyondEnd() { return EInOutError(100, "Read beyond end of file"); }
EInOutError EInOutError::DiskFull() { return EInOutError(101, "Disk full"); }
EInOutError EInOutError::FileNotOpen() { return EInOutError(103, "File not open"); }

EInOutError EInOutError::FromErrno(int error) {
  switch (error) {
    case ENOSPC:
      return DiskFull();
    case ENOENT:
      return EInOutError(2, "File not found");
    case EACCES:
    case EPERM:
      return EInOutError(5, "Access denied");
    default:
      return EInOutError(error, Format("I/O error %d", error));
  }
}

EFOpenError EFOpenError::ForFile(const std::string& path) { return EFOpenError("Cannot open file " + path); }

EFCreateError EFCreateError::ForFile(const std::string& path) { return EFCreateError("Cannot create file " + path); }

EZlibDataError EZlibDataError::Corrupted() { return EZlibDataError("zlib: Compressed data is corrupted"); }

EZlibInternalError EZlibInternalError::WithCode(int code) {
  return EZlibInternalError(Format("zlib: Internal error. Code %d", code));
}

}  // namespace zpk
