/*
 * Removes an earlier installation of the product that lies in another folder than the chosen
 * destination, logging each path. A true result lets the run go on. That covers no earlier folder,
 * the same folder, no entry found, an untrusted undo log, or a removal that is complete with the
 * key gone. Anything left behind is logged by kind and reported in an error box, and the result is
 * false.
 */
#include "app/earlier_installation.h"

#include <windows.h>

#include "common/strings.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"
#include "platform/windows_uninstall_system.h"
#include "ui/message_box.h"

namespace zpk {

bool RemoveEarlierInstallationFirst(const SetupState& state) {
  if (state.InstalledFolder.empty() || SameTextAscii(state.InstalledFolder, state.DestFolder)) return true;
  WindowsUninstallSystem system(state.Scope);
  // The key name is built from the app name and the new destination folder, the key the new
  // installation will use.
  const EarlierInstallation earlier =
      RemoveEarlierInstallation(UninstallKeyName(state.AppName, state.DestFolder), state.DestFolder, system);
  // No entry under that key: nothing to remove.
  if (!earlier.Found) return true;
  if (!earlier.Trusted) {
    // Not the log its entry sealed: nothing of it is acted on; the new
    // installation's entry takes the key's place.
    LogFormat("Earlier installation %s: its undo log is not the one its entry seals; left alone",
              earlier.LogPath.c_str());
    return true;
  }
  for (const std::string& path : earlier.Result.Removed) LogFormat("Removed (earlier installation) %s", path.c_str());
  // Both are needed: every path gone and the uninstall key removed; a complete removal that kept
  // the key falls through to the error.
  if (earlier.Result.Complete() && earlier.Result.KeyRemoved) {
    LogFormat("Earlier installation in %s removed", state.InstalledFolder.c_str());
    return true;
  }
  // Each kind of leftover is logged before the box, so the log names what blocked the removal.
  for (const std::string& path : earlier.Result.NotRemoved) LogFormat("Not removed (in use) %s", path.c_str());
  for (const std::string& path : earlier.Result.Refused) LogFormat("Refused (a link or junction) %s", path.c_str());
  const std::string text = "The earlier installation of " + state.AppName + " in " + state.InstalledFolder +
                           " could not be removed completely (see the log; a file may be in use). Nothing was "
                           "installed: close its programs and start Setup again.";
  LogLine(text);
  ui::ShowUnownedMessageBox(text, "Setup", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace zpk
