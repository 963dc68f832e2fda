// The uninstaller's work, without a window: reads an undo log and removes,
// in reverse order, the files, new INI files and shortcuts it names, then the
// folders these removals left empty (never above the destination folder or
// the start-menu group) and the folders the log names as made by the run
// (a vendor folder above the destination, say), each only when empty, then
// the uninstall key and the undo log itself. It
// talks to the system only through UninstallSystem, so it runs natively
// against a fake and under Wine against the real system.
//
// For the machine's installs it runs elevated, and the undo log lies in the
// install folder, where an ordinary user may write. Its rules, where they
// protect the machine:
//   - a log is trusted only when an uninstall entry (HKLM, writable by
//     administrators only; for one user's install, that user's HKCU and no
//     more rights than the user's) names it in its UninstallString and holds the
//     SHA-256 of its bytes, as the setup recorded them; otherwise nothing is
//     removed. The key removed is that entry's, never a name from the log;
//   - nothing is removed that the log does not name (folders only when empty
//     and inside the two bounds above);
//   - each line is made canonical first (CanonicalRemovalPath); a line that
//     is not a plain full path ("X:\..." or "\\server\share\...", no "." or
//     ".." parts, no part ending in a dot or a blank) is skipped;
//   - the system port removes an entry only when the file system names it
//     exactly as the canonical path does: a path through a link or junction,
//     or through a short name, is refused, and a link is never followed;
//   - a file in the Windows folder or below is kept and reported as kept: the
//     setup may have replaced a shared system file that was there before
//     (but where the log's own folder is in the Windows folder, such files
//     are the installation's own: not removed, and the uninstall incomplete);
//   - a path that is no longer there is not an error;
//   - when something could not be removed, the undo log and the uninstall
//     key stay, so the entry in the program list can be used again once the
//     file is free.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "script/exit_codes.h"

