/*
 * Formats text printf-style with a small formatter of its own and builds the messages of the
 * exception types. Format wraps FormatV, which walks the pattern once and reads one argument for
 * each conversion it knows. The factory functions give each failure its fixed message and, for
 * EInOutError, its code. FromErrno turns a C library error number into one of those.
 */
#include "common/errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>

namespace zpk {

// Our own small formatter rather than the C library's: the messages need only
// %s, %c, %d, %i, %u, %x, %X with an optional "0" flag, a width and the
// length modifiers l, ll and z, and the library's full printf (floating
// point included) would be a tenth of setup.exe. Anything else is copied as
// it stands.
std::string FormatV(const char* fmt, va_list args) {
  std::string out;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // start keeps the '%' so that an unknown conversion can be copied verbatim.
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      continue;
    }
    const bool zero = *p == '0';
    if (zero) ++p;
    size_t width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<size_t>(*p++ - '0');
    int longs = 0;
    bool size = false;
    while (*p == 'l') ++longs, ++p;
    if (*p == 'z') size = true, ++p;
    std::string field;
    switch (*p) {
      case 's': {
        const char* text = va_arg(args, const char*);
        field = text ? text : "(null)";
        break;
      }
      case 'c':
        field = static_cast<char>(va_arg(args, int));
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        const bool isSigned = *p == 'd' || *p == 'i';
        unsigned long long magnitude = 0;
        bool negative = false;
        if (isSigned) {
          // With z, a signed conversion reads a ptrdiff_t and an unsigned one reads a size_t.
          const long long value = size ? static_cast<long long>(va_arg(args, ptrdiff_t))
                                  : longs >= 2 ? va_arg(args, long long)
                                  : longs == 1 ? va_arg(args, long)
                                               : va_arg(args, int);
          negative = value < 0;
          // Subtracting from 0ull gives the magnitude without signed overflow, even for the
          // smallest long long.
          magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        } else {
          magnitude = size ? va_arg(args, size_t)
                      : longs >= 2 ? va_arg(args, unsigned long long)
                      : longs == 1 ? va_arg(args, unsigned long)
                                   : va_arg(args, unsigned int);
        }
        const unsigned base = *p == 'x' || *p == 'X' ? 16 : 10;
        const char* digits = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
          field.insert(field.begin(), digits[magnitude % base]);
          magnitude /= base;
        } while (magnitude != 0);
        if (zero)
          while (field.size() + (negative ? 1 : 0) < width) field.insert(field.begin(), '0');
        if (negative) field.insert(field.begin(), '-');
        break;
      }
      default:  // not ours to know: kept as written
        // A pattern that ends inside a conversion, such as "%5", steps back one character. The
        // copy then stops before the terminator, and the loop's ++p finds the terminator and ends.
        if (*p == '\0') --p;
        out.append(start, static_cast<size_t>(p - start + 1));
        continue;
    }
    if (field.size() < width) out.append(width - field.size(), ' ');
    out += field;
  }
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = FormatV(fmt, args);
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
  // Three error numbers map to fixed codes. Any other keeps its own number as the code and shows
  // it in the message.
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

EFOpenError EFOpenError::ForFile(const std::string& path) {
  const int error = errno;
  EFOpenError e("Cannot open file " + path);
  e.systemError_ = error;
  return e;
}

EFCreateError EFCreateError::ForFile(const std::string& path) { return EFCreateError("Cannot create file " + path); }

EZlibDataError EZlibDataError::Corrupted() { return EZlibDataError("zlib: Compressed data is corrupted"); }

EZlibInternalError EZlibInternalError::WithCode(int code) {
  // The code is printed in decimal, so code -3, for example, gives "zlib: Internal error. Code
  // -3".
  return EZlibInternalError(Format("zlib: Internal error. Code %d", code));
}

}  // namespace zpk
