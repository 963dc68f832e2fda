// The run's last steps: self-registration, the uninstaller and the
// uninstall entry, and the finish.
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

std::string UninstallKeyName(const std::string& appName, const std::string& destFolder) {
  // An empty name would aim at the shared Uninstall key itself, and a "\"
  // at a key below another: the destination names the entry instead.
  if (appName.find_first_not_of(' ') != std::string::npos && appName.find('\\') == std::string::npos) return appName;
  return ReplaceAll(RemoveBackslash(destFolder), "\\", "/");
}

InstallRun::Flow InstallRun::SelfRegister() {
  ui_.SetStatus(run_text::kSelfRegistering);
  const std::string systemFolder = system_.SystemPathValues().WindowsSystem;
  for (const std::string& path : model_.RegSvrList) {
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

InstallRun::Flow InstallRun::Finish() {
  // Finalizing.
  SetGauge(int64_t{gaugeMax_} - gaugeMax_ / 100);
  ui_.SetDetail("");
  ui_.SetStatus(run_text::kFinalizing);
  if (Cancelled()) return Flow::Stop;
  // The uninstaller and its entry. The uninstaller is this program
  // itself, written from its own file as held since the start: every
  // uninstall entry starts it elevated, so it is never read back from the
  // TempFolder, which the user's other programs can write to.
  const std::string windows = system_.WindowsFolder();
  const std::string uninstaller = windows + "\\" + kUninstallerName;
  LogFormat("Uninstaller %s", uninstaller.c_str());
  const bool newUninstaller = !FileExists(uninstaller);
  const std::string aside = newUninstaller ? std::string() : KeepAsideIfThere(uninstaller);
  if (!system_.WriteUninstaller(uninstaller)) {
    if (!aside.empty()) RenameFileTo(aside, uninstaller);
    NotDone("the uninstaller %s (the uninstall entry cannot work)", uninstaller.c_str());
  } else if (newUninstaller) {
    journal_.Record({.What = JournalEntry::NewFile, .Path = uninstaller});
  }
  root_ = kHkeyLocalMachine;
  const std::string name = UninstallKeyName(state_.AppName, state_.DestFolder);
  const std::string key = kUninstallKey + name;
  const std::string logPath = undoPath_.empty() ? UndoFilePath() : undoPath_;
  CreateKey(root_, key);
  NoteValue(root_, key, "DisplayName");
  system_.WriteRegistryString(root_, key, "DisplayName", state_.UninstallString.empty() ? name : state_.UninstallString);
  NoteValue(root_, key, "UninstallString");
  system_.WriteRegistryString(root_, key, "UninstallString", uninstaller + " \"" + logPath + "\"");
  WriteEntryDetails(key, uninstaller);
  LogFormat("Uninstall entry HKEY_LOCAL_MACHINE\\%s: \"%s\", %s \"%s\"", key.c_str(), state_.UninstallString.c_str(),
            uninstaller.c_str(), logPath.c_str());
  // The log replaces the previous one now, with its seal.
  PlaceUndoLog(key);
  ui_.HideBillboard();
  Commit();
  RunPending = false;
  return Flow::Go;
}

// What today's program lists show beside the name. Written without raising:
// the entry above is complete without them, so a failure here ends nothing.
void InstallRun::WriteEntryDetails(const std::string& key, const std::string& uninstaller) {
  const auto text = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    NoteValue(root_, key, name);
    system_.WriteRegistryValue(root_, key, name, 1, RegistryValueBytes(1, value));
  };
  const auto number = [&](const char* name, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    NoteValue(root_, key, name);
    system_.WriteRegistryValue(root_, key, name, 4, std::string(bytes, 4));  // REG_DWORD, little-endian
  };
  const std::string dest = RemoveBackslash(state_.DestFolder);
  const std::string program = ReplaceAll(state_.ProgramFile, "%appfolder%", dest);
  text("DisplayIcon", program.empty() ? uninstaller : program);
  text("InstallLocation", dest);
  number("EstimatedSize", static_cast<uint32_t>(std::min<int64_t>((installedBytes_ + 1023) / 1024, UINT32_MAX)));
  number("NoModify", 1);
  number("NoRepair", 1);
  for (const char* name : {"Publisher", "DisplayVersion", "URLInfoAbout"})
    text(name, script_.ReadString("General", name, ""));
}

}  // namespace zpk
