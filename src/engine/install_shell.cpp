// The run's INI entries and start-menu shortcuts
// of the script.
#include <string>

#include "common/files.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"

namespace zpk {

InstallRun::Flow InstallRun::WriteIniEntries() {
  if (Cancelled()) return Flow::Stop;
  AddGauge(gaugeMax_ / 30);
  ui_.SetDetail(run_text::kCreatingIni);
  ui_.Repaint();
  const int32_t count = script_.ReadInteger("ini", "inis", 0);
  for (int32_t n = 1; n <= count; ++n) {
    if (Cancelled()) return Flow::Stop;
    const std::string section = "ini" + std::to_string(n);
    // A file that is new is the run's to record (the uninstaller removes it).
    const std::string tested = script_.ReadString(section, "file", "error9119t");
    if (!FileExists(tested)) log_.Add(tested);
    const std::string file = script_.ReadString(section, "file", "error99t");
    const std::string iniSection = script_.ReadString(section, "section", "error99s");
    const std::string name = script_.ReadString(section, "name", "error99s");
    const std::string value = script_.ReadString(section, "value", "error99s");
    LogFormat("INI value %s [%s] %s=%s", file.c_str(), iniSection.c_str(), name.c_str(), value.c_str());
    NoteIni(file, iniSection, name);
    system_.WriteIniValue(file, iniSection, name, value);
  }
  return Flow::Go;
}

InstallRun::Flow InstallRun::CreateShortcuts() {
  if (Cancelled()) return Flow::Stop;
  AddGauge(gaugeMax_ / 30);
  ui_.SetDetail(run_text::kCreatingStartmenu);
  ui_.Repaint();
  const int32_t count = script_.ReadInteger("Startmenu", "sms", 0);
  if (count < 1 || state_.NoIcons) return Flow::Go;
  if (!system_.DirExists(startMenuFolder_)) CreateFolders(startMenuFolder_);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string section = "sm" + std::to_string(n);
    if (!FileExists(script_.ReadString(section, "to", "error07H"))) continue;
    const std::string target = script_.ReadString(section, "to", "error08b");
    const std::string iconFile =
        script_.ReadString(section, "iconfile", script_.ReadString(section, "to", "error08eX1"));
    const std::string link = startMenuFolder_ + script_.ReadString(section, "name", "error08a") + ".lnk";
    const std::string arguments = script_.ReadString(section, "parameter", "");
    LogFormat("Shortcut %s -> %s %s", link.c_str(), target.c_str(), arguments.c_str());
    const std::string aside = KeepAsideIfThere(link);
    if (!system_.CreateShellLink(link, "", target, arguments, script_.ReadString(section, "workdir", ""), iconFile,
                                 script_.ReadInteger(section, "iconindex", 0))) {
      if (!aside.empty()) RenameFileTo(aside, link);
      NotDone("the shortcut %s", link.c_str());
    } else if (aside.empty()) {
      journal_.Record({.What = JournalEntry::NewFile, .Path = link});
    }
    log_.Add(startMenuFolder_ + script_.ReadString(section, "name", "Error 9812") + ".lnk");
    AddGauge(gaugeMax_ / 50);
    if (Cancelled()) return Flow::Stop;
  }
  return Flow::Go;
}

}  // namespace zpk
