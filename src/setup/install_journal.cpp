/*
 * Writes, reads and replays the run's journal. JournalLine and ParseJournal turn entries into
 * tab-separated lines and back, escaping fields so that a path may hold any byte. InstallJournal
 * keeps each recorded entry in memory and appends its line to the file once Open has created it;
 * Discard removes the file and its HKLM value. SetFileAside records an overwrite before renaming
 * the old file away, UndoJournal walks entries backwards to reverse them, and FinishStaleJournals
 * parses the journals of dead processes found in a folder and hands them to UndoJournal.
 */
#include "setup/install_journal.h"

#include <cctype>
#include <cstdlib>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/archive.h"
#include "setup/install_run.h"
#include "setup/setup_log.h"

namespace zpk {

namespace {

// Fields are separated by tabs: a tab, line end, zero byte or "%" inside
// one is written as "%" and two hex digits.
std::string Escape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    // The "%" itself is escaped too (as "%25"), so Unescape never takes a literal percent sign
    // followed by hex digits for an escape; a tab becomes "%09".
    if (c == '%' || c == '\t' || c == '\r' || c == '\n' || c == '\0')
      out += Format("%%%02X", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

// Reverses Escape: "%" plus two hex digits becomes that byte ("%0D" gives CR); a "%" without two
// hex digits after it is copied as it stands, so a damaged field still yields text.
std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // i + 2 < size makes sure both digits exist: in "a%4" the "%" is at 1, and 3 is not below 3,
    // so it is copied literally.
    if (field[i] == '%' && i + 2 < field.size() && std::isxdigit(static_cast<unsigned char>(field[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(field[i + 2]))) {
      out += static_cast<char>(std::strtoul(field.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Splits at every tab and keeps empty fields: "" gives one empty field and "x\t" gives "x" and "",
// so field positions stay fixed for ParseJournal.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Two folder paths match whatever their ASCII case and whether or not they end in a backslash.
bool SameFolder(const std::string& a, const std::string& b) {
  return SameTextAscii(RemoveBackslash(a), RemoveBackslash(b));
}

}  // namespace

// The line starts with the kind's letter and always carries the path, so ParseJournal finds at
// least two fields; NewFile, NewFolder and Committed stop there, e.g. a new file gives "F", a tab
// and the escaped path.
std::string JournalLine(const JournalEntry& e) {
  std::string line(1, static_cast<char>(e.What));
  line += '\t' + Escape(e.Path);
  switch (e.What) {
    case JournalEntry::SetAside:
      line += '\t' + Escape(e.Name);
      break;
    case JournalEntry::NewKey:
      line += '\t' + std::to_string(e.Root);
      break;
    case JournalEntry::OldValue:
      // OldValue fields in order: root, name, existed as 1 or 0, type, data; ParseJournal reads
      // them back at indexes 2 to 6.
      line += '\t' + std::to_string(e.Root) + '\t' + Escape(e.Name) + '\t' + (e.Existed ? "1" : "0") + '\t' +
              std::to_string(e.Type) + '\t' + Escape(e.Data);
      break;
    case JournalEntry::OldIni:
      line += '\t' + Escape(e.Section) + '\t' + Escape(e.Name) + '\t' + (e.Existed ? "1" : "0") + '\t' +
              Escape(e.Data);
      break;
    default:
      break;
  }
  return line;
}

std::vector<JournalEntry> ParseJournal(const std::string& text) {
  std::vector<JournalEntry> entries;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> f = SplitTabs(line);
    // SplitTabs always returns at least one field, so f[0] is there; a blank line or one whose
    // first field is not a single letter is skipped.
    if (f[0].size() != 1 || f.size() < 2) continue;
    JournalEntry e;
    e.What = static_cast<JournalEntry::Kind>(f[0][0]);
    e.Path = Unescape(f[1]);
    // strtoul gives 0 for text that is not a number, so a damaged root or type reads as 0 rather
    // than failing.
    const auto number = [](const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); };
    switch (e.What) {
      case JournalEntry::NewFile:
      case JournalEntry::NewFolder:
      case JournalEntry::Committed:
        break;
      case JournalEntry::SetAside:
        // A line shorter than its kind needs is dropped whole, not filled with defaults.
        if (f.size() < 3) continue;
        e.Name = Unescape(f[2]);
        break;
      case JournalEntry::NewKey:
        if (f.size() < 3) continue;
        e.Root = number(f[2]);
        break;
      case JournalEntry::OldValue:
        if (f.size() < 7) continue;
        e.Root = number(f[2]);
        e.Name = Unescape(f[3]);
        e.Existed = f[4] == "1";
        e.Type = number(f[5]);
        e.Data = Unescape(f[6]);
        break;
      case JournalEntry::OldIni:
        if (f.size() < 6) continue;
        e.Section = Unescape(f[2]);
        e.Name = Unescape(f[3]);
        e.Existed = f[4] == "1";
        e.Data = Unescape(f[5]);
        break;
      default:
        continue;  // a line of a later kind: not understood, not acted on
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// The process id in upper-case hex: 6699 gives "~zpk1A2B_run.jnl".
std::string JournalFileName(uint32_t processId) { return Format("~zpk%X_run.jnl", processId); }

bool JournalOwner(const std::string& name, uint32_t& processId) {
  // 13 is the shortest journal name: "~zpk", one hex digit and "_run.jnl"; the fifth character
  // must be a hex digit so that strtoul reads an id.
  if (name.size() < 13 || name.compare(0, 4, "~zpk") != 0 || !std::isxdigit(static_cast<unsigned char>(name[4])))
    return false;
  char* end = nullptr;
  processId = static_cast<uint32_t>(std::strtoul(name.c_str() + 4, &end, 16));
  // strtoul stops at the first non-hex character and the rest must be "_run.jnl" in any ASCII
  // case: "~zpk1A2B_run.jnl" yields 6699, "~zpk1A2Bx_run.jnl" is no journal.
  return SameTextAscii(end, "_run.jnl");
}

// CreateNew fails when the file already exists, so an existing journal is never overwritten; path_
// is set only on success, which leaves Discard doing nothing after a failed Open.
bool InstallJournal::Open(const std::string& folder, InstallSystem& system) {
  const std::string path = AddBackslash(folder) + JournalFileName(CurrentProcessId());
  if (!file_.Open(path, File::Mode::CreateNew)) return false;
  path_ = path;
  // The HKLM value is named by the lower-cased path, with empty data; FinishStaleJournals looks it
  // up the same way before acting on a journal file.
  system.WriteRegistryString(kHkeyLocalMachine, kJournalsKey, LowerCaseAscii(path_), "");
  std::string lines;
  // Entries recorded before the file existed go in first, so the file holds the run's changes in
  // order.
  for (const JournalEntry& entry : entries_) lines += JournalLine(entry) + "\r\n";
  file_.Write(lines);
  file_.Flush();
  return true;
}

// Flushed at once: a killed process loses what its own buffers hold, never
// what the system has been given.
void InstallJournal::Record(const JournalEntry& entry) {
  // Kept in memory even with no file open, so an undo within this process still sees it.
  entries_.push_back(entry);
  if (!file_.IsOpen()) return;
  file_.Write(JournalLine(entry) + "\r\n");
  file_.Flush();
}

void InstallJournal::Discard(InstallSystem& system) {
  if (path_.empty()) return;
  file_.Close();
  DeleteFileAt(path_);
  system.DeleteRegistryValue(kHkeyLocalMachine, kJournalsKey, LowerCaseAscii(path_));
  path_.clear();
}

bool SetFileAside(const std::string& path, InstallJournal& journal, std::string& cause) {
  const std::string folder = ExtractFilePath(path);
  std::string aside;
  File reserved;
  // A name of our own, made exclusively: the rename replaces only our file.
  if (!CreateUniqueFile(folder, SideFilePrefix(folder) + "old", reserved, aside)) {
    cause = LastFileErrorCause();
    return false;
  }
  // Closed before the rename, so that the rename can replace the reserved file.
  reserved.Close();
  JournalEntry entry{.What = JournalEntry::SetAside, .Path = path, .Name = aside};
  journal.Record(entry);
  if (RenameFileTo(path, aside)) return true;
  cause = LastFileErrorCause();
  // The rename failed: the reserved file goes, and the entry already recorded is passed over by
  // UndoJournal, which acts on a SetAside only while its aside file exists.
  DeleteFileAt(aside);
  return false;
}

void UndoJournal(const std::vector<JournalEntry>& entries, InstallSystem& system, const UndoNotes& notes) {
  const auto undone = [&](const std::string& text) {
    if (notes.Undone) notes.Undone(text);
  };
  const auto failed = [&](const std::string& text) {
    if (notes.Failed) notes.Failed(text);
  };
  bool committed = false;
  // One Committed entry anywhere changes how every entry is treated, so all are searched before
  // any is acted on.
  for (const JournalEntry& e : entries) committed = committed || e.What == JournalEntry::Committed;
  // Backwards, so later changes are undone before those they rest on, such as a file before the
  // folder made for it; i-- > 0 runs the unsigned index from size-1 down to 0 without wrapping.
  for (size_t i = entries.size(); i-- > 0;) {
    const JournalEntry& e = entries[i];
    if (committed) {
      // The run completed: the old files it kept aside are not needed.
      // (One the user had made read-only is no longer wanted either.)
      if (e.What == JournalEntry::SetAside && FileExists(e.Name) && !system.RemoveFile(e.Name) &&
          !(ClearReadOnly(e.Name) && system.RemoveFile(e.Name)))
        failed("the old file " + e.Name);
    } else {
      switch (e.What) {
        case JournalEntry::NewFile:
          // A file already gone counts as neither undone nor failed.
          if (!FileExists(e.Path)) break;
          if (system.RemoveFile(e.Path))
            undone("removed " + e.Path);
          else
            failed(e.Path + " (still there)");
          break;
        case JournalEntry::SetAside:
          // Without the aside file the rename never happened: the old file is in its place.
          if (!FileExists(e.Name)) break;
          // Whatever the run put at the path is removed first so the rename back finds the name
          // free; a failed removal shows up as a failed rename.
          if (FileExists(e.Path)) system.RemoveFile(e.Path);
          if (RenameFileTo(e.Name, e.Path))
            undone("restored " + e.Path);
          else
            failed(e.Path + " (its old file stays as " + e.Name + ")");
          break;
        case JournalEntry::NewFolder:
          // Called for every folder entry, before the existence check, so a caller can clear its
          // own file out of the folder before removal is tried.
          if (notes.BeforeFolder) notes.BeforeFolder(e.Path);
          if (!DirExists(e.Path)) break;
          if (RemoveFolder(RemoveBackslash(e.Path)))
            undone("removed folder " + e.Path);
          else
            failed("the folder " + e.Path + " (not empty)");
          break;
        case JournalEntry::NewKey:
          if (!system.RegistryKeyExists(e.Root, e.Path)) break;
          if (system.DeleteRegistryKey(e.Root, e.Path))
            undone(Format("removed key %s\\%s", RegistryRootName(e.Root), e.Path.c_str()));
          else
            failed(Format("the key %s\\%s", RegistryRootName(e.Root), e.Path.c_str()));
          break;
        case JournalEntry::OldValue: {
          // A value in a key the run made goes with its key.
          const bool done = e.Existed ? system.WriteRegistryValue(e.Root, e.Path, e.Name, e.Type, e.Data)
                                      : system.DeleteRegistryValue(e.Root, e.Path, e.Name);
          const std::string what =
              Format("value %s\\%s \"%s\"", RegistryRootName(e.Root), e.Path.c_str(), e.Name.c_str());
          // A failed write or delete is reported only while the key still exists.
          if (done)
            undone((e.Existed ? "restored " : "removed ") + what);
          else if (system.RegistryKeyExists(e.Root, e.Path))
            failed("the " + what);
          break;
        }
        case JournalEntry::OldIni: {
          const std::string what = "INI value " + e.Path + " [" + e.Section + "] " + e.Name;
          // The INI calls report trouble by throwing; the exception becomes a Failed note and the
          // loop goes on.
          try {
            if (e.Existed)
              system.WriteIniValue(e.Path, e.Section, e.Name, e.Data);
            else
              system.DeleteIniValue(e.Path, e.Section, e.Name);
            undone((e.Existed ? "restored " : "removed ") + what);
          } catch (const Exception&) {
            failed("the " + what);
          }
          break;
        }
        default:
          break;
      }
    }
    // Step receives the index, which is the number of entries still to undo: with 5 entries it
    // hears 4, 3, 2, 1, 0.
    if (notes.Step) notes.Step(i);
  }
}

int FinishStaleJournals(const std::string& folder, InstallSystem& system) {
  int finished = 0;
  for (const FolderEntry& file : ListFolder(folder)) {
    uint32_t owner = 0;
    // A live process's journal is its own to finish, so only journals of other, ended processes
    // are considered.
    if (file.IsFolder || !JournalOwner(file.Name, owner) || owner == CurrentProcessId() || ProcessAlive(owner))
      continue;
    const std::string path = AddBackslash(folder) + file.Name;
    uint32_t type = 0;
    std::string bytes;
    if (!system.ReadRegistryValue(kHkeyLocalMachine, kJournalsKey, LowerCaseAscii(path), type, bytes)) {
      LogFormat("Journal %s: not of a run of this computer's setup, left alone", path.c_str());
      continue;
    }
    std::string text;
    try {
      // An unreadable file is left with its HKLM value, so a later run can try it again.
      text = ReadWholeFile(path);
    } catch (const Exception&) {
      continue;
    }
    const std::vector<JournalEntry> entries = ParseJournal(text);
    bool committed = false;
    for (const JournalEntry& e : entries) committed = committed || e.What == JournalEntry::Committed;
    LogFormat(committed ? "Journal %s: a run that completed, its old files removed"
                        : "Journal %s: a run that ended early, rolled back",
              path.c_str());
    UndoJournal(entries, system,
                {.Undone = [](const std::string& text) { LogFormat("Rolled back: %s", text.c_str()); },
                 .Failed = [](const std::string& text) { LogFormat("Not rolled back: %s", text.c_str()); },
                 .Step = nullptr,
                 .BeforeFolder = [&](const std::string& removed) {
                   // The journal would keep its own folder from being empty, so it is deleted just
                   // before that folder's removal.
                   if (SameFolder(removed, folder)) DeleteFileAt(path);
                 }});
    // Deleted again in case no folder entry removed it; then its HKLM name goes, so the journal is
    // never replayed twice.
    DeleteFileAt(path);
    system.DeleteRegistryValue(kHkeyLocalMachine, kJournalsKey, LowerCaseAscii(path));
    ++finished;
  }
  return finished;
}

}  // namespace zpk
