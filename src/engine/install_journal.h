// The run's journal: what the installation run changed, in order, so that a
// run that ends early can undo it (UndoJournal), and a run that is killed
// leaves enough behind for the next run into its folder to undo it.
//
// Each change is kept in memory and written through, one line each, to the
// journal file "~zpk<run id>_run.jnl" in the destination folder, where the
// run id is 16 random hex digits that no other run shares.
// A file the run overwrites is first kept aside in its own folder by a
// rename ("~zpk<id>_old<4 hex>.tmp": a name the clean-up of stale side files
// leaves alone), so that undoing costs a rename back, never a copy. The line
// of a change is written before the change where the change destroys
// something (a file set aside, a value or INI value replaced) and after it
// where it only adds (a file, folder or key created).
//
// The setup runs elevated, and the destination folder may be open to other
// users, who can edit the file or put a link in its place: the file is only
// a copy that HKLM vouches for. Its value under kJournalsKey (named by the
// file's path, removed when the run is done) seals it: the run's process
// and start, how many bytes the run wrote, and a chain of SHA-256 digests
// over its lines. The next run follows a journal only where HKLM names it
// and every sealed byte checks out; anything else is refused whole and
// logged, and bytes after the sealed ones are never followed. A line that
// announces a destroying change is sealed before the change is made; lines
// of things made (a file, a folder, a key) are sealed in batches, since a
// seal costs a registry write: a run killed before the batch is sealed
// leaves those things behind, never a change undone wrongly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/system.h"
#include "engine/install_ports.h"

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

// The journal file's name for a run id, and whether a file name is one's.
std::string JournalFileName(const std::string& runId);
bool IsJournalName(const std::string& name);

// What HKLM keeps of a journal: the run that writes it (its process and
// when that started, so that a later process of the same id is not taken
// for it), the bytes written so far, and the chain of digests over them.
struct JournalSeal {
  uint32_t ProcessId = 0;
  uint64_t StartTime = 0;
  uint64_t Length = 0;
  std::string Chain = {};  // 64 hex digits; empty before the first line
};
std::string SealText(const JournalSeal& seal);
// False for a text that is no seal (a journal of an earlier version, or an
// edited value).
bool ParseSeal(const std::string& text, JournalSeal& seal);
// The chain after one more line (the line with its line end).
std::string ChainedDigest(const std::string& chain, std::string_view line);
// The entries of a journal's bytes that the seal vouches for. False, with
// the reason, when the file is shorter than sealed or any sealed byte differs.
bool CheckJournal(std::string_view bytes, const JournalSeal& seal, std::vector<JournalEntry>& entries,
                  std::string& why);
// The most a journal may hold: what a run of a million files writes, and
// what is read of one at most.
constexpr uint64_t kMaxJournalBytes = uint64_t{1} << 30;

class InstallJournal {
 public:
  // Opens the journal file in `folder` (created exclusively, under a new
  // run id) and seals it in HKLM; the entries recorded so far go into it
  // first. False when it cannot be created: the run goes on, undoable only
  // while it lives. `sealRoot`: where the seal is kept, HKLM for the
  // machine's installs, HKEY_CURRENT_USER for one user's (who can write no
  // other and whose folder it is).
  bool Open(const std::string& folder, InstallSystem& system, uint32_t sealRoot = kHkeyLocalMachine);
  // Keeps the entry, and writes its line through when the file is open;
  // seals it at once when it announces a destroying change (or completes
  // the run), else with the next batch.
  void Record(const JournalEntry& entry);
  // Seals every line written so far (a step of the run is over).
  void Seal();
  const std::vector<JournalEntry>& Entries() const { return entries_; }
  // The journal file's path (empty when none is open).
  const std::string& FilePath() const { return path_; }
  // Removes the file and its name in HKLM (the run is over, done or undone).
  void Discard(InstallSystem& system);

 private:
  void Append(const std::string& lines);

  std::vector<JournalEntry> entries_;
  File file_;
  std::string path_;
  JournalSeal seal_;       // of the lines written, sealed or not
  uint64_t sealedLength_ = UINT64_MAX;  // the bytes HKLM vouches for (none yet)
  InstallSystem* system_ = nullptr;
  uint32_t sealRoot_ = kHkeyLocalMachine;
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
// The setup log's lines of an undoing: "Rolled back: ..." and "Not rolled back: ...".
void LogRolledBack(const std::string& text);
void LogNotRolledBack(const std::string& text);

// Keeps `path` aside in its own folder before it is overwritten: the rename
// is recorded first. False (nothing recorded that matters) when it cannot be
// renamed; `cause` says why.
bool SetFileAside(const std::string& path, InstallJournal& journal, std::string& cause);

// Undoes the journals that killed runs left in `folder` (only those HKLM
// names and seals, whose run no longer lives), then removes them; each
// change is logged, and so is each journal refused. Answers how many
// journals were finished.
int FinishStaleJournals(const std::string& folder, InstallSystem& system, uint32_t sealRoot = kHkeyLocalMachine);

}  // namespace zpk
