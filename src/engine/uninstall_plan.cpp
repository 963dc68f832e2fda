#include "engine/uninstall_plan.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/errors.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "engine/undo_log.h"

namespace zpk {

namespace {

std::string WithoutBackslash(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// The parent folder of a path without trailing "\": empty at a root.
std::string ParentOf(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

// The lowest folder above `path` that the uninstaller may still remove when
// empty: the destination folder itself, or the start-menu group (a folder
// directly in Programs); empty when the path lies in neither.
std::string RemovalBound(const std::string& path, const std::string& dest, const std::string& programs) {
  if (IsInFolder(path, dest) && LowerCaseAscii(path) != LowerCaseAscii(dest)) return dest;
  if (!programs.empty() && IsInFolder(path, programs) && LowerCaseAscii(path) != LowerCaseAscii(programs)) {
    const size_t end = path.find('\\', programs.size() + 1);
    const std::string group = path.substr(0, end);
    // A shortcut right in Programs has no group of ours above it.
    return LowerCaseAscii(group) == LowerCaseAscii(path) ? std::string() : group;
  }
  return std::string();
}

}  // namespace

UndoLogContents ParseUndoLog(const std::string& text) {
  UndoLogContents log;
  // UTF-8 after its mark, else (a log of an older setup) the ANSI code page.
  const std::vector<std::string> lines = SplitLines(DecodeText(text));
  if (lines.empty() || Trim(lines[0]) != "16") return log;
  log.Valid = true;
  if (lines.size() > 1) log.AppName = lines[1];
  for (size_t i = 2; i < lines.size(); ++i) {
    if (!Trim(lines[i]).empty()) log.Paths.push_back(lines[i]);
  }
  return log;
}

bool IsPlainFullPath(const std::string& path) {
  size_t rest;
  if (path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') {
    rest = 3;
  } else if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    rest = 2;
  } else {
    return false;
  }
  if (path.find_first_of("/:*?\"<>|", rest) != std::string::npos) return false;
  // Every part between backslashes must name something, and name it as the
  // platform will: no empty, "." or ".." part that would lead the removal
  // elsewhere than the line says, and no part ending in a dot or a blank
  // (the platform drops them and reaches another name: "C:\windows.\x").
  size_t start = rest;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (Trim(part).empty() || part.back() == '.' || part.back() == ' ') return false;
    start = end + 1;
  }
  return true;
}

namespace {

// Names by which a UNC path reaches this computer.
bool IsThisComputer(const std::string& host, const std::string& computerName) {
  const std::string name = LowerCaseAscii(host);
  return name == "localhost" || name == "." || name == "?" || name == "::1" || name == "[::1]" ||
         name == "0--1.ipv6-literal.net" || name.rfind("127.", 0) == 0 ||
         (!computerName.empty() && name == LowerCaseAscii(computerName));
}

}  // namespace

std::string CanonicalRemovalPath(const std::string& line, const std::string& computerName) {
  std::string path = line;
  if (StartsWithTextAscii(path, "\\\\?\\UNC\\")) {
    path = "\\\\" + path.substr(8);
  } else if (path.rfind("\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  if (path.rfind("\\\\", 0) == 0) {
    // \\host\share\rest
    const size_t hostEnd = path.find('\\', 2);
    const size_t shareEnd = hostEnd == std::string::npos ? std::string::npos : path.find('\\', hostEnd + 1);
    if (shareEnd == std::string::npos) return std::string();
    const std::string host = path.substr(2, hostEnd - 2);
    const std::string share = path.substr(hostEnd + 1, shareEnd - hostEnd - 1);
    const bool hidden = !share.empty() && share.back() == '$';
    const bool local = IsThisComputer(host, computerName);
    if (local && share.size() == 2 && hidden && std::isalpha(static_cast<unsigned char>(share[0]))) {
      path = share.substr(0, 1) + ":" + path.substr(shareEnd);
    } else if (local || hidden) {
      return std::string();
    }
  }
  if (!IsPlainFullPath(path)) return std::string();
  return path;
}

bool IsInFolder(const std::string& path, const std::string& folder) {
  const std::string base = LowerCaseAscii(WithoutBackslash(folder));
  const std::string lower = LowerCaseAscii(path);
  if (base.empty()) return false;
  return lower == base ||
         (lower.size() > base.size() && lower.compare(0, base.size(), base) == 0 && lower[base.size()] == '\\');
}

std::string UndoLogOfEntry(const std::string& uninstallString) {
  return ParseUninstallCommand(CommandLineArguments(uninstallString)).LogPath;
}

TrustedLog CheckUndoLog(const std::string& logPath, const std::string& logBytes,
                        const std::vector<UninstallEntry>& entries,
                        const std::function<bool(const std::string&, const std::string&)>& same) {
  TrustedLog trust;
  std::string hash;
  for (const UninstallEntry& entry : entries) {
    const std::string named = UndoLogOfEntry(entry.UninstallString);
    if (named.empty() || !same(named, logPath)) continue;
    if (hash.empty()) hash = Sha256Hex(logBytes);
    trust.Trust = LogTrust::Changed;
    if (SameTextAscii(Trim(entry.LogHash), hash)) {
      trust.Trust = LogTrust::Trusted;
      trust.KeyName = entry.KeyName;
      break;
    }
  }
  return trust;
}

UninstallResult RunUninstall(const std::string& logPath, const std::string& logText, const std::string& keyName,
                             UninstallSystem& system, const UninstallProgress& progress) {
  UninstallResult result;
  const UndoLogContents log = ParseUndoLog(logText);
  if (!log.Valid) return result;
  result.LogRead = true;
  result.AppName = log.AppName;

  const std::string computer = system.ComputerName();
  const std::string dest = ParentOf(logPath);
  const std::string windows = WithoutBackslash(system.WindowsFolder());
  const std::string programs = WithoutBackslash(system.ProgramsFolder());

  // Folders that may become empty: each file's folders up to its bound, and
  // the folders the run made (lines ending in "\"), wherever they are.
  std::vector<std::string> folders;
  std::set<std::string> seen;
  std::vector<std::string> files;
  for (auto it = log.Paths.rbegin(); it != log.Paths.rend(); ++it) {
    const bool madeFolder = it->size() > 1 && it->back() == '\\';
    std::string path = CanonicalRemovalPath(madeFolder ? it->substr(0, it->size() - 1) : *it, computer);
    if (!path.empty()) path = system.LongPath(path);
    if (path.empty()) {
      result.Skipped.push_back(*it);
    } else if (madeFolder) {
      // Never the Windows folder's own: removed only when empty in any case.
      if (!IsInFolder(path, windows) && seen.insert(LowerCaseAscii(path)).second) folders.push_back(path);
    } else if (IsInFolder(path, windows) && IsInFolder(path, dest)) {
      // An installation whose own folder lies in the Windows folder: its
      // files are its own, not shared ones, and stay against its will.
      result.NotRemoved.push_back(*it);
    } else if (IsInFolder(path, windows)) {
      result.Kept.push_back(*it);
    } else {
      files.push_back(path);
    }
  }
  const int steps = static_cast<int>(files.size()) + 2;
  int step = 0;

  auto addFolders = [&](const std::string& path) {
    const std::string bound = RemovalBound(path, dest, programs);
    if (bound.empty()) return;
    for (std::string folder = ParentOf(path); IsInFolder(folder, bound); folder = ParentOf(folder)) {
      if (seen.insert(LowerCaseAscii(folder)).second) folders.push_back(folder);
      if (folder.size() <= bound.size()) break;
    }
  };
  const auto remove = [&](const std::string& path) {
    const Removal removal = system.Remove(path, false);
    if (removal == Removal::Removed) result.Removed.push_back(path);
    if (removal == Removal::Refused) result.Refused.push_back(path);
    if (removal == Removal::Failed) result.NotRemoved.push_back(path);
    return removal == Removal::Removed || removal == Removal::Missing;
  };

  for (const std::string& path : files) {
    if (progress) progress(path, ++step, steps);
    addFolders(path);
    remove(path);
  }

  if (progress) progress(logPath, ++step, steps);
  if (result.NotRemoved.empty() && result.Refused.empty()) {
    if (!keyName.empty()) result.KeyRemoved = system.RemoveUninstallKey(keyName);
    result.LogRemoved = remove(logPath);
    addFolders(logPath);
  }

  // Deepest first, so that a folder emptied by its sub-folder's removal goes too.
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
  });
  if (progress) progress(dest, ++step, steps);
  for (const std::string& folder : folders) {
    if (system.Remove(folder, true) == Removal::Removed) result.Removed.push_back(folder);
  }
  return result;
}

