#include "setup/undo_log.h"

#include "common/unicode.h"

namespace zpk {

void UndoLog::Open(const std::string& path, const std::string& appName) {
  file_.Close();
  written_.clear();
  utf8_ = false;
  if (!file_.Open(path, File::Mode::Create)) return;
  Add("16");
  Add(appName);
}

// A write that fails (a full disk) raises EInOutError, which ends the run
// like any other failed step.
void UndoLog::Add(const std::string& line) {
  if (!file_.IsOpen()) return;
  const std::string text = line + "\r\n";
  if (!utf8_ && !IsAscii(text)) {
    // The first line that is not ASCII: the mark goes in front of what is
    // written already (a few lines: the names before it are short).
    utf8_ = true;
    file_.Seek(0);
    file_.Write(kUtf8Bom);
    file_.Write(written_);
    written_.clear();
    written_.shrink_to_fit();
  } else if (!utf8_) {
    written_ += text;
  }
  file_.Write(text);
  file_.Flush();
}

}  // namespace zpk
