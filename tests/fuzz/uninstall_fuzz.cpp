// The uninstaller's reading of an undo log and of the uninstall entries,
// over any text: the input is the log, a zero byte, then entry lines
// "key|UninstallString|hash". Whatever the text, a removal happens only for
// a log an entry sealed, only at a canonical plain path outside the Windows
// folder, and the key removed is the sealing entry's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "common/strings.h"
#include "engine/uninstall_plan.h"

namespace {

const std::string kLog = "C:\\App\\uninstall.uni";

class RecordingSystem : public zpk::UninstallSystem {
 public:
  std::string WindowsFolder() override { return "C:\\Windows"; }
  std::string ProgramsFolder() override { return "C:\\Users\\u\\Programs"; }
  std::string ComputerName() override { return "BOX"; }
  std::string LongPath(const std::string& path) override { return path; }
  zpk::Removal Remove(const std::string& path, bool folder) override {
    if (zpk::CanonicalRemovalPath(path, "BOX") != path || zpk::IsInFolder(path, "C:\\Windows")) std::abort();
    if (folder && !zpk::IsInFolder(path, "C:\\App") && !zpk::IsInFolder(path, "C:\\Users\\u\\Programs")) std::abort();
    return path.size() % 3 == 0 ? zpk::Removal::Removed : zpk::Removal::Missing;
  }
  std::vector<zpk::UninstallEntry> UninstallEntries() override { return entries; }
  bool RemoveUninstallKey(const std::string& keyName) override {
    removed.push_back(keyName);
    return true;
  }
  std::vector<zpk::UninstallEntry> entries;
  std::vector<std::string> removed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string log = input.substr(0, split);
  RecordingSystem system;
  if (split != std::string::npos) {
    for (const std::string& line : zpk::SplitLines(input.substr(split + 1))) {
      const size_t a = line.find('|');
      const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
      if (b == std::string::npos) continue;
      std::string hash = line.substr(b + 1);
      if (hash == "*") hash = zpk::Sha256Hex(log);  // a seal that fits, so the removal is reached
      system.entries.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), hash});
    }
  }
  const auto same = [](const std::string& a, const std::string& b) {
    const std::string plain = zpk::CanonicalRemovalPath(a, "BOX");
    return !plain.empty() && zpk::SameTextAscii(plain, zpk::CanonicalRemovalPath(b, "BOX"));
  };
  const zpk::TrustedLog trust = zpk::CheckUndoLog(kLog, log, system.entries, same);
  if (trust.Trust != zpk::LogTrust::Trusted) return 0;
  bool sealed = false;
  for (const zpk::UninstallEntry& entry : system.entries)
    sealed |= entry.KeyName == trust.KeyName && entry.LogHash == zpk::Sha256Hex(log);
  if (!sealed) std::abort();
  const zpk::UninstallResult result = zpk::RunUninstall(kLog, log, trust.KeyName, system);
  for (const std::string& key : system.removed)
    if (key != trust.KeyName) std::abort();
  (void)result;
  return 0;
}
