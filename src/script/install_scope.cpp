/*
 * Parses the script's InstallScope key and picks the run's scope from it, the switches, the
 * process's elevation or the user's answer. It also derives what a scope means for registry
 * entries and the default folder.
 */
#include "script/install_scope.h"

#include "common/ini_file.h"
#include "common/strings.h"
#include "script/setup_switches.h"

namespace zpk {

std::optional<ScopeSetting> ParseScopeSetting(const std::string& text) {
  // For example, " User " gives User, while "users" gives none.
  const std::string value = LowerCaseAscii(Trim(text));
  if (value == "machine") return ScopeSetting::Machine;
  if (value == "user") return ScopeSetting::User;
  if (value == "either") return ScopeSetting::Either;
  return std::nullopt;
}

ScopeSetting ReadScopeSetting(const IniFile& script) {
  // A missing key reads as "machine", and an unknown value also falls back to Machine.
  return ParseScopeSetting(script.ReadString("General", "InstallScope", "machine")).value_or(ScopeSetting::Machine);
}

ScopeDecision DecideScope(ScopeSetting setting, const SetupSwitches& switches, bool elevated,
                          const std::function<std::optional<InstallScope>()>& ask) {
  // A switch that contradicts a fixed setting is refused before the setting is applied; a switch
  // that agrees with it changes nothing.
  if (setting == ScopeSetting::Machine && switches.CurrentUser)
    return {std::nullopt, "/CURRENTUSER: this setup installs for all users of the computer only"};
  if (setting == ScopeSetting::User && switches.AllUsers)
    return {std::nullopt, "/ALLUSERS: this setup installs for the current user only"};
  if (setting == ScopeSetting::Machine) return {InstallScope::Machine, {}};
  if (setting == ScopeSetting::User) return {InstallScope::User, {}};
  if (switches.AllUsers) return {InstallScope::Machine, {}};
  if (switches.CurrentUser) return {InstallScope::User, {}};
  // Unattended, nobody answers: the rights it was started with say which.
  if (switches.Unattended()) return {elevated ? InstallScope::Machine : InstallScope::User, {}};
  // Without an ask callback the scope is Machine. When the callback returns none, that is passed
  // on as a cancel.
  return {ask ? ask() : std::optional<InstallScope>(InstallScope::Machine), {}};
}

std::optional<uint32_t> RegistryRootNamed(const std::string& name) {
  const std::string upper = UpperCaseAscii(name);
  if (upper == "HKEY_CLASSES_ROOT") return kHkeyClassesRoot;
  if (upper == "HKEY_CURRENT_USER") return kHkeyCurrentUser;
  if (upper == "HKEY_LOCAL_MACHINE") return kHkeyLocalMachine;
  return std::nullopt;
}

int32_t FirstMachineRegistryEntry(const IniFile& script) {
  const int32_t count = script.ReadInteger("Registry", "Regs", 0);
  // The root starts as HKEY_CURRENT_USER, so an entry with an unknown Root before any known one
  // counts as the user's.
  uint32_t root = kHkeyCurrentUser;
  // The 100000 limit bounds the loop whatever Regs says.
  for (int32_t n = 1; n <= count && n <= 100000; ++n) {
    const std::string section = "Reg" + std::to_string(n);
    // Entries with Do=0 are skipped and do not change the carried root.
    if (script.ReadInteger(section, "Do", 1) == 0) continue;
    const std::string name = script.ReadString(section, "Root", "error");
    if (UpperCaseAscii(name) == "ERROR") return 0;  // the run stops at an entry without a root
    root = RegistryRootNamed(name).value_or(root);
    if (root == kHkeyLocalMachine || root == kHkeyClassesRoot) return n;
  }
  return 0;
}

std::string ScopedDefaultFolder(const std::string& defaultFolder, InstallScope scope,
                                const std::string& userProgramFiles) {
  static const std::string kProgramFiles = "%programfiles%";
  if (scope != InstallScope::User || userProgramFiles.empty() || defaultFolder.rfind(kProgramFiles, 0) != 0)
    return defaultFolder;
  return RemoveBackslash(userProgramFiles) + defaultFolder.substr(kProgramFiles.size());
}

}  // namespace zpk
