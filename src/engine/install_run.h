// The installation run: expands the script, copies the
// chosen components' files, writes the registry, the INI values and the
// start-menu shortcuts, starts the self-registrations, records the uninstall
// entry and the undo log, step by step in a fixed order. It reads and
// writes the Setup model and talks to the outside only through its two
// ports (setup/install_ports.h).
//
//   InstallRun run(TheSetup(), progressWindow, windowsSystem);
//   run.Run();   // exceptions of a step propagate: the run ends where it stands
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "engine/install_journal.h"
#include "engine/install_ports.h"
#include "script/setup_model.h"
#include "engine/undo_log.h"

namespace zpk {

class ReadAhead;

// The status texts of the run, in the order they appear.
namespace run_text {
constexpr const char* kInitializing = "Initializing copying...";
constexpr const char* kUpdatingSystem = "Updating System...";
constexpr const char* kUpdatingRegistry = "Updating Registry...";
constexpr const char* kCreatingIni = "Creating INI-Files and applying new values...";
constexpr const char* kCreatingStartmenu = "Creating Startmenu Entries...";
constexpr const char* kSelfRegistering = "Self-Registering OCX/DLL...";
constexpr const char* kFinalizing = "Finalizing...";
constexpr const char* kRollingBack = "Rolling back changes...";
}  // namespace run_text

// The uninstaller's name in the Windows folder.
constexpr const char* kUninstallerName = "unplenvast.exe";
constexpr const char* kUninstallKey = "software\\microsoft\\windows\\currentversion\\uninstall\\";

// How a run ended.
enum class RunOutcome {
  Completed,   // every step done; the progress window closed
  Incomplete,  // every step gone through, but some work not done (each logged as "Not done: ...")
  Aborted,    // the abort path: an extraction failure, Cancel in File Exists, No to a registry error
  Cancelled,  // a confirmed cancel (or a pending quit request): the run returned at once
};
// A run that ends Aborted or Cancelled, or by an exception, has undone what
// it did first (install_rollback.cpp): its journal holds every change.

// The first field of a file entry's key: the text inside the opening double
// quotes (after blanks), a doubled quote standing for one. False when the key
// does not begin with a quote or its quotation is not closed.
bool FileEntryPath(const std::string& key, std::string& path);

// The bytes the registry stores for a value of this type: REG_SZ (1) and
// REG_EXPAND_SZ (2) text with its terminating zero byte, as the platform
// requires of string data; any other type the characters alone.
std::string RegistryValueBytes(uint32_t type, const std::string& text);

// The key of the uninstall entry below kUninstallKey: AppName, or, where
// AppName is empty or holds a "\", the destination with "/" for "\"
// ("C:/Apps/Pebble"): a key of its own, never the shared key.
std::string UninstallKeyName(const std::string& appName, const std::string& destFolder);

// The predefined key's name for the log ("HKEY_CURRENT_USER").
const char* RegistryRootName(uint32_t root);

// The longest key path and value name that a registry entry may have, and
// the longest value text (a value that holds a path holds the longest path
// the system takes), in characters; longer ones are refused with error 110.
constexpr size_t kMaxRegistryText = 256;
constexpr size_t kMaxRegistryValueText = 32767;

// The command line that registers one library: the registration tool by
// its full path in the system folder, quoted (by name alone, the platform
// would look beside setup.exe first, where anybody may have put a
// regsvr32.exe), "/s" and the library's path in double quotes (unquoted, a
// path with blanks would not register).
std::string SelfRegistrationCommand(const std::string& systemFolder, const std::string& path);
// How long the run waits for one registration.
constexpr uint32_t kSelfRegistrationTimeoutMs = 60000;

class InstallRun {
 public:
  InstallRun(SetupModel& model, InstallReporter& ui, InstallSystem& system);

  RunOutcome Run();

  // The run state.
  bool RunPending = false;
  bool SkipAll = false;
  bool OverwriteAll = false;
  int ExistsAnswer = 0;  // 1 overwrite, 2 skip, 3 cancel, 4 overwrite older; also the disk prompts' answers

  // The gauge as the run keeps it (within 0 and GaugeMax, as the gauge does),
  // in bytes: the window's gauge gets it scaled into its 32-bit range.
  int64_t GaugeMax() const { return gaugeMax_; }
  int64_t GaugePosition() const { return gauge_; }
  // What was not done, in order (an unattended run fails on any).
  const std::vector<std::string>& Missed() const { return missed_; }
  // The component sections in install order.
  const std::vector<std::string>& CmpList() const { return CmpList_; }
  const std::string& StartMenuFolder() const { return startMenuFolder_; }
  // The files that another program held, scheduled to be replaced at the
  // next restart (the run then needs one: the Setup state's AllowRestart).
  const std::vector<std::string>& ReplacedAtRestart() const { return atRestart_; }

