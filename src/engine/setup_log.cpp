#include "engine/setup_log.h"

#include <cctype>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"

namespace zpk {

namespace {

std::FILE* g_log = nullptr;
std::string g_logPath;
std::vector<std::string> g_secrets;

// "2026-12-12 14:03:07.250 ": the beginning of every line of ours.
bool BeginsWithTimeStamp(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd.ddd ";
  if (text.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// The date and time up to the second are made once per second: a log of
// thousands of files writes many lines within one.
std::string TimeStamp() {
  static std::time_t lastSeconds = -1;
  static std::string lastPrefix;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  if (seconds != lastSeconds) {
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
  if (IsDeviceName(path)) return false;
  g_log = OpenForAppending(path, [](std::string_view head) { return head.empty() || BeginsWithTimeStamp(head); });
  if (g_log) g_logPath = path;
  return g_log != nullptr;
}

SetupLogPause::SetupLogPause() : path_(g_log ? g_logPath : std::string()) { CloseSetupLog(); }

SetupLogPause::~SetupLogPause() {
  if (!path_.empty()) OpenSetupLog(path_);
}

bool IsDeviceName(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0) return true;
  // The platform takes the device names in any folder, with any extension
  // and with blanks or a colon after them.
  const size_t slash = path.find_last_of("\\/");
  std::string name = UpperCaseAscii(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);  // "C:nul"
  name = Trim(name.substr(0, name.find_first_of(".:")));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (name == device) return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         ((name[3] >= '0' && name[3] <= '9') || static_cast<unsigned char>(name[3]) >= 0x80);
}

void AddLogSecret(const std::string& secret) {
  if (!secret.empty()) g_secrets.push_back(secret);
}

void ClearLogSecrets() { g_secrets.clear(); }

std::string MaskedCommandLine(const std::string& commandLine) {
  const std::string lower = LowerCaseAscii(commandLine);
  std::string masked;
  size_t done = 0;
  for (size_t at = 0; at < lower.size(); ++at) {
    size_t begin = std::string::npos;
    for (std::string_view name : {"/password=", "/serial="})
      if (lower.compare(at, name.size(), name) == 0) begin = at + name.size();
    if (begin == std::string::npos) continue;
    // The value runs to a blank outside quotes, as the switches are read
    // ("/SERIAL=a b" quoted whole or in its value); its quotes stay.
    bool quoted = at > 0 && commandLine[at - 1] == '"';
    size_t end = begin;
    for (; end < commandLine.size(); ++end) {
      if (commandLine[end] == '"') quoted = !quoted;
      if (!quoted && (commandLine[end] == ' ' || commandLine[end] == '\t')) break;
    }
    const size_t valueBegin = begin < end && commandLine[begin] == '"' ? begin + 1 : begin;
    const size_t valueEnd = end > valueBegin && commandLine[end - 1] == '"' ? end - 1 : end;
    masked += commandLine.substr(done, valueBegin - done) + "***";
    done = valueEnd;
    at = end - 1 < at ? at : end - 1;
  }
  return masked + commandLine.substr(done);
}

void CloseSetupLog() {
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
  g_logPath.clear();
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

namespace {

bool IsAlphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A secret of three characters or more is masked wherever it stands; a
// shorter one (a serial "42") wherever it stands on its own, so that "42"
// in "4200 bytes" or a time stamp stays readable.
std::string MaskSecret(const std::string& text, const std::string& secret) {
  if (secret.size() >= 3) return ReplaceAll(text, secret, "***");
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
    const size_t end = at + secret.size();
    const bool alone = (at == 0 || !IsAlphanumeric(text[at - 1])) && (end == text.size() || !IsAlphanumeric(text[end]));
    if (!alone || at < from) continue;
    out += text.substr(from, at - from) + "***";
    from = end;
  }
  return out + text.substr(from);
}

}  // namespace

void LogLine(const std::string& text) {
  if (!g_log) return;
  std::string masked = text;
  for (const std::string& secret : g_secrets) masked = MaskSecret(masked, secret);
  const std::string line = TimeStamp() + masked + "\r\n";
  std::fwrite(line.data(), 1, line.size(), g_log);
  std::fflush(g_log);
}

}  // namespace zpk
