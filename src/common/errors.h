// The exception hierarchy of the engine: every specified failure is one of
// these, carrying the exact message that the user is shown.
#pragma once

#include <cstdarg>
#include <exception>
#include <string>

// Format's checks follow the C99 rules it implements; on MinGW plain
// "printf" would mean the older system library's rules (no %zu).
#if defined(__MINGW32__)
#define ZPK_PRINTF_FORMAT gnu_printf
#else
#define ZPK_PRINTF_FORMAT printf
#endif

namespace zpk {

// printf-style formatting into a std::string ("Value must be between %d and %d"):
// %s %c %d %i %u %x %X, the "0" flag, a width, and the l, ll and z modifiers.
std::string FormatV(const char* fmt, va_list args);
std::string Format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(ZPK_PRINTF_FORMAT, 1, 2)))
#endif
    ;

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

#define ZPK_EXCEPTION(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  }

// "'%s' is not a valid integer value"
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  static EConvertError InvalidInteger(const std::string& text);
};

// The runtime's I/O error: "Read beyond end of file", "Disk full", ...
class EInOutError : public Exception {
 public:
  EInOutError(int code, std::string message) : Exception(std::move(message)), code_(code) {}
  int Code() const { return code_; }
  static EInOutError ReadBeyondEnd();  // code 100
  static EInOutError DiskFull();       // code 101
  static EInOutError FileNotOpen();    // code 103
  static EInOutError FromErrno(int error);

 private:
  int code_;
};

ZPK_EXCEPTION(EStreamError, Exception);
// "Cannot open file %s"
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  // Keeps errno as the failed open left it: making the message and the
  // throw may change errno before a handler can read it.
  static EFOpenError ForFile(const std::string& path);
  // The C library's error number of the failed open; 0 when not known.
  int SystemError() const { return systemError_; }

 private:
  int systemError_ = 0;
};
// "Cannot create file %s"
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  static EFCreateError ForFile(const std::string& path);
};

// Never raised itself: the common base of the two zlib failures.
ZPK_EXCEPTION(EZlibError, Exception);
// "zlib: Compressed data is corrupted"
class EZlibDataError : public EZlibError {
 public:
  using EZlibError::EZlibError;
  static EZlibDataError Corrupted();
};
// "zlib: Internal error. Code %d"
class EZlibInternalError : public EZlibError {
 public:
  using EZlibError::EZlibError;
  static EZlibInternalError WithCode(int code);
};

// "Value must be between %d and %d", and other misuse of a control.
ZPK_EXCEPTION(EInvalidOperation, Exception);

// Failed registry calls.
ZPK_EXCEPTION(ERegistryException, Exception);

#undef ZPK_EXCEPTION

}  // namespace zpk
