// The run's journal: what the installation run changed, in order, so that a
// run that ends early can undo it (UndoJournal), and a run that is killed
// leaves enough behind for the next run into its folder to undo it.
//
// Each change is kept in memory and written through, one line each, to the
// journal file "~zpk<process id in hex>_run.jnl" in the destination folder.
// A file the run overwrites is first kept aside in its own folder by a
// rename ("~zpk<id>_old<4 hex>.tmp": a name the clean-up of stale side files
// leaves alone), so that undoing costs a rename back, never a copy. The line
// of a change is written before the change where the change destroys
// something (a file set aside, a value or INI value replaced) and after it
// where it only adds (a file, folder or key created).
//
// The setup runs elevated, and the destination folder may be open to other
// users: a journal is acted on only while HKLM names it (kJournalsKey, a
// value per journal, written when it is opened, removed when it is done).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "setup/install_ports.h"

namespace zpk {

// Where the journals of runs in progress are named (under HKLM).
constexpr const char* kJournalsKey = "software\\zpk\\journals";

struct JournalEntry {
  enum Kind : char {
    NewFile = 'F',     // Path created
    SetAside = 'A',    // Path renamed to Aside before it was overwritten
    NewFolder = 'D',   // Path created
    NewKey = 'K',      // Root\Path created
    OldValue = 'V',    // Root\Path value Name was (Existed) Type and Data
    OldIni = 'I',      // INI file Path [Section] Name was (Existed) Data
    Committed = 'C',   // the run completed: only the aside files are left to remove
  };
  Kind What = NewFile;
  std::string Path = {};
  std::string Name = {};  // the value's or INI value's name; SetAside: the aside file
  std::string Section = {};
  std::string Data = {};
  uint32_t Root = 0;
  uint32_t Type = 0;
  bool Existed = false;
};

// One entry as a journal line (without its line end), and the entries of a
// journal's text (lines that do not parse are left out).
std::string JournalLine(const JournalEntry& entry);
std::vector<JournalEntry> ParseJournal(const std::string& text);

// The journal file's name for a process, and its owner when a name is one.
std::string JournalFileName(uint32_t processId);
bool JournalOwner(const std::string& name, uint32_t& processId);

class InstallJournal {
 public:
  // Opens the journal file in `folder` (created exclusively) and names it in
  // HKLM; the entries recorded so far go into it first. False when it cannot
  // be created: the run goes on, undoable only while it lives.
  bool Open(const std::string& folder, InstallSystem& system);
  // Keeps the entry, and writes its line through when the file is open.
  void Record(const JournalEntry& entry);
  const std::vector<JournalEntry>& Entries() const { return entries_; }
  // The journal file's path (empty when none is open).
  const std::string& FilePath() const { return path_; }
  // Removes the file and its name in HKLM (the run is over, done or undone).
  void Discard(InstallSystem& system);

 private:
  std::vector<JournalEntry> entries_;
  File file_;
  std::string path_;
};

// Undoes the entries from the last to the first (a journal that holds
// Committed only removes its aside files: the run it belongs to completed).
// `undone` hears of each change undone ("restored C:\x"), `failed` of each
// that could not be; `step` after each entry with the number left, so that a
// gauge can run down. `beforeFolder` is called before a folder's removal
// (the journal file in it must go first).
struct UndoNotes {
  std::function<void(const std::string&)> Undone;
  std::function<void(const std::string&)> Failed;
  std::function<void(size_t left)> Step;
  std::function<void(const std::string& folder)> BeforeFolder;
};
void UndoJournal(const std::vector<JournalEntry>& entries, InstallSystem& system, const UndoNotes& notes);

// Keeps `path` aside in its own folder before it is overwritten: the rename
// is recorded first. False (nothing recorded that matters) when it cannot be
// renamed; `cause` says why.
bool SetFileAside(const std::string& path, InstallJournal& journal, std::string& cause);

// Undoes the journals that killed runs left in `folder` (only those HKLM
// names, whose process no longer runs), then removes them; each change is
// logged. Answers how many journals were finished.
int FinishStaleJournals(const std::string& folder, InstallSystem& system);

}  // namespace zpk
