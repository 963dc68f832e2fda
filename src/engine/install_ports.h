// The two ports of the installation run: what it reports
// and asks (the progress window and its dialogs: InstallReporter) and what it
// does to the system (InstallSystem). The run itself is portable; the
// Windows side (src/platform, src/progress) implements both, the tests use fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/system.h"
#include "script/path_variables.h"

namespace zpk {

// The answer of the File Exists dialog: one of its five buttons. Closing the
// dialog by its close box answers Cancel. OverwriteOlder is no button: it is
// the answer of /OVERWRITE=older when no one is asked (the existing file is
// replaced unless its version is the same or newer).
enum class ExistsChoice { Overwrite, Skip, OverwriteAll, SkipAll, Cancel, OverwriteOlder };

// CancelTryContinue: a file in use (Cancel skips it, Try Again retries,
// Continue replaces it at the next restart).
enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel, CancelTryContinue };
enum class BoxIcon { Error, Exclamation };
// The platform's numbers of the answers (IDOK, IDCANCEL, IDRETRY, IDYES, IDNO,
// IDTRYAGAIN, IDCONTINUE).
enum BoxAnswer : int {
  kBoxOk = 1,
  kBoxCancel = 2,
  kBoxRetry = 4,
  kBoxYes = 6,
  kBoxNo = 7,
  kBoxTryAgain = 10,
  kBoxContinue = 11
};

// The cause, in the user's words, of a file that another program holds open.
constexpr const char* kFileInUse = "another program uses it";

// Why a file could not be replaced: nothing (it was), another program that
// holds it (the run asks about it), or another cause.
struct FileCause {
  bool InUse = false;
  std::string Text = {};  // empty: replaced
  bool Failed() const { return !Text.empty(); }
  static FileCause HeldByAnotherProgram() { return {true, kFileInUse}; }
};

// Which of the run's questions a box is: the unattended modes answer by it.
enum class BoxId {
  NeedDisk,          // the next volume is missing (OK to look again, Cancel)
  IndexMissing,      // the index of the next disk is missing
  VolumeMissing,     // a volume is missing (OK to look again, Cancel)
  ExtractionFailed,  // damaged data: the run aborts
  CannotReplace,     // an existing file cannot be replaced (Retry, Cancel)
  FileInUse,         // another program holds the file (Cancel, Try Again, Continue)
  RegistryError,     // a registry entry failed (Yes leaves the step, No aborts)
};

// One message box of the run: which question it is, text, caption,
// buttons, icon and whether the second button (No, Cancel) is the default one.
struct RunBox {
  BoxId Id;
  std::string Text;
  std::string Caption;
  BoxButtons Buttons = BoxButtons::Ok;
  BoxIcon Icon = BoxIcon::Error;
  bool SecondIsDefault = false;
};

// What the run reports and asks: the progress window, its
// dialogs, and the main window's billboard and Debug memo.
class InstallReporter {
 public:
  virtual ~InstallReporter() = default;

  // The upper (lblStat) and the lower (lblDet) status line.
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetDetail(const std::string& text) = 0;
  // The gauge: its maximum, and its position (already within 0..maximum).
  virtual void SetGaugeMax(int32_t maximum) = 0;
  virtual void SetGauge(int32_t progress) = 0;
  // Paints what is pending in the progress window at once.
  virtual void Repaint() = 0;
  // Handles the pending window messages (keeps the windows alive).
  virtual void ProcessMessages() = 0;
  // Handles messages, repaints and, after a click on Cancel, asks
  // "Cancel Installation"; true for a confirmed cancel (the run stops).
  virtual bool CheckCancel() = 0;
  // True once the program has been asked to end (Yes in Cancel Setup).
  virtual bool QuitPending() = 0;
  // The File Exists dialog, shown modally.
  virtual ExistsChoice AskFileExists() = 0;
  // A message box; answers the button pressed.
  virtual BoxAnswer ShowBox(const RunBox& box) = 0;
  // The main window's billboard: the picture file at the top-left
  // corner instead of the captions; HideBillboard brings the captions back.
  virtual void ShowBillboard(const std::string& path) = 0;
  virtual void HideBillboard() = 0;
  // Moves the progress window to its working place and repaints.
  virtual void MoveToWorkingPlace() = 0;
  // A line for the main window's Debug memo.
  virtual void AddDebugLine(const std::string& line) = 0;
  // The run's end: the window may close; then the program is asked to end
  // (aborted) or the progress window closes (the run is complete).
  virtual void EndRun(bool aborted) = 0;
};

// What the run does to the system beyond the files it extracts (through the
// archive) and the undo log it writes.
// RunProgram's answers when there is no exit code.
constexpr int64_t kProgramNotStarted = -1;
constexpr int64_t kProgramTimedOut = -2;

class InstallSystem {
 public:
  virtual ~InstallSystem() = default;

