/*
 * Keeps a run's undo journal: each change the run makes (a file or folder made, a file set aside,
 * a registry key made, a registry or INI value overwritten, the commit) becomes one tab-separated
 * line, flushed at once and folded into a chain of SHA-256 digests. That chain, the byte length it
 * covers and the writing process's id and start time form a seal, stored in the registry under a
 * value named by the journal's lowercased path, so a later run trusts only the sealed bytes.
 * Record may be called before Open, whose first write replays the entries kept so far.
 * FinishStaleJournals checks the journals of ended runs against their seals and hands them to
 * UndoJournal, which walks the entries backwards: a committed run only loses its set-aside old
 * files, any other is rolled back.
 */
#include "engine/install_journal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/errors.h"
#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/archive.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"

namespace zpk {

namespace {

// Fields are separated by tabs: a tab, line end, zero byte or "%" inside
// one is written as "%" and two hex digits.
std::string Escape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    // Example: "a\tb%" becomes "a%09b%25"; every other byte, non-ASCII ones too, is copied
    // unchanged.
    if (c == '%' || c == '\t' || c == '\r' || c == '\n' || c == '\0')
      out += Format("%%%02X", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // A "%" without two hex digits after it, such as a trailing "%4", is kept as it stands; every
    // "%" that Escape writes has two, so escaped text comes back exactly.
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

std::vector<std::string> SplitAt(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    // Each separator starts a new field: "a\t\tb" gives three fields with an empty middle one, and
    // an empty line gives one empty field, so the result is never empty.
    const size_t tab = line.find(separator, start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool SameFolder(const std::string& a, const std::string& b) {
  return SameTextAscii(RemoveBackslash(a), RemoveBackslash(b));
}

}  // namespace

std::string JournalLine(const JournalEntry& entry) {
  // The first byte is the kind value itself; the path follows for every kind, and only SetAside,
  // NewKey, OldValue and OldIni add fields, in the order ParseJournal reads them.
  std::string line(1, static_cast<char>(entry.What));
  line += '\t' + Escape(entry.Path);
  switch (entry.What) {
    case JournalEntry::SetAside:
      line += '\t' + Escape(entry.Name);
      break;
    case JournalEntry::NewKey:
      line += '\t' + std::to_string(entry.Root);
      break;
    case JournalEntry::OldValue:
      line += '\t' + std::to_string(entry.Root) + '\t' + Escape(entry.Name) + '\t' + (entry.Existed ? "1" : "0") + '\t' +
              std::to_string(entry.Type) + '\t' + Escape(entry.Data);
      break;
    case JournalEntry::OldIni:
      line += '\t' + Escape(entry.Section) + '\t' + Escape(entry.Name) + '\t' + (entry.Existed ? "1" : "0") + '\t' +
              Escape(entry.Data);
      break;
    default:
      break;
  }
  return line;
}

std::vector<JournalEntry> ParseJournal(const std::string& text) {
  std::vector<JournalEntry> entries;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> fields = SplitAt(line, '\t');
    // SplitAt returns at least one field, so fields[0] exists even for an empty line; a kind field
    // that is not exactly one byte, or a line without a path, is dropped.
    if (fields[0].size() != 1 || fields.size() < 2) continue;
    JournalEntry entry;
    entry.What = static_cast<JournalEntry::Kind>(fields[0][0]);
    entry.Path = Unescape(fields[1]);
    const auto number = [](const std::string& field) {
      // Decimal; a field that does not start with digits reads as 0 rather than failing.
      return static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
    };
    switch (entry.What) {
      case JournalEntry::NewFile:
      case JournalEntry::NewFolder:
      case JournalEntry::Committed:
        break;
      case JournalEntry::SetAside:
        // A line with too few fields for its kind is skipped whole, never half filled.
        if (fields.size() < 3) continue;
        entry.Name = Unescape(fields[2]);
        break;
      case JournalEntry::NewKey:
        if (fields.size() < 3) continue;
        entry.Root = number(fields[2]);
        break;
      case JournalEntry::OldValue:
        if (fields.size() < 7) continue;
        entry.Root = number(fields[2]);
        entry.Name = Unescape(fields[3]);
        // Anything but "1", an empty field included, reads as not existed, so the undo deletes
        // that value.
        entry.Existed = fields[4] == "1";
        entry.Type = number(fields[5]);
        entry.Data = Unescape(fields[6]);
        break;
      case JournalEntry::OldIni:
        if (fields.size() < 6) continue;
        entry.Section = Unescape(fields[2]);
        entry.Name = Unescape(fields[3]);
        entry.Existed = fields[4] == "1";
        entry.Data = Unescape(fields[5]);
        break;
      default:
        continue;  // a line of a later kind: not understood, not acted on
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The run id is random (16 hex digits from Open), so the name does not depend on the process id;
// Open's CreateNew refuses a name that exists.
std::string JournalFileName(const std::string& runId) { return "~zpk" + runId + "_run.jnl"; }

// Journals of earlier versions were named by a process id (up to 8 hex
// digits): they are found too, to be refused.
bool IsJournalName(const std::string& name) {
  // Accepts "~zpk", 1 to 16 hex digits, then "_run.jnl" in any case: lengths 13 to 28, so Open's
  // 28-character names and shorter process-id names both pass.
  constexpr size_t kPrefix = 4, kSuffix = 8;
  if (name.size() <= kPrefix + kSuffix || name.size() > kPrefix + 16 + kSuffix || name.compare(0, kPrefix, "~zpk") != 0 ||
      !SameTextAscii(name.substr(name.size() - kSuffix), "_run.jnl"))
    return false;
  for (size_t i = kPrefix; i < name.size() - kSuffix; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string SealText(const JournalSeal& seal) {
  return Format("%u %llu %llu %s", seal.ProcessId, static_cast<unsigned long long>(seal.StartTime),
                static_cast<unsigned long long>(seal.Length), seal.Chain.c_str());
}

bool ParseSeal(const std::string& text, JournalSeal& seal) {
  const std::vector<std::string> fields = SplitAt(text, ' ');
  const auto number = [](const std::string& field, uint64_t& value) {
    // At most 20 digits, no sign or spaces, so strtoull sees only plain decimal text.
    if (field.empty() || field.size() > 20 || field.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtoull(field.c_str(), nullptr, 10);
    return true;
  };
  uint64_t process = 0;
  if (fields.size() != 4 || !number(fields[0], process) || process > UINT32_MAX || !number(fields[1], seal.StartTime) ||
      !number(fields[2], seal.Length) || seal.Length > kMaxJournalBytes)
    return false;
  seal.ProcessId = static_cast<uint32_t>(process);
  seal.Chain = fields[3];
  // An empty journal has no digest and Seal writes "-" for it, keeping the fourth field non-empty;
  // any other seal needs 64 lowercase hex digits, a SHA-256 digest in hex.
  if (seal.Length == 0) return seal.Chain == "-";
  return seal.Chain.size() == 64 && seal.Chain.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string ChainedDigest(const std::string& chain, std::string_view line) {
  // For lines L1 and L2 the chain is H(H(L1) + L2), newlines included, so changing, dropping or
  // reordering any sealed line changes the final digest.
  std::string input = chain;
  input += line;
  return Sha256Hex(input);
}

bool CheckJournal(std::string_view bytes, const JournalSeal& seal, std::vector<JournalEntry>& entries,
                  std::string& why) {
  // A file shorter than its seal has lost sealed lines; bytes beyond the seal are allowed here and
  // ignored.
  if (bytes.size() < seal.Length) {
    why = Format("it holds %llu bytes, its run wrote %llu", static_cast<unsigned long long>(bytes.size()),
                 static_cast<unsigned long long>(seal.Length));
    return false;
  }
  const std::string_view sealed = bytes.substr(0, seal.Length);
  std::string chain;
  for (size_t start = 0; start < sealed.size();) {
    const size_t end = sealed.find('\n', start);
    // Append only seals whole lines, so sealed bytes that do not end in a newline were not written
    // by the run.
    if (end == std::string_view::npos) {
      why = "it was changed since its run wrote it";
      return false;
    }
    chain = ChainedDigest(chain, sealed.substr(start, end + 1 - start));
    start = end + 1;
  }
  if (chain != (seal.Length == 0 ? std::string() : seal.Chain)) {
    why = "it was changed since its run wrote it";
    return false;
  }
  // Only the sealed prefix is parsed: lines appended after the last seal are never acted on.
  entries = ParseJournal(std::string(sealed));
  return true;
}

bool InstallJournal::Open(const std::string& folder, InstallSystem& system, uint32_t sealRoot) {
  // Without a random id the journal stays closed, and Record then keeps entries in memory only.
  const std::string runId = RandomHex(16);
  if (runId.empty()) return false;
  const std::string path = AddBackslash(folder) + JournalFileName(runId);
  // CreateNew fails on an existing file, so another run's journal is never taken over.
  if (!file_.Open(path, File::Mode::CreateNew)) return false;
  path_ = path;
  system_ = &system;
  sealRoot_ = sealRoot;
  // The id with its start time names this process even if the id is reused later;
  // FinishStaleJournals compares both.
  seal_ = {.ProcessId = CurrentProcessId(), .StartTime = ProcessStartTime(CurrentProcessId()), .Length = 0, .Chain = {}};
  std::string lines;
  for (const JournalEntry& entry : entries_) lines += JournalLine(entry) + "\r\n";
  Append(lines);
  Seal();
  return true;
}

// Flushed at once: a killed process loses what its own buffers hold, never
// what the system has been given.
void InstallJournal::Append(const std::string& lines) {
  file_.Write(lines);
  file_.Flush();
  // Both callers pass lines ending in "\r\n": each line, CR LF included, extends the chain, and
  // Length counts the same bytes, so CheckJournal can recompute the chain over exactly the sealed
  // prefix.
  for (size_t start = 0; start < lines.size();) {
    const size_t end = lines.find('\n', start);
    seal_.Chain = ChainedDigest(seal_.Chain, std::string_view(lines).substr(start, end + 1 - start));
    start = end + 1;
  }
  seal_.Length += lines.size();
}

void InstallJournal::Seal() {
  // No file, or nothing new since the last seal: the registry is not written again. AnswerExists
  // also seals before a person is asked, since the run may be ended meanwhile.
  if (!file_.IsOpen() || sealedLength_ == seal_.Length) return;
  JournalSeal written = seal_;
  if (written.Length == 0) written.Chain = "-";
  system_->WriteRegistryString(sealRoot_, kJournalsKey, LowerCaseAscii(path_), SealText(written));
  sealedLength_ = seal_.Length;
}

void InstallJournal::Record(const JournalEntry& entry) {
  // How many lines of things made may wait for their seal.
  constexpr size_t kBatch = 32;
  entries_.push_back(entry);
  if (!file_.IsOpen()) return;
  Append(JournalLine(entry) + "\r\n");
  // Entries for something overwritten or moved, and the commit, are sealed at once, since a
  // rollback that misses them cannot restore the old state; lines of things made wait for every
  // 32nd entry, so up to 31 may be unsealed and are not undone after a kill.
  const bool destroys = entry.What == JournalEntry::SetAside || entry.What == JournalEntry::OldValue ||
                        entry.What == JournalEntry::OldIni || entry.What == JournalEntry::Committed;
  if (destroys || entries_.size() % kBatch == 0) Seal();
}

void InstallJournal::Discard(InstallSystem& system) {
  // An empty path_ makes a second call do nothing; the registry seal goes with the file, so no
  // later run looks for it.
  if (path_.empty()) return;
  file_.Close();
  RemoveUnlinked(path_, false);
  system.DeleteRegistryValue(sealRoot_, kJournalsKey, LowerCaseAscii(path_));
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
  reserved.Close();
  // Recorded, and so sealed, before the rename: a kill right after the rename still finds the old
  // file's aside name in the journal.
  JournalEntry entry{.What = JournalEntry::SetAside, .Path = path, .Name = aside};
  journal.Record(entry);
  if (RenameFileTo(path, aside)) return true;
  cause = LastFileErrorCause();
  // The rename failed: the reserved name is removed, and UndoJournal, finding no aside file,
  // leaves the path alone.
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
  for (const JournalEntry& entry : entries) committed = committed || entry.What == JournalEntry::Committed;
  // Backwards, so later changes go first: files before the folders made for them, values before
  // keys made for them; Step gets each index, from the last down to 0.
  for (size_t i = entries.size(); i-- > 0;) {
    const JournalEntry& entry = entries[i];
    if (committed) {
      // The run completed: the old files it kept aside are not needed.
      // (One the user had made read-only is no longer wanted either.)
      if (entry.What == JournalEntry::SetAside && FileExists(entry.Name) && !system.RemoveFile(entry.Name) &&
          !(ClearReadOnly(entry.Name) && system.RemoveFile(entry.Name)))
        failed("the old file " + entry.Name);
    } else {
      switch (entry.What) {
        case JournalEntry::NewFile:
          if (!FileExists(entry.Path)) break;
          if (system.RemoveFile(entry.Path))
            undone("removed " + entry.Path);
          else
            failed(entry.Path + " (still there)");
          break;
        case JournalEntry::SetAside:
          // Without the aside file the rename never happened: the old file is in its place.
          if (!FileExists(entry.Name)) break;
          // The old file is not renamed into a folder now reached through a link; it stays under
          // its aside name and is reported.
          if (!ReachedWithoutLinks(ExtractFilePath(entry.Path))) {
            failed(entry.Path + " (its folder is reached through a link now)");
            break;
          }
          // The file the run put in its place goes first, so the rename finds the name free.
          if (FileExists(entry.Path)) system.RemoveFile(entry.Path);
          if (RenameFileTo(entry.Name, entry.Path))
            undone("restored " + entry.Path);
          else
            failed(entry.Path + " (its old file stays as " + entry.Name + ")");
          break;
        case JournalEntry::NewFolder:
          if (notes.BeforeFolder) notes.BeforeFolder(entry.Path);
          if (!DirExists(entry.Path)) break;
          // Only an empty folder is removed; one holding files the run did not make stays and is
          // reported.
          if (RemoveUnlinked(RemoveBackslash(entry.Path), true) == Removal::Removed)
            undone("removed folder " + entry.Path);
          else
            failed("the folder " + entry.Path + " (not empty)");
          break;
        case JournalEntry::NewKey:
          if (!system.RegistryKeyExists(entry.Root, entry.Path)) break;
          if (system.DeleteRegistryKey(entry.Root, entry.Path))
            undone(Format("removed key %s\\%s", RegistryRootName(entry.Root), entry.Path.c_str()));
          else
            failed(Format("the key %s\\%s", RegistryRootName(entry.Root), entry.Path.c_str()));
          break;
        case JournalEntry::OldValue: {
          // A value in a key the run made goes with its key.
          const bool done = entry.Existed ? system.WriteRegistryValue(entry.Root, entry.Path, entry.Name, entry.Type, entry.Data)
                                      : system.DeleteRegistryValue(entry.Root, entry.Path, entry.Name);
          const std::string what =
              Format("value %s\\%s \"%s\"", RegistryRootName(entry.Root), entry.Path.c_str(), entry.Name.c_str());
          // A failure is reported only while the key exists; with the key gone there is no value
          // to put back or remove.
          if (done)
            undone((entry.Existed ? "restored " : "removed ") + what);
          else if (system.RegistryKeyExists(entry.Root, entry.Path))
            failed("the " + what);
          break;
        }
        case JournalEntry::OldIni: {
          const std::string what = "INI value " + entry.Path + " [" + entry.Section + "] " + entry.Name;
          try {
            if (entry.Existed)
              system.WriteIniValue(entry.Path, entry.Section, entry.Name, entry.Data);
            else
              system.DeleteIniValue(entry.Path, entry.Section, entry.Name);
            undone((entry.Existed ? "restored " : "removed ") + what);
          } catch (const Exception&) {
            failed("the " + what);
          }
          break;
        }
        default:
          break;
      }
    }
    if (notes.Step) notes.Step(i);
  }
}

void LogRolledBack(const std::string& text) { LogFormat("Rolled back: %s", text.c_str()); }
void LogNotRolledBack(const std::string& text) { LogFormat("Not rolled back: %s", text.c_str()); }

namespace {

// The journal's bytes as far as its seal reaches, never more, and the
// file's size; false, with the reason, when it cannot be read or is reached
// through a link.
bool ReadSealedJournal(const std::string& path, const JournalSeal& seal, std::string& bytes, int64_t& size,
                       std::string& why) {
  if (!ReachedWithoutLinks(path)) {
    why = "it is reached through a link";
    return false;
  }
  File file;
  if (!file.Open(path, File::Mode::Read)) {
    why = "it cannot be read (" + LastFileErrorCause() + ")";
    return false;
  }
  try {
    size = file.Size();
    // Example: a 900-byte file sealed at 640 yields 640 bytes; one of 500 yields 500, which
    // CheckJournal then refuses.
    bytes.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(seal.Length))));
    if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
  } catch (const Exception& e) {
    why = std::string("it cannot be read (") + e.what() + ")";
    return false;
  }
  return true;
}

}  // namespace

int FinishStaleJournals(const std::string& folder, InstallSystem& system, uint32_t sealRoot) {
  int finished = 0;
  for (const FolderEntry& file : ListFolder(folder)) {
    if (file.IsFolder || !IsJournalName(file.Name)) continue;
    const std::string path = AddBackslash(folder) + file.Name;
    const std::string valueName = LowerCaseAscii(path);
    uint32_t type = 0;
    std::string value;
    if (!system.ReadRegistryValue(sealRoot, kJournalsKey, valueName, type, value)) {
      LogFormat("Journal %s: not of a run of this computer's setup, left alone", path.c_str());
      continue;
    }
    // A registry string may come back with its terminating zero; left in, it would end the chain
    // field with a non-hex byte and ParseSeal would refuse a valid seal.
    if (!value.empty() && value.back() == '\0') value.pop_back();
    // Whatever is refused is refused whole, and HKLM lets go of it: no
    // later run is asked again to trust it.
    const auto refuse = [&](const std::string& why) {
      LogFormat("Journal %s: refused, %s; nothing of it is undone", path.c_str(), why.c_str());
      system.DeleteRegistryValue(sealRoot, kJournalsKey, valueName);
    };
    JournalSeal seal;
    if (!ParseSeal(value, seal)) {
      refuse("HKLM holds no seal for it");
      continue;
    }
    if (seal.ProcessId == CurrentProcessId() && seal.StartTime == ProcessStartTime(CurrentProcessId())) continue;
    // A live process with a different known start time has only reused the id: the journal's run
    // has ended and is finished below.
    if (ProcessAlive(seal.ProcessId)) {
      const uint64_t started = ProcessStartTime(seal.ProcessId);
      // The same process (or one the system will not tell about): a run in progress.
      if (started == 0 || seal.StartTime == 0 || started == seal.StartTime) {
        LogFormat("Journal %s: its run is still working, left alone", path.c_str());
        continue;
      }
    }
    std::string bytes, why;
    int64_t size = 0;
    std::vector<JournalEntry> entries;
    if (!ReadSealedJournal(path, seal, bytes, size, why) || !CheckJournal(bytes, seal, entries, why)) {
      refuse(why);
      continue;
    }
    if (static_cast<uint64_t>(size) > seal.Length)
      LogFormat("Journal %s: %llu bytes after what its run sealed, not followed", path.c_str(),
                static_cast<unsigned long long>(size - static_cast<int64_t>(seal.Length)));
    bool committed = false;
    for (const JournalEntry& entry : entries) committed = committed || entry.What == JournalEntry::Committed;
    LogFormat(committed ? "Journal %s: a run that completed, its old files removed"
                        : "Journal %s: a run that ended early, rolled back",
              path.c_str());
    UndoJournal(entries, system,
                {.Undone = LogRolledBack,
                 .Failed = LogNotRolledBack,
                 .Step = nullptr,
                 .BeforeFolder = [&](const std::string& removed) {
                   // The journal may lie in a folder the run made; removing it first lets that
                   // folder be empty and go.
                   if (SameFolder(removed, folder)) RemoveUnlinked(path, false);
                 }});
    // Journal and seal are removed only after the undo, so a kill during it leaves both for the
    // next run.
    RemoveUnlinked(path, false);
    system.DeleteRegistryValue(sealRoot, kJournalsKey, valueName);
    ++finished;
  }
  // Counts journals undone or cleaned up; refused and skipped ones are not counted.
  return finished;
}

}  // namespace zpk
