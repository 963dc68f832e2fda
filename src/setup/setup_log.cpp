#include "setup/setup_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "common/errors.h"

namespace zpk {

namespace {

std::FILE* g_log = nullptr;

std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm* local = std::localtime(&seconds);
  if (!local) return "0000-00-00 00:00:00.000 ";
  return Format("%04d-%02d-%02d %02d:%02d:%02d.%03d ", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                local->tm_hour, local->tm_min, local->tm_sec, static_cast<int>(millis));
}

}  // namespace

bool OpenSetupLog(const std::string& path) {
  CloseSetupLog();
  g_log = std::fopen(path.c_str(), "wb");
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