 private:
  // What a step tells the frame: go on, return at once (confirmed cancel),
  // or take the abort path.
  // LeaveStep: Yes to a registry error, the rest of the registry step is left out.
  enum class Flow { Go, Stop, Abort, LeaveStep };

  // The gauge, the preparation and the end (install_run.cpp).
  void ComputeGaugeMax();
  void Prepare();
  RunOutcome End(Flow flow);
  // Copying the files (install_files.cpp).
  Flow CopyFiles();
  Flow CopyComponent(const std::string& section);
  Flow CopyEntry(const std::string& section, const std::string& key, const std::string& oldKey);
  enum class EntryKind { None, Unquoted, File };
  EntryKind FileEntry(const std::string& section, const std::string& key, const std::string& oldKey,
                      std::string& value, std::string& destination, std::string& entryName) const;
  Flow Extract(const std::string& entryName, const std::string& dest, bool& keep);
  Flow ExtractOnce(const std::string& entryName, const std::string& dest, bool resume, int& result);
  Flow Replace(const std::string& entryName, const std::string& dest, bool& keep);
  ExistsChoice AnswerExists();
  // A file in use (install_in_use.cpp): names its holders, asks, and
  // schedules the new file `side` to replace `dest` at the next restart.
  enum class InUse { Retry, Skipped, Scheduled };
  InUse ReplaceInUse(const std::string& dest, const std::string& side);
  void DropWaitingFile(const std::string& dest);
  int32_t UnpackedSizeOf(const std::string& entryName);
  // The registry (install_registry.cpp).
  Flow WriteRegistry();
  Flow RegistryEntry(int32_t n);
  Flow RegistryError(const std::string& firstLines);
  // INI values and shortcuts (install_shell.cpp).
  Flow WriteIniEntries();
  Flow CreateShortcuts();
  // Self-registration, the uninstaller, the entry and the commit (install_finish.cpp).
  Flow SelfRegister();
  Flow Finish();
  void WriteEntryDetails(const std::string& key, const std::string& uninstaller);

  // The journal's side (install_rollback.cpp): changes made and recorded,
  // the undoing of them, and the undo log put in place at the end.
  void CreateFolders(const std::string& folder);
  void CreateKey(uint32_t root, const std::string& path);
  void NoteValue(uint32_t root, const std::string& path, const std::string& name);
  void NoteIni(const std::string& file, const std::string& section, const std::string& name);
  FileCause ReplaceKeepingOld(const std::string& side, const std::string& dest);
  std::string KeepAsideIfThere(const std::string& path);
  void ChooseUndoLog();
  void PlaceUndoLog(const std::string& key);
  void Commit();
  void RollBack();

  // The gauge: adds (or sets) and shows, kept within 0..GaugeMax.
  void AddGauge(int64_t amount);
  void SetGauge(int64_t position);
  // CheckCancel and the pending quit request: true when the run must return.
  bool Cancelled();
  // A message box of the run. While a person is asked the run may be ended
  // (the program killed): the journal is sealed first.
  BoxAnswer Ask(const RunBox& box);
  // Work that was not done (printf-style): logged, and the run ends Incomplete.
  void NotDone(const char* format, ...);
  std::string UndoFilePath() const;
  // Throws Exception when a shortcut would need a path longer than a shortcut holds.
  void CheckShortcutPaths() const;
  // Throw Exception for a destination (or a folder of it) reached through a link.
  void CheckDestinationReached(const std::string& destination);
  void HoldFolder(const std::string& folder);

  SetupModel& model_;
  SetupState& state_;
  InstallReporter& ui_;
  InstallSystem& system_;

  IniFile script_;    // the expanded script, Setup.zp2
  IniFile original_;  // the unexpanded script, Setup.zpk
  UndoLog log_;
  std::string undoPath_;  // the undo log's file (empty when the folder has no name free for it)
  InstallJournal journal_;
  HeldFolders held_;  // the destination and its folders that the run writes into
  std::vector<std::string> CmpList_;
  std::string startMenuFolder_;
  std::string knownFolder_;  // the folder of the last file copied, known to exist
  std::set<std::string> cleanedFolders_;  // folders rid of stale side files (lower case)
  std::vector<std::string> missed_;
  int64_t gaugeMax_ = 0;
  int64_t gauge_ = 0;
  int gaugeShift_ = 0;  // the window's gauge counts units of 2^gaugeShift_ bytes
  int64_t installedBytes_ = 0;  // the files copied or kept, for the entry's EstimatedSize
  uint32_t root_ = 0;           // the registry accessor's root
  bool onlyNewer_ = false;      // the replacement at hand follows /OVERWRITE=older
  std::vector<std::string> atRestart_;
  ReadAhead* ahead_ = nullptr;  // the entries read ahead while copying, or none
  size_t job_ = 0;              // copying: the entries met so far (the one at hand is job_ - 1)
};

}  // namespace zpk
