/*
 * Wraps an InstallSystem so that each change it passes on leaves a journal entry that a rollback
 * can undo. For folders and registry keys, it finds what is missing before the port call and
 * records it afterwards. Registry and INI values have their old state read and recorded before
 * they are written or deleted. A file about to be replaced or made anew is first moved aside
 * through KeepAside, which takes the aside name from the journal's last entry. The file is renamed
 * back when the port call fails. ForceFolders keeps its failure cause in folderCause_ for
 * FolderCause.
 */
#include "engine/journaled_system.h"

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "engine/setup_log.h"

namespace zpk {

bool JournaledSystem::ForceFolders(const std::string& path) {
  std::vector<std::string> missing;
  // Walks up from the path, collecting missing folders innermost first. For "C:\A\B" with only
  // "C:\" present, that gives "C:\A\B", then "C:\A".
  for (std::string at = RemoveBackslash(path); !at.empty() && !system_.DirExists(at);) {
    missing.push_back(at);
    const std::string up = RemoveBackslash(ExtractFilePath(at));
    // At a root the parent is no shorter, so the walk stops there instead of looping.
    if (up.size() >= at.size()) break;
    at = up;
  }
  const bool made = system_.ForceFolders(path);
  folderCause_ = made ? std::string() : LastFileErrorCause();
  // Only the folders that exist after the call are recorded, so a partly failed ForceFolders still
  // journals the folders it did make.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (system_.DirExists(*it)) journal_.Record({.What = JournalEntry::NewFolder, .Path = *it});
  return made;
}

FileCause JournaledSystem::ReplaceExisting(const std::string& from, const std::string& to) {
  const std::string aside = KeepAside(to);
  const FileCause cause = system_.ReplaceExisting(from, to);
  // An empty aside means no file was there or it could not be moved, so there is nothing to bring
  // back.
  if (cause.Failed() && !aside.empty()) RenameFileTo(aside, to);
  return cause;
}

void JournaledSystem::CreateRegistryKey(uint32_t root, const std::string& path) {
  std::vector<std::string> missing;
  // The existence check walks without the leading backslash, cutting at the last backslash each
  // time. The port itself still gets the path as given.
  for (std::string key = !path.empty() && path[0] == '\\' ? path.substr(1) : path;
       !key.empty() && !system_.RegistryKeyExists(root, key);) {
    missing.push_back(key);
    const size_t up = key.rfind('\\');
    if (up == std::string::npos) break;
    key.resize(up);
  }
  system_.CreateRegistryKey(root, path);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    journal_.Record({.What = JournalEntry::NewKey, .Path = *it, .Root = root});
}

void JournaledSystem::RecordValue(uint32_t root, const std::string& path, const std::string& name) {
  JournalEntry entry{.What = JournalEntry::OldValue, .Path = path, .Name = name, .Root = root};
  // Existed tells whether the value was there; Type and Data hold it when it was.
  entry.Existed = system_.ReadRegistryValue(root, path, name, entry.Type, entry.Data);
  journal_.Record(entry);
}

bool JournaledSystem::WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name,
                                         uint32_t type, const std::string& bytes) {
  RecordValue(root, path, name);
  return system_.WriteRegistryValue(root, path, name, type, bytes);
}

void JournaledSystem::WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                                          const std::string& value) {
  // The port makes a missing key: it is made here first, and recorded.
  if (!system_.RegistryKeyExists(root, !path.empty() && path[0] == '\\' ? path.substr(1) : path))
    CreateRegistryKey(root, path);
  // The key is made first, so the value's old state is read from the key as it then stands.
  RecordValue(root, path, name);
  system_.WriteRegistryString(root, path, name, value);
}

bool JournaledSystem::DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) {
  RecordValue(root, path, name);
  return system_.DeleteRegistryValue(root, path, name);
}

bool JournaledSystem::DeleteRegistryKey(uint32_t, const std::string&) { return false; }

