// The undo log: a text file in the destination folder, lines ended
// by CR LF: "16", AppName, then one full path per file, new INI file and
// shortcut that the run created, and per folder it created (ending in "\",
// removed by the uninstaller only when empty). The uninstaller reads it. A log of ASCII
// lines only is plain ASCII, as logs always were; one holding any other
// character is UTF-8 with the byte-order mark (an old log without the mark
// is read in the ANSI code page).
//
// The run gathers the log in memory and writes it once, when it completes
// (InstallRun::Commit): beside its final name first, then renamed over it,
// so that a run that ends early leaves the previous log as it was.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace zpk {

class UndoLog {
 public:
  // A new log: its two first lines, then the paths of the log it replaces
  // (a reinstall keeps what the installation before it made), in order.
  void Start(const std::string& appName, const std::vector<std::string>& previous = {});
  // One path; a path the log already names (without regard to case) is not
  // named twice.
  void Add(const std::string& line);
  // The file's bytes: ASCII, or the mark and UTF-8 once a line is not ASCII.
  std::string Bytes() const;
  bool Started() const { return !lines_.empty(); }

 private:
  std::vector<std::string> lines_;
  std::set<std::string> named_;  // the paths so far, lower case
};

// The log's file for this product in its folder: `name` itself unless the
// folder holds another product's file under it (another AppName line, or
// something that is no undo log); then the first of "stem-2.ext",
// "stem-3.ext"... that is free or this product's own. Empty when none is.
// `previous` gets the paths of this product's log found there, but only of
// the log that its uninstall entry seals (`seal`, the SHA-256 in hex kept
// in HKLM; empty when the product has no entry): a log that anybody may
// have written or edited in the folder is replaced, never taken over, and
// `untrusted` says so. A file larger than kMaxUndoLogBytes counts as none of
// this product's.
std::string UndoLogPathFor(const std::string& folder, const std::string& name, const std::string& appName,
                           const std::string& seal, std::vector<std::string>& previous, bool& untrusted);
// The most the setup and the uninstaller read of an undo log (a million
// paths of 64 characters).
constexpr int64_t kMaxUndoLogBytes = int64_t{64} << 20;

}  // namespace zpk
