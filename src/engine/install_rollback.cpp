// The run's journal side: every change that the steps make is recorded
// (install_journal.h) by the helpers here, the undo log is put in place
// when the run completes, and a run that ends early is undone.
#include <exception>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/archive.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk {

// ForceFolders with the folders it made recorded, the outermost first.
void InstallRun::CreateFolders(const std::string& folder) {
  std::vector<std::string> missing;
  for (std::string at = RemoveBackslash(folder); !at.empty() && !system_.DirExists(at);) {
    missing.push_back(at);
    const std::string up = RemoveBackslash(ExtractFilePath(at));
    if (up.size() >= at.size()) break;
    at = up;
  }
  const bool made = system_.ForceFolders(folder);
  const std::string cause = made ? std::string() : LastFileErrorCause();
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (system_.DirExists(*it)) journal_.Record({.What = JournalEntry::NewFolder, .Path = *it});
  if (!made) throw EInOutError(0, Format("Cannot create the folder %s: %s", RemoveBackslash(folder).c_str(), cause.c_str()));
}

// CreateRegistryKey with the keys it made recorded, the outermost first.
void InstallRun::CreateKey(uint32_t root, const std::string& path) {
  std::vector<std::string> missing;
  for (std::string key = !path.empty() && path[0] == '\\' ? path.substr(1) : path;
       !key.empty() && !system_.RegistryKeyExists(root, key);) {
    missing.push_back(key);
    const size_t up = key.rfind('\\');
    if (up == std::string::npos) break;
    key.resize(up);
  }
  system_.CreateRegistryKey(root, path);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    journal_.Record({.What = JournalEntry::NewKey, .Path = *it, .Root = root});
}

// Before a value is written: what it was (or that there was none).
void InstallRun::NoteValue(uint32_t root, const std::string& path, const std::string& name) {
  JournalEntry entry{.What = JournalEntry::OldValue, .Path = path, .Name = name, .Root = root};
  entry.Existed = system_.ReadRegistryValue(root, path, name, entry.Type, entry.Data);
  journal_.Record(entry);
}

// Before an INI value is written: a new file is the run's (only a full path:
// a bare name is the platform's to place), else the value as it was.
void InstallRun::NoteIni(const std::string& file, const std::string& section, const std::string& name) {
  if (!FileExists(file)) {
    const bool full = (file.size() > 2 && file[1] == ':' && (file[2] == '\\' || file[2] == '/')) ||
                      file.rfind("\\\\", 0) == 0 || file.rfind('/', 0) == 0;
    if (full) journal_.Record({.What = JournalEntry::NewFile, .Path = file});
    return;
  }
  JournalEntry entry{.What = JournalEntry::OldIni, .Path = file, .Name = name, .Section = section};
  entry.Existed = system_.ReadIniValue(file, section, name, entry.Data);
  journal_.Record(entry);
}

// Overwrite: the old file goes aside by a rename, the new one takes its
// name. Where the old one cannot be moved (a program holds it), the port's
// replacement is tried as before and names the cause.
FileCause InstallRun::ReplaceKeepingOld(const std::string& side, const std::string& dest) {
  const std::string aside = KeepAsideIfThere(dest);
  const FileCause cause = system_.ReplaceExisting(side, dest);
  if (cause.Failed() && !aside.empty()) RenameFileTo(aside, dest);
  return cause;
}

// The aside file's path, or empty when the file is not there or cannot be moved.
std::string InstallRun::KeepAsideIfThere(const std::string& path) {
  if (!FileExists(path)) return std::string();
  std::string cause;
  if (!SetFileAside(path, journal_, cause)) {
    LogFormat("File %s: not kept aside, %s", path.c_str(), cause.c_str());
    return std::string();
  }
  return journal_.Entries().back().Name;
}

