#include "setup/undo_log.h"

namespace zpk {

void UndoLog::Open(const std::string& path, const std::string& appName) {
  file_.Close();
  if (!file_.Open(path, File::Mode::Create)) return;
  Add("16");
  Add(appName);
}

// A write that fails (a full disk) raises EInOutError, which ends the run
// like any other failed step.
void UndoLog::Add(const std::string& line) {
  if (!file_.IsOpen()) return;
  file_.Write(line + "\r\n");
  file_.Flush();
}

}  // namespace zpk
