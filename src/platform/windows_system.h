// The installation run's system port on Windows: the registry through
// RegCreateKeyEx/RegSetValueEx, INI values through the profile service,
// shortcuts through the shell-link object, regsvr32 through CreateProcess,
// the uninstaller through CopyFile, and the system's folders.
#pragma once

#include <string>

#include "engine/install_ports.h"

namespace zpk {

class WindowsInstallSystem : public InstallSystem {
 public:
  PathValues SystemPathValues() override;
  std::string WindowsFolder() override;
  std::string ProgramsFolder(InstallScope scope) override;
  std::string UserProgramFilesFolder() override;
  bool DirExists(const std::string& path) override;
  bool ForceFolders(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  FileCause ReplaceExisting(const std::string& from, const std::string& to) override;
  void CreateRegistryKey(uint32_t root, const std::string& path) override;
  bool WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                          const std::string& bytes) override;
  void WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                           const std::string& value) override;
  std::string WriteIniValue(const std::string& file, const std::string& section, const std::string& name,
                            const std::string& value) override;
  bool CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                       const std::string& arguments, const std::string& workFolder, const std::string& iconFile,
                       int32_t iconIndex) override;
  int64_t RunProgram(const std::string& commandLine, uint32_t timeoutMs,
                     const std::function<void()>& waiting) override;
  bool WriteUninstaller(const std::string& to) override;
  bool RegistryKeyExists(uint32_t root, const std::string& path) override;
  bool ReadRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t& type,
                         std::string& bytes) override;
  bool DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) override;
  bool DeleteRegistryKey(uint32_t root, const std::string& path) override;
  bool ReadIniValue(const std::string& file, const std::string& section, const std::string& name,
                    std::string& value) override;
  void DeleteIniValue(const std::string& file, const std::string& section, const std::string& name) override;
  // windows_system_files.cpp: through version.dll and the Restart Manager,
  // both loaded from the system folder when first needed (a system without
  // the Restart Manager names no holders).
  std::optional<uint64_t> FileVersion(const std::string& path) override;
  std::vector<std::string> FileHolders(const std::string& path) override;
  std::string ReplaceAtRestart(const std::string& from, const std::string& to) override;
};

}  // namespace zpk
