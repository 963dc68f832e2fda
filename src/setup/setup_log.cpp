/*
 * Keeps one process-wide log file and writes timestamped lines to it: OpenSetupLog replaces any
 * open file, and LogFormat formats its text and hands it to LogLine, which prefixes the local time
 * and flushes each line.
 */
#include "setup/setup_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "common/errors.h"
#include "common/files.h"

namespace zpk {

namespace {

// Null while no log is open; every writer checks it and returns, so logging before OpenSetupLog or
// after CloseSetupLog writes nothing.
std::FILE* g_log = nullptr;

// The date and time up to the second are made once per second: a log of
// thousands of files writes many lines within one.
std::string TimeStamp() {
  // The formatted seconds are cached in these statics; only the milliseconds are formatted on each
  // call.
  static std::time_t lastSeconds = -1;
  static std::string lastPrefix;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  if (seconds != lastSeconds) {
    // localtime may return null; the line then carries zeros in place of the date and time.
    const std::tm* local = std::localtime(&seconds);
    lastPrefix = local ? Format("%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                                local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec)
                       : "0000-00-00 00:00:00";
    lastSeconds = seconds;
  }
  return lastPrefix + Format(".%03d ", static_cast<int>(millis));
}

}  // namespace

bool OpenSetupLog(const std::string& path) {
  CloseSetupLog();
  // Binary mode, so the "\r\n" line ends are written as they are, without translation.
  g_log = std::fopen(NativePath(path).c_str(), "wb");
  return g_log != nullptr;
}

void CloseSetupLog() {
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
}

bool SetupLogOpen() { return g_log != nullptr; }

void LogFormat(const char* fmt, ...) {
  if (!g_log) return;
  va_list args;
  va_start(args, fmt);
  const std::string text = FormatV(fmt, args);
  va_end(args);
  LogLine(text);
}

void LogLine(const std::string& text) {
  if (!g_log) return;
  const std::string line = TimeStamp() + text + "\r\n";
  std::fwrite(line.data(), 1, line.size(), g_log);
  std::fflush(g_log);
}

}  // namespace zpk
