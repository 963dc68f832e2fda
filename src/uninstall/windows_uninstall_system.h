// The uninstaller's system port on Windows: files, empty folders, the user's
// Programs folder and the uninstall key.
#pragma once

#include <string>

#include "setup/uninstall_plan.h"

namespace zpk {

class WindowsUninstallSystem : public UninstallSystem {
 public:
  std::string WindowsFolder() override;
  // The Programs value of the user's shell folders, as the setup reads it.
  std::string ProgramsFolder() override;
  bool PathExists(const std::string& path) override;
  // A read-only file loses that attribute first: the setup may have copied
  // one from a CD.
  bool RemoveFile(const std::string& path) override;
  bool RemoveEmptyFolder(const std::string& path) override;
  bool RemoveUninstallKey(const std::string& appName) override;
};

}  // namespace zpk
