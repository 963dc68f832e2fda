/*
 * Runs the setup without the wizard, returning an exit code at each step that ends it. The startup
 * reader fills the model, the switches choose what to install, an earlier installation is removed,
 * and the copying runs. It runs either with no window (/VERYSILENT) or with the progress window
 * alone. A restart follows when a successful run allows one and no switch forbids it.
 */
#include "app/unattended_app.h"

#include <windows.h>

#include <exception>

#include "app/carried_uninstaller.h"
#include "app/earlier_installation.h"
#include "common/ini_file.h"
#include "progress/exists_form.h"
#include "progress/progress_form.h"
#include "platform/windows_system.h"
#include "package/archive.h"
#include "script/exit_codes.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "script/setup_model.h"
#include "script/startup_reader.h"
#include "choices/unattended.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "wizard/component_pages.h"
#include "wizard/win_reboot.h"

namespace zpk {

namespace {

// The first call that needs the desktop may have to wait for it (under Wine
// the desktop process is started then, a third of a second): asked on a side
// thread at once, the wait overlaps the copying, and the shortcuts at its
// end find the desktop ready.
void PrepareDesktop() {
  // The thread is not waited for: its handle is closed at once and its result is never read.
  const HANDLE thread = CreateThread(
      nullptr, 0, [](void*) -> DWORD { return GetDesktopWindow() != nullptr ? 0 : 1; }, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
}

RunOutcome Install(SetupModel& model, const SetupSwitches& switches) {
  // No window at all: InstallRun is driven directly, with a reporter given no window.
  if (switches.VerySilent) {
    PrepareDesktop();
    WindowsInstallSystem system;
    UnattendedReporter reporter(nullptr, switches);
    return InstallRun(model, reporter, system).Run();
  }
  // The progress window and its exists dialog live only for this call; the outcome is read before
  // they go.
  TfProgress progress;
  TfExists exists;
  progress.ExistsDialog = &exists;
  progress.Switches = switches;
  progress.ShowAlone();
  progress.Install();
  return progress.Outcome;
}

}  // namespace

int RunUnattended(const SetupSwitches& switches, InstallScope scope) {
  SetupModel& model = TheSetup();
  // Source folder and scope must be in the model before the startup reader reads into it.
  model.State.SourceFolder = ui::SourceFolder();
  model.State.Scope = scope;
  try {
    const int result = RunStartupReader(model, CurrentStartupEnvironment());
    // The reader's debug lines are logged even when reading failed.
    for (const std::string& line : model.DebugLines) LogFormat("Debug: %s", line.c_str());
    if (result != kExtracted) {
      ui::ShowUnownedMessageBox(ScriptErrorMessage(result), "", MB_OK | MB_TOPMOST);
      return kExitPackageDamaged;
    }
  } catch (const ETempFolderError& e) {
    ui::ShowExceptionBox(e);
    return kExitFailed;
  } catch (const std::exception& e) {
    ui::ShowExceptionBox(e);
    return kExitPackageDamaged;
  }
  if (!switches.VerySilent) ui::SetApplicationTitle("Setup");
  // The startup reader has filled the temporary folder; its path is joined directly with the file
  // name.
  const IniFile script = IniFile::FromFile(model.State.TempFolder + "Setup.zpk");
  // Any answer other than kExitInstalled ends the run with that code before anything is removed or
  // copied.
  const int chosen = ApplySwitchChoices(model, script, switches, DriveFreeBytes);
  if (chosen != kExitInstalled) return chosen;
  if (!RemoveEarlierInstallationFirst(model.State)) return kExitFailed;

  int code;
  try {
    code = ExitCodeOf(Install(model, switches));
  } catch (const std::exception& e) {
    ui::ShowExceptionBox(e);
    // An exception from the run is shown and mapped to its own exit code.
    return ExitCodeOfRunError(e);
  }
  // A restart is considered only after a successful installation that allows one.
  if (code != kExitInstalled || !model.State.AllowRestart) return code;
  if (switches.NoRestart) {
    LogLine("A restart is needed; not done (/NORESTART)");
    return kExitRestartSuppressed;
  }
  LogLine("Restarting the computer");
  // The installation's code is returned whatever the restart call does.
  TWinReboot().Reboot(EWX_REBOOT);
  return code;
}

}  // namespace zpk
