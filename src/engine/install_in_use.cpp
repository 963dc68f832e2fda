// A file that another program holds open, met while replacing it: the
// programs that hold it are named, and the question offers to try again
// (once the user has closed them), to skip the file, or to replace it at the
// next restart. Unattended it is replaced at the next restart: nothing waits
// for the other program, however long it holds the file.
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"

namespace zpk {

namespace {

// The name of the new file while it waits for the restart: of our kind, but
// not a side file of a run (those of ended runs are removed as stale), and
// one for each file, so that a later run finds what an earlier one left
// waiting for it.
std::string WaitingFileFor(const std::string& dest) {
  return ExtractFilePath(dest) + "~zpkrestart_" + ExtractFileName(dest) + ".tmp";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

RunBox InUseBox(const std::string& path, const std::vector<std::string>& holders) {
  const std::string by = holders.empty() ? std::string() : ": " + Joined(holders);
  return {.Id = BoxId::FileInUse,
          .Text = Format("Setup cannot replace the file\r\n%s\r\nbecause another program uses it%s.\r\n\r\nClose "
                         "the program and press Try Again, press Continue to replace the file when the computer "
                         "restarts, or Cancel to skip this file and keep the one there.",
                         path.c_str(), by.c_str()),
          .Caption = "File in Use",
          .Buttons = BoxButtons::CancelTryContinue,
          .Icon = BoxIcon::Exclamation,
          .SecondIsDefault = true};
}

}  // namespace

InstallRun::InUse InstallRun::ReplaceInUse(const std::string& dest, const std::string& side) {
  const std::vector<std::string> holders = system_.FileHolders(dest);
  if (holders.empty())
    LogFormat("File %s: not replaced, another program uses it (the system cannot tell which)", dest.c_str());
  else
    LogFormat("File %s: not replaced, another program uses it: %s", dest.c_str(), Joined(holders).c_str());
  const BoxAnswer answer = Ask(InUseBox(dest, holders));
  if (answer == kBoxTryAgain) return InUse::Retry;
  if (answer != kBoxContinue) return InUse::Skipped;

  // A file that an earlier run left waiting for this one is replaced by the
  // new one: the earlier rename, still scheduled, then moves the new file.
  const std::string waiting = WaitingFileFor(dest);
  std::string cause;
  // An earlier run's waiting file is kept aside, not overwritten: a rollback
  // puts it back.
  system_.KeepAside(waiting);
  if (!RenameFileTo(side, waiting)) {
    cause = LastFileErrorCause();
  } else {
    cause = system_.ReplaceAtRestart(waiting, dest);
    if (cause.empty()) {
      atRestart_.push_back(dest);
      state_.AllowRestart = true;
      LogFormat("File %s: replaced at the next restart by %s", dest.c_str(), waiting.c_str());
      return InUse::Scheduled;
    }
    DeleteFileAt(waiting);
  }
  LogFormat("File %s: cannot be replaced at the next restart either, %s", dest.c_str(), cause.c_str());
  return InUse::Skipped;
}

// A file replaced now needs nothing at the restart: an earlier run's
// replacement still waiting would put an older file back then. Without its
// waiting file the scheduled rename does nothing. The file is kept aside,
// not deleted, until the run completes: a run rolled back puts it back, and
// the earlier update still happens at the restart.
void InstallRun::DropWaitingFile(const std::string& dest) {
  const std::string waiting = WaitingFileFor(dest);
  if (!FileExists(waiting) || system_.KeepAside(waiting).empty()) return;
  LogFormat("File %s: the replacement an earlier run left for the restart is dropped (%s)", dest.c_str(),
            waiting.c_str());
}

}  // namespace zpk
