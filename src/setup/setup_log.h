// The setup's log (/LOG="file"): plain text, one event per line, each line
// beginning with the local time ("2026-12-12 14:03:07.250 "). Written
// through at once, so that it tells what happened even when the program
// ends abruptly. Process-wide; without an open log the lines go nowhere.
#pragma once

#include <string>

#include "common/errors.h"  // ZPK_PRINTF_FORMAT

namespace zpk {

// Creates (or replaces) the file; false when it cannot be written.
bool OpenSetupLog(const std::string& path);
void CloseSetupLog();
bool SetupLogOpen();
void LogLine(const std::string& text);
// A line made by Format (common/errors.h): one call instead of a chain of
// string additions at each of the many places that log.
void LogFormat(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(ZPK_PRINTF_FORMAT, 1, 2)))
#endif
    ;

}  // namespace zpk
