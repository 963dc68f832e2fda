// The run's INI entries and start-menu shortcuts
// of the script.
#include <string>

#include "common/files.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"

namespace zpk {

InstallRun::Flow InstallRun::WriteIniEntries() {
  if (Cancelled()) return Flow::Stop;
  AddGauge(plan_.GaugeTotal / 30);
  ui_.SetDetail(run_text::kCreatingIni);
  ui_.Repaint();
  for (const PlannedIniValue& ini : plan_.IniValues) {
    if (Cancelled()) return Flow::Stop;
    // A file that is new is the run's to record (the uninstaller removes it).
    if (!FileExists(ini.File)) log_.Add(ini.File);
    LogFormat("INI value %s [%s] %s=%s", ini.File.c_str(), ini.Section.c_str(), ini.Name.c_str(), ini.Value.c_str());
    const std::string cause = system_.WriteIniValue(ini.File, ini.Section, ini.Name, ini.Value);
    if (!cause.empty())
      NotDone("the INI value %s [%s] %s (%s)", ini.File.c_str(), ini.Section.c_str(), ini.Name.c_str(), cause.c_str());
  }
  return Flow::Go;
}

// A shortcut whose target is not there after copying is left out.
InstallRun::Flow InstallRun::CreateShortcuts() {
  if (Cancelled()) return Flow::Stop;
  AddGauge(plan_.GaugeTotal / 30);
  ui_.SetDetail(run_text::kCreatingStartmenu);
  ui_.Repaint();
  if (plan_.Shortcuts.empty()) return Flow::Go;
  if (!system_.DirExists(plan_.StartMenuFolder)) MakeFolders(plan_.StartMenuFolder);
  for (const PlannedShortcut& shortcut : plan_.Shortcuts) {
    if (!FileExists(shortcut.Target)) continue;
    LogFormat("Shortcut %s -> %s %s", shortcut.Link.c_str(), shortcut.Target.c_str(), shortcut.Arguments.c_str());
    if (!system_.CreateShellLink(shortcut.Link, "", shortcut.Target, shortcut.Arguments, shortcut.WorkFolder,
                                 shortcut.IconFile, shortcut.IconIndex))
      NotDone("the shortcut %s", shortcut.Link.c_str());
    log_.Add(shortcut.Link);
    AddGauge(plan_.GaugeTotal / 50);
    if (Cancelled()) return Flow::Stop;
  }
  return Flow::Go;
}

}  // namespace zpk