  // The four system values of the path variables (%programfiles% to %temp%).
  virtual PathValues SystemPathValues() = 0;
  // The Windows folder, without trailing "\".
  virtual std::string WindowsFolder() = 0;
  // The start-menu Programs folder of the scope's shortcuts (all users' or
  // the user's own) with a trailing "\", or empty.
  virtual std::string ProgramsFolder(InstallScope scope) = 0;
  // The user's own programs folder (where a per-user install goes and its
  // uninstaller lies), without trailing "\", or empty.
  virtual std::string UserProgramFilesFolder() = 0;

  // Folders: DirExists tests a drive root ("C:\") unchanged, any
  // other path without its trailing "\"; ForceFolders creates every missing
  // folder of the path, ignoring failures.
  virtual bool DirExists(const std::string& path) = 0;
  virtual bool ForceFolders(const std::string& path) = 0;
  // Deletes a file; false when it is still there afterwards.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Puts the complete new file `from` in the place of the existing `to` (the
  // same folder), clearing `to`'s read-only attribute first: Overwrite means
  // overwrite. No cause on success; otherwise `to` is as it was.
  virtual FileCause ReplaceExisting(const std::string& from, const std::string& to) = 0;

  // The registry accessor. Roots are the predefined keys' numbers
  // (common/system.h). CreateRegistryKey creates root\path and the keys above
  // it (a leading "\" counts from the root); ERegistryException "Failed to
  // create key %s" when it cannot.
  virtual void CreateRegistryKey(uint32_t root, const std::string& path) = 0;
  // Opens the existing key root\path (never creates it) and writes the value
  // with this type number and exactly these bytes; false on any failure.
  virtual bool WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                                  const std::string& bytes) = 0;
  // Creates the key if needed and writes a REG_SZ value; ERegistryException
  // "Failed to create key %s" or "Failed to set data for '%s'".
  virtual void WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                                   const std::string& value) = 0;

  // One INI value, through the platform's profile service (the file is
  // created when missing, as UTF-16 with its mark when the text needs letters
  // beyond the ANSI code page). Empty when written; the cause, with nothing
  // written, when the file exists in the code page and cannot hold the text
  // (never question marks in its place); Exception "Unable to write to %s"
  // on failure.
  virtual std::string WriteIniValue(const std::string& file, const std::string& section, const std::string& name,
                                    const std::string& value) = 0;
  // A shortcut file; false when it could not be saved.
  virtual bool CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                               const std::string& arguments, const std::string& workFolder, const std::string& iconFile,
                               int32_t iconIndex) = 0;
  // Starts a command line, shown normally, and waits for its end, at most
  // timeoutMs, calling `waiting` now and then meanwhile (the windows stay
  // alive). The program's exit code, or kProgramNotStarted /
  // kProgramTimedOut.
  virtual int64_t RunProgram(const std::string& commandLine, uint32_t timeoutMs,
                             const std::function<void()>& waiting) = 0;
  // Writes the uninstaller (this program, from its file as held since the
  // start) to `to`, replacing it; false when it failed. Never a copy from a
  // folder that others can write to.
  virtual bool WriteUninstaller(const std::string& to) = 0;
  // What undoing a run needs: the registry and INI values as they were, and
  // their removal.
  virtual bool RegistryKeyExists(uint32_t root, const std::string& path) = 0;
  // The value's type and bytes as WriteRegistryValue takes them (texts in
  // UTF-8 with their terminating zero); false when there is no such value.
  virtual bool ReadRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t& type,
                                 std::string& bytes) = 0;
  // True when the value is gone afterwards (or never was).
  virtual bool DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) = 0;
  // Deletes a key that has no keys below it; true when it is gone afterwards.
  virtual bool DeleteRegistryKey(uint32_t root, const std::string& path) = 0;
  // One INI value; false when the file, section or name is missing.
  virtual bool ReadIniValue(const std::string& file, const std::string& section, const std::string& name,
                            std::string& value) = 0;
  // Removes one INI value; Exception "Unable to write to %s" on failure.
  virtual void DeleteIniValue(const std::string& file, const std::string& section, const std::string& name) = 0;
  // The fixed file version of a file's version resource (the four parts,
  // most significant first, so that a larger number is a newer version);
  // none when the file has no version resource or cannot be read.
  virtual std::optional<uint64_t> FileVersion(const std::string& path) = 0;
  // The programs that hold a file open, each as "name (process N)"; empty
  // when none does or the system cannot tell.
  virtual std::vector<std::string> FileHolders(const std::string& path) = 0;
  // Schedules the complete new file `from` to replace `to` (the same
  // folder) at the next restart. Empty on success, else the cause.
  virtual std::string ReplaceAtRestart(const std::string& from, const std::string& to) = 0;
};

}  // namespace zpk
