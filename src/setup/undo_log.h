// The undo log: a text file in the destination folder, lines ended
// by CR LF: "16", AppName, then one full path per file, new INI file and
// shortcut that the run created. The uninstaller reads it. A log of ASCII
// lines only is plain ASCII, as logs always were; one holding any other
// character is UTF-8 with the byte-order mark (an old log without the mark
// is read in the ANSI code page).
#pragma once

#include <string>

#include "common/files.h"

namespace zpk {

class UndoLog {
 public:
  // Creates (or truncates) the file and writes its two first lines. A file
  // that cannot be created records nothing, and nothing is reported.
  void Open(const std::string& path, const std::string& appName);
  // One line; written through at once, so that the lines made so far stay
  // whatever ends the run.
  void Add(const std::string& line);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  File file_;
  std::string written_;  // the lines so far, while the log is still ASCII
  bool utf8_ = false;
};

}  // namespace zpk
