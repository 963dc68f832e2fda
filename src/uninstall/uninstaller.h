// The uninstaller program (unplenvast.exe) as a whole: reads its command
// line, refuses to run twice on one undo log, asks before it removes
// anything, shows what it removes in a small window with a gauge, and says
// at the end what could not be removed or was kept. With /S it asks and
// shows nothing and answers by its exit code (setup/uninstall_plan.h).
#pragma once

#include <string>

#include "engine/uninstall_plan.h"

namespace zpk {

// The caption of the uninstaller's window and boxes.
constexpr const char* kUninstallCaption = "Uninstall";

// A named mutex per undo log (its path without regard to case), held while
// the uninstaller runs: a second uninstaller of the same log finds it taken.
class UninstallLock {
 public:
  explicit UninstallLock(const std::string& logPath);
  ~UninstallLock();
  UninstallLock(const UninstallLock&) = delete;
  UninstallLock& operator=(const UninstallLock&) = delete;
  bool TakenByAnother() const { return taken_; }

 private:
  void* mutex_ = nullptr;
  bool taken_ = false;
};

// Runs the uninstaller with this command line (without the program's name)
// against this system; answers the exit code.
int RunUninstaller(const std::string& commandLine, UninstallSystem& system);

// Why a log is refused (shown, and written to the uninstaller's log).
std::string UntrustedLogMessage(const std::string& logPath, LogTrust trust);

// The question asked before anything is removed.
std::string UninstallQuestion(const std::string& appName);

}  // namespace zpk
