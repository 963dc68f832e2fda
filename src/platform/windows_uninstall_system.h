// The uninstaller's system port on Windows: files, empty folders, the user's
// Programs folder and the uninstall entries.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/system.h"
#include "engine/uninstall_plan.h"

namespace zpk {

// For the machine's installs (HKLM's entries, the all-users Programs) or for
// the current user's (HKEY_CURRENT_USER's entries, the user's Programs).
class WindowsUninstallSystem : public UninstallSystem {
 public:
  explicit WindowsUninstallSystem(InstallScope scope = InstallScope::Machine) : scope_(scope) {}
  std::string WindowsFolder() override;
  // The scope's Programs folder, as the setup reads it.
  std::string ProgramsFolder() override;
  std::string ComputerName() override;
  std::string LongPath(const std::string& path) override;
  // Opens the object without following a link and asks the file system for
  // its final path: only when that is the path itself is it removed, through
  // the same handle (so nothing can be swapped in between). A read-only file
  // loses that attribute first: the setup may have copied one from a CD.
  Removal Remove(const std::string& path, bool folder) override;
  std::vector<UninstallEntry> UninstallEntries() override;
  bool RemoveUninstallKey(const std::string& keyName) override;

 private:
  HKEY Root() const;
  InstallScope scope_;
};

}  // namespace zpk
