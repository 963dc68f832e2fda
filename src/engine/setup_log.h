// The setup's log (/LOG="file"): plain text, one event per line, each line
// beginning with the local time ("2026-12-12 14:03:07.250 "). Written
// through at once, so that it tells what happened even when the program
// ends abruptly. Process-wide; without an open log the lines go nowhere.
#pragma once

#include <string>

#include "common/errors.h"  // ZPK_PRINTF_FORMAT

namespace zpk {

// Creates the file, or appends to an existing log of ours (one that begins
// with a time stamp, or an empty file). The setup runs elevated and /LOG may
// name any place: a file that is not a log of ours, a link, a file with a
// second name (hard link), a device name (NUL, COM1, \\.\...) or anything
// but a plain file is refused, and nothing is written to it. False then, or
// when it cannot be written.
bool OpenSetupLog(const std::string& path);
// True for "CON", "nul.txt", "COM1", "\\.\pipe\x" and the like: names that
// reach a device instead of a file.
bool IsDeviceName(const std::string& path);
// A password or serial number: from now on written as "***" wherever it
// would appear in a line (one shorter than three characters wherever it
// stands on its own, not inside a longer word or number).
void AddLogSecret(const std::string& secret);
void ClearLogSecrets();
// The command line with the values of /PASSWORD= and /SERIAL= as "***".
std::string MaskedCommandLine(const std::string& commandLine);
void CloseSetupLog();
bool SetupLogOpen();
// Lets go of the open log for as long as it lives (another process of ours,
// the elevated restart, writes into the same file meanwhile), then opens it
// again to append.
class SetupLogPause {
 public:
  SetupLogPause();
  ~SetupLogPause();
  SetupLogPause(const SetupLogPause&) = delete;
  SetupLogPause& operator=(const SetupLogPause&) = delete;

 private:
  std::string path_;
};
void LogLine(const std::string& text);
// A line made by Format (common/errors.h): one call instead of a chain of
// string additions at each of the many places that log.
void LogFormat(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(ZPK_PRINTF_FORMAT, 1, 2)))
#endif
    ;

}  // namespace zpk
