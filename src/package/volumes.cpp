/*
 * Builds volume paths in three ways: the successor of a volume name from its last two characters,
 * a check that a volume name from an index line stays a plain file name, and the join of folder
 * and name.
 */
#include "package/volumes.h"

#include "common/numbers.h"
#include "common/strings.h"

namespace zpk {

std::string NextVolumePath(const std::string& path) {
  const size_t cut = path.size() < 2 ? 0 : path.size() - 2;
  const std::string stem = path.substr(0, cut);
  const std::string tail = path.substr(cut);
  if (LowerCaseAscii(tail) == "yz") return stem + "01";
  const int64_t next = static_cast<int64_t>(StrToInt(tail)) + 1;
  // Traced: Setup.zyz gives Setup.z01, Setup.z99 gives Setup.z100, and Setup.z100 splits into
  // Setup.z1 and 00, giving Setup.z101.
  return stem + PadString(std::to_string(next), 2, "0");
}

bool IsPlainVolumeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  // The system maps these to devices in every folder, whatever follows the
  // first dot; it also drops trailing dots and blanks before comparing.
  std::string stem = LowerCaseAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* device : kDevices)
    if (stem == device) return false;
  // COM or LPT followed by one digit, as in lpt1.zyz, is also a device.
  const bool numbered = stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
                        stem[3] >= '0' && stem[3] <= '9';
  return !numbered;
}

std::string VolumePath(const std::string& folder, const std::string& volume) { return AddBackslash(folder) + volume; }

}  // namespace zpk