void JournaledSystem::RecordIni(const std::string& file, const std::string& section, const std::string& name) {
  // A missing file has no old value to keep. Only a full path is recorded as a new file:
  // "C:\x.ini", "\\host\..." or "/x", but not "app.ini".
  if (!FileExists(file)) {
    const bool full = (file.size() > 2 && file[1] == ':' && (file[2] == '\\' || file[2] == '/')) ||
                      file.rfind("\\\\", 0) == 0 || file.rfind('/', 0) == 0;
    if (full) journal_.Record({.What = JournalEntry::NewFile, .Path = file});
    return;
  }
  JournalEntry entry{.What = JournalEntry::OldIni, .Path = file, .Name = name, .Section = section};
  // Existed false records that the name was absent from an existing file.
  entry.Existed = system_.ReadIniValue(file, section, name, entry.Data);
  journal_.Record(entry);
}

std::string JournaledSystem::WriteIniValue(const std::string& file, const std::string& section,
                                           const std::string& name, const std::string& value) {
  RecordIni(file, section, name);
  return system_.WriteIniValue(file, section, name, value);
}

void JournaledSystem::DeleteIniValue(const std::string& file, const std::string& section, const std::string& name) {
  RecordIni(file, section, name);
  system_.DeleteIniValue(file, section, name);
}

JournaledSystem::Before JournaledSystem::BeforeMaking(const std::string& path) {
  const bool existed = FileExists(path);
  // Existed stays true even when the file could not be moved aside; then Aside is empty.
  return {existed, existed ? KeepAside(path) : std::string()};
}

bool JournaledSystem::AfterMaking(const std::string& path, const Before& before, bool made) {
  // On failure an aside file is renamed back. On success only a file that did not exist before is
  // recorded, since an existing one is covered by its aside entry.
  if (!made) {
    if (!before.Aside.empty()) RenameFileTo(before.Aside, path);
  } else if (!before.Existed) {
    RecordNewFile(path);
  }
  return made;
}

void JournaledSystem::RecordNewFile(const std::string& path) {
  journal_.Record({.What = JournalEntry::NewFile, .Path = path});
}

bool JournaledSystem::CreateShellLink(const std::string& linkFile, const std::string& description,
                                      const std::string& target, const std::string& arguments,
                                      const std::string& workFolder, const std::string& iconFile, int32_t iconIndex) {
  const Before before = BeforeMaking(linkFile);
  return AfterMaking(linkFile, before,
                     system_.CreateShellLink(linkFile, description, target, arguments, workFolder, iconFile, iconIndex));
}

bool JournaledSystem::WriteUninstaller(const std::string& to) {
  const Before before = BeforeMaking(to);
  return AfterMaking(to, before, system_.WriteUninstaller(to));
}

std::string JournaledSystem::ReplaceAtRestart(const std::string& from, const std::string& to) {
  std::string cause = system_.ReplaceAtRestart(from, to);
  // The waiting file is recorded only when the scheduling succeeded (an empty cause).
  if (cause.empty()) RecordNewFile(from);
  return cause;
}

std::string JournaledSystem::KeepAside(const std::string& path) {
  if (!FileExists(path)) return std::string();
  std::string cause;
  if (!SetFileAside(path, journal_, cause)) {
    LogFormat("File %s: not kept aside, %s", path.c_str(), cause.c_str());
    return std::string();
  }
  // The aside path is read from the entry SetFileAside has just added, the journal's last.
  return journal_.Entries().back().Name;
}

std::string JournaledSystem::PutFile(const std::string& path, const std::string& bytes, const std::string& what) {
  const std::string folder = ExtractFilePath(path);
  std::string side;
  File file;
  // The side file has a unique name in the target's own folder. It is recorded before anything is
  // written, so a failure below leaves it to the rollback.
  if (!CreateUniqueFile(folder, SideFilePrefix(folder), file, side)) return LastFileErrorCause();
  RecordNewFile(side);
  try {
    file.Write(bytes);
    file.Close();
  } catch (...) {
    RethrowNaming(side, path);
  }
  const bool fresh = !FileExists(path);
  // The old file must go aside before the rename. Either failure throws, and the side file stays
  // recorded for removal.
  if ((!fresh && KeepAside(path).empty()) || !RenameFileTo(side, path))
    throw EInOutError(0, Format("Cannot replace %s %s: %s", what.c_str(), path.c_str(), LastFileErrorCause().c_str()));
  // An overwritten path is not recorded as new; its aside entry restores it.
  if (fresh) RecordNewFile(path);
  return std::string();
}

}  // namespace zpk
