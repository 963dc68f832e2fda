/*
 * Builds the undo log in memory and chooses the file it goes to. UndoLog gathers lines after
 * Start, naming each path once without regard to case, and Bytes renders them. UndoLogPathFor
 * tries numbered names in the folder and checks each existing file against the product's name and
 * the seal.
 */
#include "engine/undo_log.h"

#include <algorithm>

#include "common/errors.h"
#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "engine/uninstall_plan.h"

namespace zpk {

void UndoLog::Start(const std::string& appName, const std::vector<std::string>& previous) {
  lines_.clear();
  named_.clear();
  // ParseUndoLog accepts a log only when this is its first line.
  lines_.push_back("16");
  lines_.push_back(appName);
  for (const std::string& path : previous) Add(path);
}

void UndoLog::Add(const std::string& line) {
  // Add before Start is ignored. "C:\A.txt" after "c:\a.txt" is dropped.
  if (lines_.empty() || !named_.insert(LowerCaseAscii(line)).second) return;
  lines_.push_back(line);
}

std::string UndoLog::Bytes() const {
  const bool ascii = std::all_of(lines_.begin(), lines_.end(), [](const std::string& line) { return IsAscii(line); });
  std::string bytes = ascii ? std::string() : std::string(kUtf8Bom);
  for (const std::string& line : lines_) bytes += line + "\r\n";
  return bytes;
}

std::string UndoLogPathFor(const std::string& folder, const std::string& name, const std::string& appName,
                           const std::string& seal, std::vector<std::string>& previous, bool& untrusted) {
  const std::string base = AddBackslash(folder);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  previous.clear();
  untrusted = false;
  // Tries "undo.log", then "undo-2.log" up to "undo-99.log". A name without a dot gets "-2"
  // appended at its end.
  for (int n = 1; n < 100; ++n) {
    const std::string path = base + (n == 1 ? name : stem + "-" + std::to_string(n) + ext);
    if (!FileExists(path)) {
      if (DirExists(path)) continue;
      return path;
    }
    std::string bytes;
    try {
      bytes = ReadWholeFile(path, kMaxUndoLogBytes);
    } catch (const Exception&) {
      continue;  // unreadable or too large: not known to be ours
    }
    UndoLogContents log = ParseUndoLog(bytes);
    // This product's log is reused either way. Its paths are taken only when its SHA-256 matches
    // the seal; otherwise untrusted is set. Another product's log moves on to the next name.
    if (log.Valid && log.AppName == appName) {
      if (!seal.empty() && SameTextAscii(Sha256Hex(bytes), seal))
        previous = std::move(log.Paths);
      else
        untrusted = true;
      return path;
    }
  }
  return std::string();
}

}  // namespace zpk
