// The uninstaller's work, without a window: reads an undo log and removes,
// in reverse order, the files, new INI files and shortcuts it names, then the
// folders these removals left empty (never above the destination folder or
// the start-menu group), then the uninstall key and the undo log itself. It
// talks to the system only through UninstallSystem, so it runs natively
// against a fake and under Wine against the real system.
//
// Its rules, where they protect the machine:
//   - nothing is removed that the log does not name (folders only when empty
//     and inside the two bounds above);
//   - a line that is not a plain full path ("X:\..." or "\\server\share\...",
//     no "." or ".." parts) is skipped;
//   - a file in the Windows folder or below is kept and reported as kept: the
//     setup may have replaced a shared system file that was there before;
//   - a path that is no longer there is not an error;
//   - when something could not be removed, the undo log and the uninstall
//     key stay, so the entry in the program list can be used again once the
//     file is free.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/exit_codes.h"

namespace zpk {

// The undo log's text: "16", AppName, then one path a line. Valid is false
// for any other first line (or an empty text).
struct UndoLogContents {
  bool Valid = false;
  std::string AppName;
  std::vector<std::string> Paths;
};
UndoLogContents ParseUndoLog(const std::string& text);

// True for "X:\..." and "\\server\share\..." paths without "." or ".." parts
// and without characters that no file name may hold.
bool IsPlainFullPath(const std::string& path);
// True when path is folder itself or lies below it (case-free; folder with
// or without its trailing "\").
bool IsInFolder(const std::string& path, const std::string& folder);

class UninstallSystem {
 public:
  virtual ~UninstallSystem() = default;
  // The Windows folder and the user's Programs folder (either without
  // trailing "\"; Programs empty when unknown).
  virtual std::string WindowsFolder() = 0;
  virtual std::string ProgramsFolder() = 0;
  // True for an existing file or folder of that name.
  virtual bool PathExists(const std::string& path) = 0;
  // Deletes a file; false when it is still there afterwards.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Removes a folder only when it is empty; false otherwise.
  virtual bool RemoveEmptyFolder(const std::string& path) = 0;
  // Deletes HKLM\<uninstall key>\<appName>; false when it is still there.
  virtual bool RemoveUninstallKey(const std::string& appName) = 0;
};

struct UninstallResult {
  // False when the log could not be read or is not an undo log: nothing was
  // touched.
  bool LogRead = false;
  std::string AppName;
  std::vector<std::string> Removed;     // files and folders, in order
  std::vector<std::string> NotRemoved;  // still there (a file in use)
  std::vector<std::string> Kept;        // in the Windows folder, left alone
  std::vector<std::string> Skipped;     // log lines that are no full path
  bool KeyRemoved = false;
  bool LogRemoved = false;
  // True when nothing that the log names was left behind unwillingly.
  bool Complete() const { return LogRead && NotRemoved.empty(); }
};

// Called before each step: the path about to be removed, the step's number
// (from 1) and the number of steps.
using UninstallProgress = std::function<void(const std::string& path, int step, int steps)>;

// Removes what the log at logPath names; logText is its contents.
UninstallResult RunUninstall(const std::string& logPath, const std::string& logText, UninstallSystem& system,
                             const UninstallProgress& progress = {});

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
};

// The uninstaller's command line: the undo log's path (quoted or not), the
// switch /S and /LOG="file" (either in any case) anywhere.
struct UninstallCommand {
  std::string LogPath;
  bool Silent = false;
  std::string LogFile;  // /LOG: the uninstaller's own log, as setup.exe writes it
};
UninstallCommand ParseUninstallCommand(const std::string& commandLine);
// A whole command line without its first part, the program (quoted or not).
std::string CommandLineArguments(const std::string& commandLine);

}  // namespace zpk
