// For whom a product is installed: the script's choice ([General]
// InstallScope), the switches that choose where it allows both, and the
// rules that follow from the scope, portable so that the builder's check
// and the setup apply the same ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/system.h"

namespace zpk {

class IniFile;
struct SetupSwitches;

// [General] InstallScope: machine (also when the key is missing), user, or
// either (the switches or the user choose).
enum class ScopeSetting { Machine, User, Either };
// The key's value, case-free and without surrounding blanks; none for
// another text.
std::optional<ScopeSetting> ParseScopeSetting(const std::string& text);
// The script's setting; a value the setup does not know counts as machine
// (the scope that asks for the most rights, never the least).
ScopeSetting ReadScopeSetting(const IniFile& script);

// The scope of this run: the script's, or where it allows either, the
// switch's, else unattended the rights the setup has (elevated: machine),
// else the user's answer (`ask`; none: the user cancelled). A switch for a
// scope the script does not allow is an error (its text in `error`).
struct ScopeDecision {
  std::optional<InstallScope> Scope;  // none: cancelled, or an error
  std::string Error;
};
ScopeDecision DecideScope(ScopeSetting setting, const SetupSwitches& switches, bool elevated,
                          const std::function<std::optional<InstallScope>()>& ask);

// The root a script's [Reg<n>] Root names (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, in any case); none for any other
// text.
std::optional<uint32_t> RegistryRootNamed(const std::string& name);

// Where a scope's uninstall entries (and its journals' seals) lie: HKLM for
// the machine's installs, HKEY_CURRENT_USER for one user's.
constexpr uint32_t UninstallEntriesRoot(InstallScope scope) {
  return scope == InstallScope::Machine ? kHkeyLocalMachine : kHkeyCurrentUser;
}

// The first [Reg<n>] that a run would write under the machine's keys
// (HKEY_LOCAL_MACHINE, or HKEY_CLASSES_ROOT, whose new keys land there),
// counting an entry whose Root names no root under the previous one's as
// the run does (it starts in HKEY_CURRENT_USER); 0 when none does. A user
// cannot write there: a package installed for one user must not ask to.
int32_t FirstMachineRegistryEntry(const IniFile& script);

// The destination a script's DefaultFolder gives in a scope: for one user,
// a folder in %programfiles% moves to the user's own programs folder
// (the rest of the path kept); any other folder stays as written.
std::string ScopedDefaultFolder(const std::string& defaultFolder, InstallScope scope,
                                const std::string& userProgramFiles);

}  // namespace zpk
