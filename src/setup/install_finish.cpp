// Steps 17 to 19 of the run: self-registration, the uninstaller and the
// uninstall entry, and the finish (Part 4.5).
#include <string>

#include "common/system.h"
#include "setup/install_run.h"

namespace zpk {

InstallRun::Flow InstallRun::SelfRegister() {
  ui_.SetStatus(run_text::kSelfRegistering);
  for (const std::string& path : model_.RegSvrList) {
    if (Cancelled()) return Flow::Stop;
    ui_.SetDetail(path);
    ui_.Repaint();
    system_.StartProgram(SelfRegistrationCommand(path));
    ui_.ProcessMessages();
  }
  return Flow::Go;
}

InstallRun::Flow InstallRun::Finish() {
  // 18.
  SetGauge(int64_t{gaugeMax_} - gaugeMax_ / 100);
  ui_.SetDetail("");
  ui_.SetStatus(run_text::kFinalizing);
  if (Cancelled()) return Flow::Stop;
  // 19. The uninstaller (a missing one is not noticed) and its entry.
  const std::string windows = system_.WindowsFolder();
  system_.CopyFileReplacing(state_.TempFolder + kUninstallerSource, windows + "\\" + kUninstallerName);
  root_ = kHkeyLocalMachine;
  const std::string key = kUninstallKey + state_.AppName;
  system_.CreateRegistryKey(root_, key);
  system_.WriteRegistryString(root_, key, "DisplayName", state_.UninstallString);
  system_.WriteRegistryString(root_, key, "UninstallString",
                              windows + "\\" + kUninstallerName + " \"" + UndoFilePath() + "\"");
  log_.Close();
  ui_.HideBillboard();
  RunPending = false;
  return Flow::Go;
}

}  // namespace zpk
