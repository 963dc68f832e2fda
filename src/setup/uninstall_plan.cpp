/*
 * Plans and carries out the uninstall from an undo log. ParseUndoLog checks the "16" header and
 * collects the paths; RunUninstall sorts them into refused paths, Windows-folder files that are
 * kept, and files to remove, removes those through UninstallSystem newest first, then the log and
 * uninstall key when every file went, and finally the folders left empty. UninstallReport turns
 * the result into text; ParseUninstallCommand and CommandLineArguments read the uninstaller's
 * command line.
 */
#include "setup/uninstall_plan.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/strings.h"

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
  // The destination comes first; the bound is never the path itself.
  if (IsInFolder(path, dest) && LowerCaseAscii(path) != LowerCaseAscii(dest)) return dest;
  if (!programs.empty() && IsInFolder(path, programs) && LowerCaseAscii(path) != LowerCaseAscii(programs)) {
    // The group is the first folder below Programs: for Programs\Group\x.lnk the next backslash
    // ends "Group"; for Programs\x.lnk there is none and the group equals the path.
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
  const std::vector<std::string> lines = SplitLines(text);
  // Without "16" as the first line the log is not valid and nothing is removed; paths keep their
  // untrimmed text, and blank lines are dropped.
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
  // Only "X:\" followed by more, or a UNC start "\\", is accepted; a bare "C:\" or a relative path
  // is refused.
  if (path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') {
    rest = 3;
  } else if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    rest = 2;
  } else {
    return false;
  }
  if (path.find_first_of("/:*?\"<>|", rest) != std::string::npos) return false;
  // Every part between backslashes must name something: no empty, "." or
  // ".." part that would lead the removal elsewhere than the line says.
  size_t start = rest;
  // start can reach path.size(), so a trailing backslash yields a last empty part and is refused,
  // as is "C:\a\\b".
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || Trim(part).empty()) return false;
    start = end + 1;
  }
  return true;
}

bool IsInFolder(const std::string& path, const std::string& folder) {
  const std::string base = LowerCaseAscii(WithoutBackslash(folder));
  const std::string lower = LowerCaseAscii(path);
  if (base.empty()) return false;
  // The character after the folder must be a backslash: "C:\AppX" is not in "C:\App", though it
  // begins with it.
  return lower == base ||
         (lower.size() > base.size() && lower.compare(0, base.size(), base) == 0 && lower[base.size()] == '\\');
}

UninstallResult RunUninstall(const std::string& logPath, const std::string& logText, UninstallSystem& system,
                             const UninstallProgress& progress) {
  UninstallResult result;
  const UndoLogContents log = ParseUndoLog(logText);
  if (!log.Valid) return result;
  result.LogRead = true;
  result.AppName = log.AppName;

  const std::string dest = ParentOf(logPath);
  const std::string windows = WithoutBackslash(system.WindowsFolder());
  const std::string programs = WithoutBackslash(system.ProgramsFolder());

  std::vector<std::string> files;
  // Newest lines first, so files go in the reverse of the order they were logged.
  for (auto it = log.Paths.rbegin(); it != log.Paths.rend(); ++it) {
    if (!IsPlainFullPath(*it)) {
      result.Skipped.push_back(*it);
    } else if (IsInFolder(*it, windows)) {
      result.Kept.push_back(*it);
    } else {
      files.push_back(*it);
    }
  }
  // One step per file, one for the log and one for the folders: 3 files give steps 1 to 5.
  const int steps = static_cast<int>(files.size()) + 2;
  int step = 0;

  // Folders that may become empty: each file's folders up to its bound.
  std::vector<std::string> folders;
  std::set<std::string> seen;
  auto addFolders = [&](const std::string& path) {
    const std::string bound = RemovalBound(path, dest, programs);
    if (bound.empty()) return;
    // Walks up from the file's folder and stops once the bound itself is added; seen keeps a
    // folder reached from several files to one entry, whatever its ASCII case.
    for (std::string folder = ParentOf(path); IsInFolder(folder, bound); folder = ParentOf(folder)) {
      if (seen.insert(LowerCaseAscii(folder)).second) folders.push_back(folder);
      if (folder.size() <= bound.size()) break;
    }
  };

  for (const std::string& path : files) {
    if (progress) progress(path, ++step, steps);
    addFolders(path);
    // A missing file is neither removed nor a failure, but its folders stay candidates.
    if (!system.PathExists(path)) continue;
    if (system.RemoveFile(path)) {
      result.Removed.push_back(path);
    } else {
      result.NotRemoved.push_back(path);
    }
  }

  if (progress) progress(logPath, ++step, steps);
  // The log and the uninstall key go only when every file did, so a later uninstall can retry with
  // the same log.
  if (result.NotRemoved.empty()) {
    if (!log.AppName.empty()) result.KeyRemoved = system.RemoveUninstallKey(log.AppName);
    result.LogRemoved = !system.PathExists(logPath) || system.RemoveFile(logPath);
    if (!result.LogRemoved) result.NotRemoved.push_back(logPath);
    addFolders(logPath);
  }

  // Deepest first, so that a folder emptied by its sub-folder's removal goes too.
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
  });
  if (progress) progress(dest, ++step, steps);
  for (const std::string& folder : folders) {
    // A folder that is not empty is left without a note.
    if (system.PathExists(folder) && system.RemoveEmptyFolder(folder)) result.Removed.push_back(folder);
  }
  return result;
}

std::string UninstallReport(const UninstallResult& result) {
  std::string text;
  // The text is empty when nothing failed and nothing was kept.
  if (!result.NotRemoved.empty()) {
    text += "These items could not be removed (they may be in use):\r\n";
    for (const std::string& path : result.NotRemoved) text += path + "\r\n";
    text += "Close the programs that use them and start the uninstall again.\r\n";
  }
  if (!result.Kept.empty()) {
    if (!text.empty()) text += "\r\n";
    text += "These files in the Windows folder were kept (other programs may need them):\r\n";
    for (const std::string& path : result.Kept) text += path + "\r\n";
  }
  return text;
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
    // A quoted "/S" or "/LOG=" counts as part of the path, not as a switch.
    if (lower == "/s" && commandLine[at] != '"') {
      command.Silent = true;
    } else if (lower.rfind("/log=", 0) == 0 && commandLine[at] != '"') {
      command.LogFile = token.substr(5);
      // Quotes are removed from the name: /LOG="C:\A B\x.log" gives C:\A B\x.log.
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
    // A single path token is used as read, a quoted one without its quotes.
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
