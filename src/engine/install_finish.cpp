// The run's last steps before the commit: self-registration and the
// uninstaller.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk {

InstallRun::Flow InstallRun::SelfRegister() {
  ui_.SetStatus(run_text::kSelfRegistering);
  const std::string systemFolder = system_.SystemPathValues().WindowsSystem;
  for (const std::string& path : plan_.Registrations) {
    if (Cancelled()) return Flow::Stop;
    ui_.SetDetail(path);
    ui_.Repaint();
    // Waited for, so that a failure is known (and an unattended run does
    // not report success without it), within a bound.
    const std::string command = SelfRegistrationCommand(systemFolder, path);
    const int64_t code =
        system_.RunProgram(command, kSelfRegistrationTimeoutMs, [this] { ui_.ProcessMessages(); });
    if (code == kProgramNotStarted) {
      LogFormat("Self-registration %s: could not be started", command.c_str());
    } else if (code == kProgramTimedOut) {
      LogFormat("Self-registration %s: no end within %u s", command.c_str(), kSelfRegistrationTimeoutMs / 1000);
    } else {
      LogFormat("Self-registration %s: exit code %lld", command.c_str(), static_cast<long long>(code));
    }
    if (code != 0) NotDone("the registration of %s", path.c_str());
    ui_.ProcessMessages();
  }
  return Flow::Go;
}

InstallRun::Flow InstallRun::PlaceUninstaller() {
  // Finalizing.
  SetGauge(int64_t{plan_.GaugeTotal} - plan_.GaugeTotal / 100);
  ui_.SetDetail("");
  ui_.SetStatus(run_text::kFinalizing);
  if (Cancelled()) return Flow::Stop;
  // The uninstaller is this program itself, written from its own file as
  // held since the start: every machine's uninstall entry starts it
  // elevated, so it is never read back from the TempFolder, which the
  // user's other programs can write to. One user's installs have theirs in
  // that user's own programs folder (never the Windows folder).
  if (state_.Scope == InstallScope::Machine) {
    uninstaller_ = system_.WindowsFolder() + "\\" + kUninstallerName;
  } else {
    const std::string folder = system_.UserProgramFilesFolder();
    if (folder.empty()) {
      NotDone("the uninstaller (the user's programs folder is not known; the uninstall entry cannot work)");
      return Flow::Go;
    }
    if (!system_.DirExists(folder + "\\" + kUserUninstallerFolder))
      MakeFolders(folder + "\\" + kUserUninstallerFolder);
    uninstaller_ = folder + "\\" + kUserUninstallerFolder + "\\" + kUninstallerName;
  }
  LogFormat("Uninstaller %s", uninstaller_.c_str());
  if (!system_.WriteUninstaller(uninstaller_))
    NotDone("the uninstaller %s (the uninstall entry cannot work)", uninstaller_.c_str());
  return Flow::Go;
}

}  // namespace zpk