// The log's file, and the paths of this product's log it replaces: a
// reinstall's log keeps them; another product's log is never taken over.
void InstallRun::ChooseUndoLog() {
  const std::string appName = UninstallKeyName(state_.AppName, state_.DestFolder);
  // The seal of this product's log, where its entry is: only that log is
  // taken over.
  uint32_t type = 0;
  std::string seal;
  if (system_.ReadRegistryValue(kHkeyLocalMachine, kUninstallKey + appName, kUndoLogHashValue, type, seal) &&
      !seal.empty() && seal.back() == '\0')
    seal.pop_back();
  std::vector<std::string> previous;
  bool untrusted = false;
  undoPath_ = UndoLogPathFor(state_.DestFolder, script_.ReadString("General", "UndoFileName", "uninstall.uni"),
                             appName, seal, previous, untrusted);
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

// Written beside its final name, sealed in the entry `key`, then renamed
// over the previous log (kept aside until the run commits).
void InstallRun::PlaceUndoLog(const std::string& key) {
  if (!log_.Started()) return;
  const std::string folder = ExtractFilePath(undoPath_);
  const std::string bytes = log_.Bytes();
  std::string side;
  File file;
  if (!CreateUniqueFile(folder, SideFilePrefix(folder), file, side)) {
    NotDone("the undo log %s (%s)", undoPath_.c_str(), LastFileErrorCause().c_str());
    return;
  }
  journal_.Record({.What = JournalEntry::NewFile, .Path = side});
  try {
    file.Write(bytes);
    file.Close();
  } catch (...) {
    RethrowNaming(side, undoPath_);
  }
  // The seal goes where only administrators write, so that the uninstaller
  // can refuse a log that somebody changed since.
  NoteValue(root_, key, kUndoLogHashValue);
  system_.WriteRegistryString(root_, key, kUndoLogHashValue, Sha256Hex(bytes));
  const bool fresh = !FileExists(undoPath_);
  if (!fresh && KeepAsideIfThere(undoPath_).empty())
    throw EInOutError(0, Format("Cannot replace the undo log %s: %s", undoPath_.c_str(), LastFileErrorCause().c_str()));
  if (!RenameFileTo(side, undoPath_))
    throw EInOutError(0, Format("Cannot replace the undo log %s: %s", undoPath_.c_str(), LastFileErrorCause().c_str()));
  if (fresh) journal_.Record({.What = JournalEntry::NewFile, .Path = undoPath_});
}

// The run is complete: the journal says so first, so that a run killed from
// here on is finished, not undone, by the next; then the old files go.
void InstallRun::Commit() {
  journal_.Record({.What = JournalEntry::Committed});
  UndoJournal(journal_.Entries(), system_,
              {.Undone = nullptr,
               .Failed = [](const std::string& text) { LogFormat("Not removed: %s", text.c_str()); },
               .Step = nullptr,
               .BeforeFolder = nullptr});
  journal_.Discard(system_);
}

// Undoes the journal, the last change first, with the gauge running down.
// Never raises: the run's own end (and its exception) stays what it was.
void InstallRun::RollBack() {
  // The folders it made are removed: nothing of this process holds them.
  held_.Release();
  try {
    const size_t total = journal_.Entries().size();
    LogFormat("Rolling back %u changes", static_cast<unsigned>(total));
    ui_.SetStatus(run_text::kRollingBack);
    ui_.SetDetail("");
    ui_.Repaint();
    const int64_t from = gauge_;
    UndoJournal(journal_.Entries(), system_,
                {.Undone = LogRolledBack,
                 .Failed = LogNotRolledBack,
                 .Step =
                     [&](size_t left) {
                       if (left % 16 != 0) return;
                       SetGauge(total ? from * static_cast<int64_t>(left) / static_cast<int64_t>(total) : 0);
                       ui_.ProcessMessages();
                     },
                 .BeforeFolder =
                     [this](const std::string& folder) {
                       if (SameTextAscii(RemoveBackslash(folder), RemoveBackslash(state_.DestFolder)))
                         journal_.Discard(system_);
                     }});
    journal_.Discard(system_);
    SetGauge(0);
  } catch (const std::exception& e) {
    LogFormat("Rolling back stopped: %s", e.what());
  }
}

}  // namespace zpk