std::string UninstallReport(const UninstallResult& result) {
  std::string text;
  if (!result.NotRemoved.empty()) {
    text += "These items could not be removed (they may be in use):\r\n";
    for (const std::string& path : result.NotRemoved) text += path + "\r\n";
    text += "Close the programs that use them and start the uninstall again.\r\n";
  }
  if (!result.Refused.empty()) {
    if (!text.empty()) text += "\r\n";
    text += "These items were left alone: a link or junction leads to or above them:\r\n";
    for (const std::string& path : result.Refused) text += path + "\r\n";
  }
  if (!result.Kept.empty()) {
    if (!text.empty()) text += "\r\n";
    text += "These files in the Windows folder were kept (other programs may need them):\r\n";
    for (const std::string& path : result.Kept) text += path + "\r\n";
  }
  return text;
}

CheckedUndoLog ReadCheckedUndoLog(const std::string& givenPath, UninstallSystem& system) {
  CheckedUndoLog checked;
  // The log as the file system names it: the entry must name the same file.
  const auto canonical = [&system, computer = system.ComputerName()](const std::string& path) {
    const std::string plain = CanonicalRemovalPath(path, computer);
    return plain.empty() ? plain : system.LongPath(plain);
  };
  // A bare name is taken from the current folder, as the platform would.
  const bool full = givenPath.rfind("\\\\", 0) == 0 ||
                    (givenPath.size() > 2 && givenPath[1] == ':' && givenPath[2] == '\\');
  checked.Path = canonical(full ? givenPath : AddBackslash(GetCurrentDir()) + givenPath);
  try {
    if (!checked.Path.empty()) checked.Text = ReadWholeFile(checked.Path, kMaxUndoLogBytes);
  } catch (const Exception&) {
    checked.Text.clear();
  }
  checked.Log = ParseUndoLog(checked.Text);
  if (!checked.Log.Valid) return checked;
  checked.Trust = CheckUndoLog(checked.Path, checked.Text, system.UninstallEntries(),
                               [&](const std::string& named, const std::string& given) {
                                 const std::string path = canonical(named);  // `given` is canonical already
                                 return !path.empty() && SameTextAscii(path, given);
                               });
  return checked;
}