namespace zpk {

// The undo log's text: "16", AppName, then one path a line (a folder that
// the run made ends in "\"). Valid is false for any other first line (or an
// empty text).
struct UndoLogContents {
  bool Valid = false;
  std::string AppName;
  std::vector<std::string> Paths;
};
UndoLogContents ParseUndoLog(const std::string& text);

// True for "X:\..." and "\\server\share\..." paths without "." or ".." parts,
// parts ending in a dot or a blank, or characters that no file name may hold.
bool IsPlainFullPath(const std::string& path);
// The path that the uninstaller acts on, or empty when it is refused: "\\?\"
// and "\\?\UNC\" are taken off, and an administrative share of this
// computer (\\localhost\C$\..., \\127.0.0.1\c$\..., \\<computerName>\C$\...)
// becomes its drive. Refused: device paths (\\.\...), another computer's
// administrative share, any other share of this computer (it may lead
// anywhere), and whatever IsPlainFullPath refuses (a part ending in a dot
// or a blank among it).
std::string CanonicalRemovalPath(const std::string& path, const std::string& computerName);

// True when path is folder itself or lies below it (case-free; folder with
// or without its trailing "\").
bool IsInFolder(const std::string& path, const std::string& folder);

// The value of the uninstall entry that seals the undo log: the SHA-256 of
// the log's bytes (64 lower-case hex digits) as the setup finished it.
constexpr const char* kUndoLogHashValue = "UndoLogSHA256";

// One key under HKLM's uninstall key, as the uninstaller reads it.
struct UninstallEntry {
  std::string KeyName;          // the key's own name below the uninstall key
  std::string UninstallString;  // the command that the program list starts
  std::string LogHash;          // kUndoLogHashValue; empty when missing
};

// The undo log that an UninstallString names (the argument after the
// program, quoted or not); empty when it names none.
std::string UndoLogOfEntry(const std::string& uninstallString);

// Whether the log at logPath may be acted on, and by which entry.
enum class LogTrust {
  Trusted,   // an entry names this log and holds the hash of these bytes
  NoEntry,   // no uninstall entry names this log
  Changed,   // entries name it, but the log's bytes are not those sealed
};
struct TrustedLog {
  LogTrust Trust = LogTrust::NoEntry;
  std::string KeyName;  // the entry to remove, when Trusted
};
// logPath and the logs that the entries name are compared by their
// canonical paths (same: a function that tells whether two paths are one).
TrustedLog CheckUndoLog(const std::string& logPath, const std::string& logBytes,
                        const std::vector<UninstallEntry>& entries,
                        const std::function<bool(const std::string&, const std::string&)>& same);

class UninstallSystem {
 public:
  virtual ~UninstallSystem() = default;
  // The Windows folder and the user's Programs folder (either without
  // trailing "\"; Programs empty when unknown), in their long forms.
  virtual std::string WindowsFolder() = 0;
  virtual std::string ProgramsFolder() = 0;
  // This computer's name, for its administrative shares.
  virtual std::string ComputerName() = 0;
  // The path with every short (8.3) part that the file system knows
  // replaced by its long name; unchanged when it does not exist.
  virtual std::string LongPath(const std::string& path) = 0;
  // Removes a file, or a folder only when it is empty, without following a
  // link: only when the file system names the object exactly as path does.
  virtual Removal Remove(const std::string& path, bool folder) = 0;
  // Every key under the uninstall key of the uninstaller's scope (HKLM's, or
  // HKEY_CURRENT_USER's for one user's installs).
  virtual std::vector<UninstallEntry> UninstallEntries() = 0;
  // Deletes <scope's root>\<uninstall key>\<keyName>; false when it is still there.
  virtual bool RemoveUninstallKey(const std::string& keyName) = 0;
};

struct UninstallResult {
  // False when the log could not be read or is not an undo log: nothing was
  // touched.
  bool LogRead = false;
  std::string AppName;
  std::vector<std::string> Removed;     // files and folders, in order
  std::vector<std::string> NotRemoved;  // still there (a file in use)
  std::vector<std::string> Kept;        // in the Windows folder, left alone
  std::vector<std::string> Skipped;     // log lines that are no full path (or refused spellings)
  std::vector<std::string> Refused;     // through or to a link, or a short name: left alone
  bool KeyRemoved = false;
  bool LogRemoved = false;
  // True when nothing that the log names was left behind unwillingly.
  bool Complete() const { return LogRead && NotRemoved.empty() && Refused.empty(); }
};

// Called before each step: the path about to be removed, the step's number
// (from 1) and the number of steps.
using UninstallProgress = std::function<void(const std::string& path, int step, int steps)>;

// Removes what the log at logPath names (logText is its contents) and the
// uninstall key keyName (none when empty), once everything else is gone.
UninstallResult RunUninstall(const std::string& logPath, const std::string& logText, const std::string& keyName,
                             UninstallSystem& system, const UninstallProgress& progress = {});

// The undo log as the uninstaller may act on it: read from its path as the
// file system names it (a bare name from the current folder), and checked
// against the uninstall entries. Path is empty when the given one is
// refused; Log.Valid is false when there is no undo log there.
struct CheckedUndoLog {
  std::string Path;
  std::string Text;
  UndoLogContents Log;
  TrustedLog Trust;
};
CheckedUndoLog ReadCheckedUndoLog(const std::string& givenPath, UninstallSystem& system);

// The product's installation in a folder other than the one a new run
// installs into, as its uninstall entry (keyName) names it: removed first,
// exactly as its uninstaller would (only through the log that its entry
// seals), so that one entry never stands for two installations.
struct EarlierInstallation {
  bool Found = false;       // the entry names a log outside destFolder
  std::string LogPath;      // that log
  bool Trusted = false;     // its entry seals it: it was removed
  UninstallResult Result;   // what the removal did
};
EarlierInstallation RemoveEarlierInstallation(const std::string& keyName, const std::string& destFolder,
                                              UninstallSystem& system);

// The end report's text (empty when everything was removed and nothing kept).
std::string UninstallReport(const UninstallResult& result);

// Exit codes of the uninstaller: setup.exe's table (setup/exit_codes.h).
enum UninstallExit : int {
  kUninstallDone = kExitInstalled,           // everything removed (kept system files do not count)
  kUninstallIncomplete = kExitFailed,        // something could not be removed; log and key stay
  kUninstallUsage = kExitBadSwitches,        // no undo log named on the command line
  kUninstallNoLog = kExitPackageDamaged,     // no undo log at that path, or not an undo log
  kUninstallDeclined = kExitCancelled,       // the user answered No (window mode only)
  kUninstallRunning = kExitAlreadyRunning,   // another uninstaller works on the same log
  kUninstallUntrusted = kExitUntrustedLog,   // no uninstall entry vouches for this log: nothing removed
};

// The uninstaller's command line: the undo log's path (quoted or not), the
// switch /S and /LOG="file" (either in any case) anywhere.
struct UninstallCommand {
  std::string LogPath;
  bool Silent = false;
  bool CurrentUser = false;  // /CURRENTUSER: one user's install (HKEY_CURRENT_USER's entries, no rights needed)
  bool Elevated = false;     // /ELEVATED: started again with administrator rights
  std::string LogFile;  // /LOG: the uninstaller's own log, as setup.exe writes it
};
UninstallCommand ParseUninstallCommand(const std::string& commandLine);
// A whole command line without its first part, the program (quoted or not).
std::string CommandLineArguments(const std::string& commandLine);

}  // namespace zpk
