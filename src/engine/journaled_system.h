// The system port as the run's steps see it: every change they make goes
// through here and is recorded in the run's journal, before the change
// where it destroys something (a file overwritten, a value or INI value
// replaced) and after it where it only adds (a file, folder or key made).
// The steps never record anything themselves: a step that changes the
// machine through this port cannot leave a change that no rollback undoes.
// Opening, sealing, committing and undoing the journal are the run's frame's.
//
//   InstallJournal journal;
//   JournaledSystem system(windowsSystem, journal);
//   system.WriteRegistryValue(...);   // the value as it was is recorded first
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/install_journal.h"
#include "engine/install_ports.h"
#include "package/archive.h"

namespace zpk {

class JournaledSystem final : public InstallSystem {
 public:
  JournaledSystem(InstallSystem& system, InstallJournal& journal) : system_(system), journal_(journal) {}

  // Reading passes through.
  PathValues SystemPathValues() override { return system_.SystemPathValues(); }
  std::string WindowsFolder() override { return system_.WindowsFolder(); }
  std::string ProgramsFolder(InstallScope scope) override { return system_.ProgramsFolder(scope); }
  std::string UserProgramFilesFolder() override { return system_.UserProgramFilesFolder(); }
  bool DirExists(const std::string& path) override { return system_.DirExists(path); }
  bool RegistryKeyExists(uint32_t root, const std::string& path) override {
    return system_.RegistryKeyExists(root, path);
  }
  bool ReadRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t& type,
                         std::string& bytes) override {
    return system_.ReadRegistryValue(root, path, name, type, bytes);
  }
  bool ReadIniValue(const std::string& file, const std::string& section, const std::string& name,
                    std::string& value) override {
    return system_.ReadIniValue(file, section, name, value);
  }
  std::optional<uint64_t> FileVersion(const std::string& path) override { return system_.FileVersion(path); }
  std::vector<std::string> FileHolders(const std::string& path) override { return system_.FileHolders(path); }
  // A program the run starts (a self-registration) is no change it can undo.
  int64_t RunProgram(const std::string& commandLine, uint32_t timeoutMs,
                     const std::function<void()>& waiting) override {
    return system_.RunProgram(commandLine, timeoutMs, waiting);
  }
  // The run's own temporary files (never one it did not make): not recorded.
  bool RemoveFile(const std::string& path) override { return system_.RemoveFile(path); }

  // The folders it made are recorded, the outermost first. On failure,
  // FolderCause says why.
  bool ForceFolders(const std::string& path) override;
  const std::string& FolderCause() const { return folderCause_; }
  // The old file goes aside by a rename first, and comes back when the new
  // one cannot take its place (a program holds it: the port's replacement
  // is tried as before and names the cause).
  FileCause ReplaceExisting(const std::string& from, const std::string& to) override;
  // The keys it made are recorded, the outermost first.
  void CreateRegistryKey(uint32_t root, const std::string& path) override;
  // The value as it was (or that there was none) is recorded first.
  bool WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                          const std::string& bytes) override;
  void WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                           const std::string& value) override;
  bool DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) override;
  // The run removes no key: refused (false), the key stays.
  bool DeleteRegistryKey(uint32_t root, const std::string& path) override;
  // A new file is recorded (only a full path: a bare name is the
  // platform's to place), else the value as it was, first.
  std::string WriteIniValue(const std::string& file, const std::string& section, const std::string& name,
                            const std::string& value) override;
  void DeleteIniValue(const std::string& file, const std::string& section, const std::string& name) override;
  // An existing file is kept aside first and comes back on failure; a new
  // one is recorded.
  bool CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                       const std::string& arguments, const std::string& workFolder, const std::string& iconFile,
                       int32_t iconIndex) override;
  bool WriteUninstaller(const std::string& to) override;
  // The waiting file `from` is the run's once scheduled: a run rolled back
  // removes it, and the scheduled rename then finds nothing to move.
  std::string ReplaceAtRestart(const std::string& from, const std::string& to) override;

  // Beyond the port: the files that the run makes by other means.
  //
  // Runs an extraction (ExtractPackedFile or the read-ahead's) that
  // creates `dest`, and records the file when it made it.
  template <typename Extract>
  Extraction CreateByExtraction(const std::string& dest, const Extract& extract) {
    Extraction got = extract();
    if (got.Result == kExtracted) RecordNewFile(dest);
    return got;
  }
  // Keeps an existing file aside (a rollback puts it back, a commit removes
  // it): its aside path, or empty when it is not there or cannot be moved.
  std::string KeepAside(const std::string& path);
  // Puts `bytes` in place as the file `path`: written beside it first, then
  // renamed over it (the old one kept aside). Empty when done; otherwise
  // the cause, and nothing is changed. EInOutError "Cannot replace <what>
  // <path>: <cause>" when the old file cannot be moved or the new one
  // cannot take its place.
  std::string PutFile(const std::string& path, const std::string& bytes, const std::string& what);

 private:
  // Around making a file at `path`: an existing one is kept aside before,
  // and put back when the making failed; a new one is recorded after.
  struct Before {
    bool Existed;
    std::string Aside;
  };
  Before BeforeMaking(const std::string& path);
  bool AfterMaking(const std::string& path, const Before& before, bool made);
  void RecordNewFile(const std::string& path);
  void RecordValue(uint32_t root, const std::string& path, const std::string& name);
  void RecordIni(const std::string& file, const std::string& section, const std::string& name);

  InstallSystem& system_;
  InstallJournal& journal_;
  std::string folderCause_;
};

}  // namespace zpk
