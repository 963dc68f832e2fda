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
  return stem + PadString(std::to_string(next), 2, "0");
}

std::string VolumePath(const std::string& folder, const std::string& volume) { return AddBackslash(folder) + volume; }

}  // namespace zpk
