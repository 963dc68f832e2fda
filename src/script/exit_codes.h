// The exit codes of setup.exe and of the uninstaller: one table for
// administrators who start them from scripts. Nothing else is returned.
#pragma once

namespace zpk {

enum ExitCode : int {
  kExitInstalled = 0,           // installed (uninstaller: everything removed)
  kExitFailed = 1,              // the run failed with an error (the general error box); uninstaller: not all removed
  kExitBadSwitches = 2,         // a switch unknown or with a bad value; also after /? (nothing done)
  kExitPackageDamaged = 3,      // the package (uninstaller: the undo log) missing or damaged
  kExitCancelled = 4,           // cancelled by the user
  kExitAborted = 5,             // a question of the run answered with abort (File Exists Cancel, Need Disk, ...)
  kExitUserData = 6,            // a wrong password, or required user data missing
  kExitNoSpace = 7,             // not enough space on the destination's drive
  kExitRestartSuppressed = 8,   // installed; a restart is needed but /NORESTART kept it from happening
  kExitAlreadyRunning = 9,      // another setup runs on this machine; uninstaller: another works on the same undo log
  kExitIncomplete = 10,         // the run went to its end, but work was left undone (each "Not done: ..." in the log)
  kExitUntrustedLog = 11,       // uninstaller: the undo log is not the one its uninstall entry sealed
  kExitPackageAltered = 12,     // a package file is not the one the setup was built with (nothing done)
  kExitNotElevated = 13,        // administrator rights were needed and not given (elevation refused; nothing done)
};

}  // namespace zpk