EarlierInstallation RemoveEarlierInstallation(const std::string& keyName, const std::string& destFolder,
                                              UninstallSystem& system) {
  EarlierInstallation earlier;
  for (const UninstallEntry& entry : system.UninstallEntries()) {
    if (!SameTextAscii(entry.KeyName, keyName)) continue;
    const std::string log = UndoLogOfEntry(entry.UninstallString);
    if (log.empty() || IsInFolder(log, destFolder)) return earlier;
    earlier.Found = true;
    earlier.LogPath = log;
    const CheckedUndoLog checked = ReadCheckedUndoLog(log, system);
    earlier.Trusted = checked.Log.Valid && checked.Trust.Trust == LogTrust::Trusted &&
                      SameTextAscii(checked.Trust.KeyName, entry.KeyName);
    if (earlier.Trusted) earlier.Result = RunUninstall(checked.Path, checked.Text, checked.Trust.KeyName, system);
    return earlier;
  }
  return earlier;
}

UninstallCommand ParseUninstallCommand(const std::string& commandLine) {
  UninstallCommand command;
  // Tokens with their places; a quoted token keeps its inside.
  size_t first = std::string::npos, last = 0;
  std::string quoted;
  int pathTokens = 0;
  for (size_t at = 0; at < commandLine.size();) {
    if (commandLine[at] == ' ' || commandLine[at] == '\t') {
      ++at;
      continue;
    }
    size_t end;
    std::string token;
    if (commandLine[at] == '"') {
      end = commandLine.find('"', at + 1);
      token = commandLine.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      end = end == std::string::npos ? commandLine.size() : end + 1;
    } else {
      // Up to a blank outside quotes: /LOG="C:\A B\x.log" is one token.
      bool quoted = false;
      for (end = at; end < commandLine.size(); ++end) {
        if (commandLine[end] == '"') quoted = !quoted;
        if (!quoted && (commandLine[end] == ' ' || commandLine[end] == '\t')) break;
      }
      token = commandLine.substr(at, end - at);
    }
    const std::string lower = LowerCaseAscii(token);
    if (lower == "/s" && commandLine[at] != '"') {
      command.Silent = true;
    } else if (lower == "/currentuser" && commandLine[at] != '"') {
      command.CurrentUser = true;
    } else if (lower == "/elevated" && commandLine[at] != '"') {
      command.Elevated = true;
    } else if (lower.rfind("/log=", 0) == 0) {  // quoted whole or in its value
      command.LogFile = token.substr(5);
      command.LogFile.erase(std::remove(command.LogFile.begin(), command.LogFile.end(), '"'), command.LogFile.end());
    } else {
      if (first == std::string::npos) first = at;
      last = end;
      quoted = token;
      ++pathTokens;
    }
    at = end;
  }
  if (pathTokens == 1) {
    command.LogPath = quoted;
  } else if (pathTokens > 1) {
    // An unquoted path with blanks: everything from the first to the last part.
    std::string joined = commandLine.substr(first, last - first);
    joined.erase(std::remove(joined.begin(), joined.end(), '"'), joined.end());
    command.LogPath = Trim(joined);
  }
  return command;
}

std::string CommandLineArguments(const std::string& commandLine) {
  size_t at = commandLine.find_first_not_of(" \t");
  if (at == std::string::npos) return std::string();
  if (commandLine[at] == '"') {
    at = commandLine.find('"', at + 1);
    at = at == std::string::npos ? commandLine.size() : at + 1;
  } else {
    at = commandLine.find_first_of(" \t", at);
    if (at == std::string::npos) at = commandLine.size();
  }
  return commandLine.substr(at);
}

}  // namespace zpk
