// The installation run, in four phases:
//
//   plan      the expanded script and the user's choices read once into the
//             run's plan (install_plan.h); what can be refused is refused
//             here, before anything is written;
//   apply     the plan's steps in their fixed order: copy the files, write
//             the registry, the INI values and the shortcuts, start the
//             self-registrations, put the uninstaller in place. Every change
//             goes through the journaled system port (journaled_system.h);
//   commit    the uninstall entry and the undo log with its seal, then the
//             journal's end (install_commit.cpp);
//   roll back a run that ends early, or by an exception, undoes what its
//             journal holds (install_rollback.cpp).
//
// It reads and writes the Setup model and talks to the outside only
// through its two ports (engine/install_ports.h).
//
//   InstallRun run(TheSetup(), progressWindow, windowsSystem);
//   run.Run();   // an exception is rethrown once the run is rolled back
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "engine/install_journal.h"
#include "engine/install_plan.h"
#include "engine/install_ports.h"
#include "engine/journaled_system.h"
#include "engine/undo_log.h"
#include "package/archive.h"
#include "script/setup_model.h"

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
// The folder of one user's uninstaller, in that user's own programs folder.
constexpr const char* kUserUninstallerFolder = "zpksetup";
// The uninstaller's switch for one user's installs.
constexpr const char* kUninstallCurrentUserSwitch = "/CURRENTUSER";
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
  // The last single answer to File Exists (an All button sets OverwriteAll
  // or SkipAll instead), and the last answer to a disk prompt.
  std::optional<ExistsChoice> ExistsAnswer;
  BoxAnswer DiskAnswer = kBoxOk;

  // The gauge as the run keeps it (within 0 and GaugeMax, as the gauge does),
  // in bytes: the window's gauge gets it scaled into its 32-bit range.
  int64_t GaugeMax() const { return plan_.GaugeTotal; }
  int64_t GaugePosition() const { return gauge_; }
  // What was not done, in order (an unattended run fails on any).
  const std::vector<std::string>& Missed() const { return missed_; }
  // What the run set out to do (empty before it is planned).
  const InstallPlan& Plan() const { return plan_; }
  // The files that another program held, scheduled to be replaced at the
  // next restart (the run then needs one: the Setup state's AllowRestart).
  const std::vector<std::string>& ReplacedAtRestart() const { return atRestart_; }

 private:
  // What a step tells the frame: go on, return at once (confirmed cancel),
  // or take the abort path.
  // LeaveStep: Yes to a registry error, the rest of the registry step is left out.
  enum class Flow { Go, Stop, Abort, LeaveStep };

  // Planning and preparing (install_run.cpp): nothing of the user's is
  // written before the plan stands.
  void MakePlan();
  void Prepare();
  RunOutcome End(Flow flow);
  // Applying: the steps in their order.
  Flow Apply();
  // Copying the files (install_files.cpp).
  Flow CopyFiles();
  Flow CopyFile(const PlannedFile& file);
  Flow Extract(const PlannedFile& file, bool& kept, int32_t& size);
  Flow ExtractOnce(const PlannedFile& file, const std::string& target, bool resume, Extraction& got);
  Flow Replace(const PlannedFile& file, bool& kept, int32_t& size);
  ExistsChoice AnswerExists();
  // A file in use (install_in_use.cpp): names its holders, asks, and
  // schedules the new file `side` to replace `dest` at the next restart.
  enum class InUse { Retry, Skipped, Scheduled };
  InUse ReplaceInUse(const std::string& dest, const std::string& side);
  void DropWaitingFile(const std::string& dest);
  int32_t UnpackedSizeOf(const std::string& entryName);
  // The registry (install_registry.cpp).
  Flow WriteRegistry();
  Flow RegistryEntry(const PlannedRegistryEntry& entry);
  Flow RegistryError(const std::string& firstLines);
  // INI values and shortcuts (install_shell.cpp).
  Flow WriteIniEntries();
  Flow CreateShortcuts();
  // Self-registration and the uninstaller (install_finish.cpp).
  Flow SelfRegister();
  Flow PlaceUninstaller();
  // Committing (install_commit.cpp): the uninstall entry, the undo log and
  // its seal, the journal's end.
  Flow Commit();
  void WriteEntryDetails(const std::string& key, const std::string& logPath);
  void PlaceUndoLog(const std::string& key);
  void ChooseUndoLog();
  // Rolling back (install_rollback.cpp).
  void RollBack();

  // Makes the missing folders of a path (recorded); EInOutError when it cannot.
  void MakeFolders(const std::string& folder);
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
  // Where the uninstall entry and the journal's seal go: HKLM for the
  // machine's installs, HKEY_CURRENT_USER for one user's.
  uint32_t EntryRoot() const;
  // The uninstall command of the entry, with these switches before the log
  // ("" or " /S"). One user's install adds /CURRENTUSER: the uninstaller
  // then trusts that user's entries and needs no administrator rights; its
  // uninstaller lies in the user's profile, whose path may hold blanks.
  std::string UninstallCommand(const std::string& switches, const std::string& logPath) const;
  // Throw Exception for a destination (or a folder of it) reached through a link.
  void CheckDestinationReached(const std::string& destination);
  void HoldFolder(const std::string& folder);

  SetupModel& model_;
  SetupState& state_;
  InstallReporter& ui_;
  InstallSystem& machine_;  // the port itself: only the journal's own records and its undoing
  InstallJournal journal_;
  JournaledSystem system_;  // what the steps change the machine through

  InstallPlan plan_;
  UndoLog log_;
  std::string undoPath_;  // the undo log's file (empty when the folder has no name free for it)
  HeldFolders held_;  // the destination and its folders that the run writes into
  std::string knownFolder_;  // the folder of the last file copied, known to exist
  std::set<std::string> cleanedFolders_;  // folders rid of stale side files (lower case)
  std::vector<std::string> missed_;
  int64_t gauge_ = 0;
  int gaugeShift_ = 0;  // the window's gauge counts units of 2^gaugeShift_ bytes
  int64_t installedBytes_ = 0;  // the files copied or kept, for the entry's EstimatedSize
  uint32_t root_ = 0;           // the registry accessor's root
  bool onlyNewer_ = false;      // the replacement at hand follows /OVERWRITE=older
  std::vector<std::string> atRestart_;
  std::string uninstaller_;     // the uninstaller's path, once placed
  ReadAhead* ahead_ = nullptr;  // the entries read ahead while copying, or none
};

}  // namespace zpk
