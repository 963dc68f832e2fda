// The commit: the uninstall entry, the undo log with its seal, and the
// journal's end. From the journal's "committed" line on, a run that is
// killed is finished by the next run into its folder, not undone.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk {

std::string UninstallKeyName(const std::string& appName, const std::string& destFolder) {
  // An empty name would aim at the shared Uninstall key itself, and a "\"
  // at a key below another: the destination names the entry instead.
  if (appName.find_first_not_of(' ') != std::string::npos && appName.find('\\') == std::string::npos) return appName;
  return ReplaceAll(RemoveBackslash(destFolder), "\\", "/");
}

InstallRun::Flow InstallRun::Commit() {
  root_ = EntryRoot();
  const std::string name = UninstallKeyName(state_.AppName, state_.DestFolder);
  const std::string key = kUninstallKey + name;
  const std::string logPath = undoPath_.empty() ? UndoFilePath() : undoPath_;
  system_.CreateRegistryKey(root_, key);
  system_.WriteRegistryString(root_, key, "DisplayName", state_.UninstallString.empty() ? name : state_.UninstallString);
  system_.WriteRegistryString(root_, key, "UninstallString", UninstallCommand("", logPath));
  WriteEntryDetails(key, logPath);
  LogFormat("Uninstall entry %s\\%s: \"%s\", %s", RegistryRootName(root_), key.c_str(), state_.UninstallString.c_str(),
            UninstallCommand("", logPath).c_str());
  // The folders the run made outside the destination and the Programs
  // folder (a vendor folder above the destination, say), outermost first:
  // the uninstaller removes each one that is empty once the files are gone,
  // as it removes the destination's and the group's own.
  const std::string& programs = plan_.ProgramsFolder;
  for (const JournalEntry& entry : journal_.Entries())
    if (entry.What == JournalEntry::NewFolder && !IsInFolder(entry.Path, state_.DestFolder) &&
        (programs.empty() || !IsInFolder(entry.Path, programs)))
      log_.Add(AddBackslash(entry.Path));
  // The log replaces the previous one now, with its seal.
  PlaceUndoLog(key);
  ui_.HideBillboard();
  // The journal says so first, so that a run killed from here on is
  // finished, not undone, by the next; then the old files go.
  journal_.Record({.What = JournalEntry::Committed});
  UndoJournal(journal_.Entries(), machine_,
              {.Undone = nullptr,
               .Failed = [](const std::string& text) { LogFormat("Not removed: %s", text.c_str()); },
               .Step = nullptr,
               .BeforeFolder = nullptr});
  journal_.Discard(machine_);
  RunPending = false;
  return Flow::Go;
}

// What today's program lists show beside the name, and what administrators'
// tools read. Written without raising:
// the entry above is complete without them, so a failure here ends nothing.
void InstallRun::WriteEntryDetails(const std::string& key, const std::string& logPath) {
  const auto text = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    system_.WriteRegistryValue(root_, key, name, 1, RegistryValueBytes(1, value));
  };
  const auto number = [&](const char* name, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    system_.WriteRegistryValue(root_, key, name, 4, std::string(bytes, 4));  // REG_DWORD, little-endian
  };
  const std::string dest = RemoveBackslash(state_.DestFolder);
  const std::string program = ReplaceAll(state_.ProgramFile, "%appfolder%", dest);
  // What fleet tools start to remove the product without a question.
  text("QuietUninstallString", UninstallCommand(" /S", logPath));
  text("DisplayIcon", program.empty() ? uninstaller_ : program);
  text("InstallLocation", dest);
  number("EstimatedSize", static_cast<uint32_t>(std::min<int64_t>((installedBytes_ + 1023) / 1024, UINT32_MAX)));
  number("NoModify", 1);
  number("NoRepair", 1);
  text("Publisher", plan_.Publisher);
  text("DisplayVersion", plan_.DisplayVersion);
  text("URLInfoAbout", plan_.URLInfoAbout);
}

// The log's file, and the paths of this product's log it replaces: a
// reinstall's log keeps them; another product's log is never taken over.
void InstallRun::ChooseUndoLog() {
  const std::string appName = UninstallKeyName(state_.AppName, state_.DestFolder);
  // The seal of this product's log, where its entry is: only that log is
  // taken over.
  uint32_t type = 0;
  std::string seal;
  if (system_.ReadRegistryValue(EntryRoot(), kUninstallKey + appName, kUndoLogHashValue, type, seal) &&
      !seal.empty() && seal.back() == '\0')
    seal.pop_back();
  std::vector<std::string> previous;
  bool untrusted = false;
  undoPath_ = UndoLogPathFor(state_.DestFolder, plan_.UndoFileName, appName, seal, previous, untrusted);
  if (untrusted)
    LogFormat("Undo log %s: not the log that this product's uninstall entry seals, replaced and none of its lines "
              "taken over",
              undoPath_.c_str());
  if (undoPath_.empty()) {
    NotDone("the undo log %s (the folder holds other products' logs under every name tried)",
            UndoFilePath().c_str());
    return;
  }
  if (undoPath_ != UndoFilePath()) LogFormat("Undo log %s (another product's log has the name)", undoPath_.c_str());
  log_.Start(appName, previous);
}

// Put in place over the previous log (kept aside until the journal ends),
// and sealed in the entry `key` where only administrators write, so that
// the uninstaller can refuse a log that somebody changed since.
void InstallRun::PlaceUndoLog(const std::string& key) {
  if (!log_.Started()) return;
  const std::string bytes = log_.Bytes();
  const std::string cause = system_.PutFile(undoPath_, bytes, "the undo log");
  if (!cause.empty()) {
    NotDone("the undo log %s (%s)", undoPath_.c_str(), cause.c_str());
    return;
  }
  system_.WriteRegistryString(root_, key, kUndoLogHashValue, Sha256Hex(bytes));
}

}  // namespace zpk
