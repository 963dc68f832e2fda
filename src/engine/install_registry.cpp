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
  AddGauge(plan_.GaugeTotal / 30);
  ui_.SetDetail(run_text::kUpdatingRegistry);
  ui_.Repaint();
  root_ = kHkeyCurrentUser;  // the accessor, created at the start of the step
  for (const PlannedRegistryEntry& entry : plan_.Registry) {
    const Flow flow = RegistryEntry(entry);
    if (flow == Flow::LeaveStep) {
      NotDone("the registry entries Reg%d to Reg%d", entry.Number, plan_.RegistryCount);
      return Flow::Go;
    }
    if (flow != Flow::Go) return flow;
  }
  return Flow::Go;
}

InstallRun::Flow InstallRun::RegistryEntry(const PlannedRegistryEntry& entry) {
  if (Cancelled()) return Flow::Stop;
  if (entry.LeftOut) return Flow::Go;
  if (!entry.RootError.empty()) return RegistryError(std::string(kError109) + "\r\n" + entry.RootError);
  // Any other text (HKLM, HKEY_USERS) keeps the previous entry's root.
  if (entry.Root) root_ = *entry.Root;

  if (Cancelled()) return Flow::Stop;
  if (entry.What == PlannedRegistryEntry::Method::AddPath) {
    LogFormat("Registry key %s\\%s", RegistryRootName(root_), entry.Path.c_str());
    system_.CreateRegistryKey(root_, entry.Path);
  } else if (entry.What == PlannedRegistryEntry::Method::AddKey) {
    // Longer text is refused, never cut; counted in the system's characters,
    // not in the bytes of their UTF-8.
    const auto length = [](const std::string& text) { return Utf8ToUtf16(text).size(); };
    const bool fits = length(entry.Path) <= kMaxRegistryText && length(entry.Name) <= kMaxRegistryText &&
                      length(entry.Value) <= kMaxRegistryValueText;
    const bool written = fits && system_.WriteRegistryValue(root_, entry.Path, entry.Name, entry.Type,
                                                            RegistryValueBytes(entry.Type, entry.Value));
    LogFormat("Registry value %s\\%s \"%s\" = \"%s\" (type %u)%s", RegistryRootName(root_), entry.Path.c_str(),
              entry.Name.c_str(), entry.Value.c_str(), entry.Type, written ? "" : ": failed");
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
