// The run's registry entries of the script.
#include <string>

#include "common/errors.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "common/system.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"

namespace zpk {

namespace {

constexpr const char* kError109 = "SETUP.ZPK ERROR 109 [Script Error: Unknown Rootkey]";
constexpr const char* kError110 = "SETUP.ZPK ERROR 110 [Script Error: Registry Error]";

}  // namespace

InstallRun::Flow InstallRun::WriteRegistry() {
  ui_.SetStatus(run_text::kUpdatingSystem);
  AddGauge(gaugeMax_ / 30);
  ui_.SetDetail(run_text::kUpdatingRegistry);
  ui_.Repaint();
  root_ = kHkeyCurrentUser;  // the accessor, created at the start of the step
  const int32_t count = script_.ReadInteger("Registry", "Regs", 0);
  for (int32_t n = 1; n <= count; ++n) {
    const Flow flow = RegistryEntry(n);
    if (flow == Flow::LeaveStep) {
      NotDone("the registry entries Reg%d to Reg%d", n, count);
      return Flow::Go;
    }
    if (flow != Flow::Go) return flow;
  }
  return Flow::Go;
}

InstallRun::Flow InstallRun::RegistryEntry(int32_t n) {
  if (Cancelled()) return Flow::Stop;
  const std::string section = "Reg" + std::to_string(n);
  if (script_.ReadInteger(section, "Do", 1) == 0) return Flow::Go;

  const std::string root = UpperCaseAscii(script_.ReadString(section, "Root", "error"));
  if (root == "HKEY_CLASSES_ROOT")
    root_ = kHkeyClassesRoot;
  else if (root == "HKEY_CURRENT_USER")
    root_ = kHkeyCurrentUser;
  else if (root == "HKEY_LOCAL_MACHINE")
    root_ = kHkeyLocalMachine;
  else if (root == "ERROR")
    // The box names the key below the specified first line.
    return RegistryError(std::string(kError109) + "\r\n[" + section + "] Root is " +
                         (script_.ValueExists(section, "Root") ? "'" + script_.ReadString(section, "Root", "") + "'"
                                                               : std::string("missing")) +
                         ": HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE");
  // Any other text (HKLM, HKEY_USERS) keeps the previous entry's root.

  if (Cancelled()) return Flow::Stop;
  const std::string method = UpperCaseAscii(script_.ReadString(section, "Method", "ERROR"));
  if (method == "ADDPATH") {
    const std::string path = script_.ReadString(section, "path", "error409a");
    LogFormat("Registry key %s\\%s", RegistryRootName(root_), path.c_str());
    CreateKey(root_, path);
  } else if (method == "ADDKEY") {
    std::string name = script_.ReadString(section, "NAME", "");
    if (SameTextAscii(name, "(default)")) name.clear();
    const auto type = static_cast<uint32_t>(script_.ReadInteger(section, "TYPE", 1));
    const std::string path = script_.ReadString(section, "PATH", "error410a");
    const std::string value = script_.ReadString(section, "VALUE", "error410c");
    // Longer text is refused, never cut; counted in the system's characters,
    // not in the bytes of their UTF-8.
    const auto length = [](const std::string& text) { return Utf8ToUtf16(text).size(); };
    const bool fits = length(path) <= kMaxRegistryText && length(name) <= kMaxRegistryText &&
                      length(value) <= kMaxRegistryValueText;
    if (fits) NoteValue(root_, path, name);
    const bool written = fits && system_.WriteRegistryValue(root_, path, name, type, RegistryValueBytes(type, value));
    LogFormat("Registry value %s\\%s \"%s\" = \"%s\" (type %u)%s", RegistryRootName(root_), path.c_str(), name.c_str(),
              value.c_str(), type, written ? "" : ": failed");
    if (!written) return RegistryError(kError110);
  }
  return Flow::Go;
}

// Yes skips the rest of the registry step; No takes the abort path.
// `firstLines`: the error's line, and the key at fault where there is one.
InstallRun::Flow InstallRun::RegistryError(const std::string& firstLines) {
  const RunBox box{.Id = BoxId::RegistryError,
                   .Text = firstLines +
                           "\r\nA fatal error occured while accessing the windows registry.\r\n\r\n"
                           "Do you want to skip creating registry values and continue with the installation? "
                           "(not recommended)",
                   .Caption = "Registry Error",
                   .Buttons = BoxButtons::YesNo,
                   .Icon = BoxIcon::Error,
                   .SecondIsDefault = true};
  return Ask(box) == kBoxYes ? Flow::LeaveStep : Flow::Abort;
}

}  // namespace zpk
