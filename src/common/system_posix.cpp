// The native build has no registry and no Windows folders.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <climits>

#include "common/strings.h"
#include "common/system.h"

namespace zpk {

bool ReadRegistryString(uint32_t, const std::string&, const std::string&, std::string&) { return false; }
std::string GetProgramFilesDir() { return std::string(); }
std::string GetWindowsDir() { return std::string(); }
std::string GetSystemDir() { return std::string(); }

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool ProcessAlive(uint32_t id) {
  return id <= INT_MAX && (kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH);
}

std::string GetProgramDir() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace zpk
