// The native build has no registry and no Windows folders.
#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"

namespace zpk {

// Off Windows every registry and folder lookup reports failure or an empty text, and RunsElevated
// reports true, as the header promises.
bool ReadRegistryString(uint32_t, const std::string&, const std::string&, std::string&) { return false; }
std::string GetProgramFilesDir() { return std::string(); }
std::string GetWindowsDir() { return std::string(); }
std::string GetSystemDir() { return std::string(); }
std::string GetShellFolder(ShellFolder) { return std::string(); }
std::string GetProgramsDir(InstallScope) { return std::string(); }
bool RunsElevated() { return true; }
std::string EnvironmentValue(const std::string&) { return std::string(); }

namespace {
// Descriptor opened by HoldOwnProgram (-1 until then); offset and length come from
// SetOwnProgramCopy, and the defaults copy the whole file, -1 meaning to the end.
int g_ownProgram = -1;
int64_t g_ownProgramOffset = 0;
int64_t g_ownProgramLength = -1;
}  // namespace

bool HoldSetupLock() { return true; }

void SetOwnProgramCopy(int64_t offset, int64_t length) {
  g_ownProgramOffset = offset;
  g_ownProgramLength = length;
}
std::string OwnDataResource(const char*) { return std::string(); }

std::string GetProgramPath() {
  char path[4096];
  // readlink does not terminate the text, and a result that fills the whole buffer may be cut
  // short, so 4096 bytes count as failure and give an empty path.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 && static_cast<size_t>(length) < sizeof path ? std::string(path, static_cast<size_t>(length))
                                                                  : std::string();
}

void HoldOwnProgram() {
  // Opened at most once; later calls keep the first descriptor. O_CLOEXEC keeps it out of programs
  // this process starts.
  if (g_ownProgram < 0) g_ownProgram = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
}

bool CopyOwnProgram(const std::string& path) {
  // Each call seeks again, so repeated copies all start at the offset; lseek returns the new
  // position, and any other value means failure.
  if (g_ownProgram < 0 || lseek(g_ownProgram, g_ownProgramOffset, SEEK_SET) != g_ownProgramOffset) return false;
  const int target = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (target < 0) return false;
  char buffer[65536];
  bool copied = true;
  // A length of -1 becomes INT64_MAX, so only end of file (read returning 0) ends the loop; a
  // length of 100000 reads 65536 bytes, then 34464.
  int64_t left = g_ownProgramLength < 0 ? INT64_MAX : g_ownProgramLength;
  for (ssize_t got; left > 0 && (got = read(g_ownProgram, buffer,
                                           static_cast<size_t>(std::min<int64_t>(left, sizeof buffer)))) != 0;) {
    if (got < 0 || write(target, buffer, static_cast<size_t>(got)) != got) {
      copied = false;
      break;
    }
    left -= got;
  }
  close(target);
  return copied;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool ProcessAlive(uint32_t id) {
  // Signal 0 only checks; any error except ESRCH, such as EPERM for another user's process, counts
  // as running. Ids above INT_MAX would turn negative as pid_t, which kill reads as process
  // groups, so they count as gone.
  return id <= INT_MAX && (kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH);
}

std::string GetProgramDir() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(length));
  // With no '/' rfind gives npos, and npos + 1 wraps to 0, so the result is empty; otherwise the
  // trailing '/' is kept.
  return path.substr(0, path.rfind('/') + 1);
}

uint64_t ProcessStartTime(uint32_t id) {
  // Field 22 of /proc/<id>/stat, counted after the command's closing ")".
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(id) + "/stat").c_str(), "r");
  if (!stat) return 0;
  char buffer[1024];
  const size_t got = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  const std::string text(buffer, got);
  size_t at = text.rfind(')');
  // Starts at the last ')' because the command name may hold spaces or ')'. Each of the 20 hops
  // passes one space, so `at` ends on the space before field 22, the start time.
  for (int field = 2; at != std::string::npos && field < 22; ++field) at = text.find(' ', at + 1);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + 1, nullptr, 10);
}

std::string RandomHex(size_t digits) {
  std::string out;
  std::FILE* source = std::fopen("/dev/urandom", "rb");
  if (!source) return out;
  unsigned char byte = 0;
  while (out.size() < digits && std::fread(&byte, 1, 1, source) == 1) out += Format("%02x", byte);
  std::fclose(source);
  if (out.size() < digits) return std::string();
  out.resize(digits);
  return out;
}

}  // namespace zpk
