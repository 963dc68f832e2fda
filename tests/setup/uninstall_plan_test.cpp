/*
 * Tests the uninstall planner against MemorySystem, an in-memory UninstallSystem that keeps files
 * and folders in one case-free map and can hold files open. The parse tests check how undo logs,
 * plain full paths and uninstaller command lines are read. The plan tests build a log with
 * LogText, pass it with kLog and the fake to RunUninstall, then check which paths remain, which
 * keys were removed, the result's lists and the report. MemorySystem keeps its state across calls,
 * so a test can run the same log twice and see what the first run left.
 */
#include "setup/uninstall_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/strings.h"

namespace zpk {
namespace {

// A machine in memory: files and folders by their paths (case-free), the
// uninstall keys, and files that refuse to go (held open).
class MemorySystem : public UninstallSystem {
 public:
  // Records the file and every folder above it, but not the drive itself: the search starts at
  // index 3, past the backslash of "C:\". AddFile("C:\Program Files\App\a.exe") adds "c:\program
  // files" and "c:\program files\app" as folders and the file as a file.
  void AddFile(const std::string& path) {
    entries_[LowerCaseAscii(path)] = false;
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
      entries_[LowerCaseAscii(path.substr(0, at))] = true;
  }
  // Adds a child so that the folder and its ancestors are recorded, then drops the child, which
  // leaves an empty folder.
  void AddFolder(const std::string& path) {
    AddFile(path + "\\x");
    entries_.erase(LowerCaseAscii(path + "\\x"));
  }
  bool Has(const std::string& path) const { return entries_.count(LowerCaseAscii(path)) > 0; }

  std::string WindowsFolder() override { return "C:\\Windows"; }
  std::string ProgramsFolder() override { return programs; }
  bool PathExists(const std::string& path) override { return Has(path); }
  // A path that is not recorded counts as removed, so a log line naming a file already gone is no
  // failure. Folders and held files refuse.
  bool RemoveFile(const std::string& path) override {
    const auto it = entries_.find(LowerCaseAscii(path));
    if (it == entries_.end()) return true;
    // `held` is looked up by the lower-case path, so tests must insert lower-case paths.
    if (it->second || held.count(LowerCaseAscii(path))) return false;
    entries_.erase(it);
    return true;
  }
  // Refuses unknown paths, files, and any folder with an entry below it. The prefix test includes
  // the trailing backslash, so "c:\app2" is not taken to lie below "c:\app".
  bool RemoveEmptyFolder(const std::string& path) override {
    const std::string lower = LowerCaseAscii(path);
    const auto it = entries_.find(lower);
    if (it == entries_.end() || !it->second) return false;
    for (const auto& [name, folder] : entries_)
      if (name.size() > lower.size() && name.compare(0, lower.size() + 1, lower + "\\") == 0) return false;
    entries_.erase(it);
    return true;
  }
  // Only records the name, so tests can check which key went and whether any did.
  bool RemoveUninstallKey(const std::string& appName) override {
    removedKeys.push_back(appName);
    return true;
  }

  std::string programs = "C:\\Users\\u\\Start Menu\\Programs";
  // Lower-case paths that RemoveFile refuses, as files held open.
  std::set<std::string> held;
  std::vector<std::string> removedKeys;

 private:
  // Case-free because keys are lower-cased on every insert and lookup; true marks a folder.
  std::map<std::string, bool> entries_;  // path -> is a folder
};

// The log itself is added as a file in most tests, so they can check whether the run removed it.
const std::string kLog = "C:\\Program Files\\App\\uninstall.uni";

// Writes the "16" header line and the app name that ParseUndoLog accepts, then one path per CRLF
// line.
std::string LogText(const std::vector<std::string>& lines) {
  std::string text = "16\r\nMy App\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(UndoLogParse, ReadsAppNameAndPathsAndRefusesOtherFiles) {
  // The empty line is dropped, and the last path is read without a closing CRLF.
  const UndoLogContents log = ParseUndoLog("16\r\nMy App\r\nC:\\a.txt\r\n\r\nC:\\b.txt");
  EXPECT_TRUE(log.Valid);
  EXPECT_EQ(log.AppName, "My App");
  EXPECT_EQ(log.Paths, (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
  EXPECT_FALSE(ParseUndoLog("").Valid);
  EXPECT_FALSE(ParseUndoLog("[General]\r\nAppName=x\r\n").Valid);
  EXPECT_TRUE(ParseUndoLog("16\nX\n").Valid);  // a log edited to LF lines still reads
}

TEST(UndoLogParse, PlainFullPaths) {
  const struct {
    const char* path;
    bool plain;
  } cases[] = {
      {"C:\\Program Files\\App\\a.exe", true},
      {"\\\\server\\share\\a.exe", true},
      {"a.exe", false},
      {"App\\a.exe", false},
      {"\\App\\a.exe", false},
      {"C:a.exe", false},
      {"C:\\", false},
      {"C:\\App\\..\\Windows\\win.ini", false},
      {"C:\\App\\.\\a.exe", false},
      {"C:\\App\\\\a.exe", false},
      {"C:\\App\\a.exe\\", false},
      {"C:\\App\\a?.exe", false},
      {"C:/App/a.exe", false},
  };
  // Only drive-rooted or UNC paths pass. Relative and drive-relative paths, a bare root, dot
  // segments, doubled or trailing backslashes, wildcards and forward slashes are refused.
  for (const auto& c : cases) EXPECT_EQ(IsPlainFullPath(c.path), c.plain) << c.path;
}

TEST(UninstallCommandLine, QuotedOrNotWithTheSilentSwitch) {
  const struct {
    const char* line;
    const char* path;
    bool silent;
  } cases[] = {
      {"\"C:\\Program Files\\App\\uninstall.uni\"", "C:\\Program Files\\App\\uninstall.uni", false},
      {"C:\\Program Files\\App\\uninstall.uni", "C:\\Program Files\\App\\uninstall.uni", false},
      {"/S \"C:\\A B\\u.uni\"", "C:\\A B\\u.uni", true},
      {"C:\\A B\\u.uni /s", "C:\\A B\\u.uni", true},
      {"  ", "", false},
      {"/S", "", true},
  };
  // /S matches in either case, before or after the path, and a path with spaces reads whole
  // whether quoted or not.
  for (const auto& c : cases) {
    const UninstallCommand command = ParseUninstallCommand(c.line);
    EXPECT_EQ(command.LogPath, c.path) << c.line;
    EXPECT_EQ(command.Silent, c.silent) << c.line;
  }
  // The uninstaller's own log, its path quoted or not, anywhere.
  for (const char* line : {"/S /LOG=\"C:\\A B\\u.log\" C:\\A B\\u.uni", "C:\\A B\\u.uni /log=\"C:\\A B\\u.log\" /s",
                           "/s \"/LOG=C:\\A B\\u.log\" \"C:\\A B\\u.uni\""}) {
    const UninstallCommand command = ParseUninstallCommand(line);
    EXPECT_EQ(command.LogFile, "C:\\A B\\u.log") << line;
    EXPECT_EQ(command.LogPath, "C:\\A B\\u.uni") << line;
    EXPECT_TRUE(command.Silent) << line;
  }
  // The whole command line as the platform gives it.
  EXPECT_EQ(ParseUninstallCommand(CommandLineArguments("C:\\Windows\\unplenvast.exe \"C:\\A B\\u.uni\"")).LogPath,
            "C:\\A B\\u.uni");
  // The program name is dropped, quoted or not, and the rest keeps its leading space.
  EXPECT_EQ(CommandLineArguments("\"C:\\Win dows\\unplenvast.exe\" /S C:\\A B\\u.uni"), " /S C:\\A B\\u.uni");
  EXPECT_EQ(CommandLineArguments("unplenvast.exe"), "");
}

class UninstallPlanTest : public ::testing::Test {
 protected:
  MemorySystem system_;
};

TEST_F(UninstallPlanTest, RemovesWhatTheLogNamesAndTheFoldersLeftEmpty) {
  const std::string dest = "C:\\Program Files\\App";
  const std::string group = system_.programs + "\\My App";
  for (const std::string& file : {dest + "\\a.exe", dest + "\\data\\deep\\b.dat", dest + "\\data\\c.dat",
                                  dest + "\\copy1.txt", group + "\\App.lnk", group + "\\Sub\\Help.lnk", kLog,
                                  std::string("C:\\Users\\u\\Start Menu\\Programs\\Other\\o.lnk")})
    system_.AddFile(file);
  system_.AddFolder(dest + "\\empty-before");  // the log does not name it, but it lies below: left

  std::vector<std::string> shown;
  // The callback gets each path as it is handled, with a step never above the step count.
  const UninstallResult result =
      RunUninstall(kLog,
                   LogText({dest + "\\a.exe", dest + "\\data\\deep\\b.dat", dest + "\\data\\c.dat", group + "\\App.lnk",
                            group + "\\Sub\\Help.lnk"}),
                   system_, [&](const std::string& path, int step, int steps) {
                     shown.push_back(path);
                     EXPECT_LE(step, steps);
                   });

  EXPECT_TRUE(result.Complete());
  EXPECT_TRUE(result.KeyRemoved);
  EXPECT_TRUE(result.LogRemoved);
  EXPECT_EQ(system_.removedKeys, std::vector<std::string>{"My App"});
  // Reverse order of the log.
  ASSERT_GE(shown.size(), 5u);
  // Paths are handled from the last log line to the first: Help.lnk was the fifth line and a.exe
  // the first.
  EXPECT_EQ(shown[0], group + "\\Sub\\Help.lnk");
  EXPECT_EQ(shown[4], dest + "\\a.exe");
  for (const std::string& gone : {dest + "\\a.exe", dest + "\\data\\deep", dest + "\\data", group, kLog})
    EXPECT_FALSE(system_.Has(gone)) << gone;
  // What the log does not name stays, and so do the folders that hold it and
  // everything above the two bounds.
  for (const std::string& kept :
       {dest + "\\copy1.txt", dest + "\\empty-before", dest, system_.programs, std::string("C:\\Program Files")})
    EXPECT_TRUE(system_.Has(kept)) << kept;
  // A run that removed everything leaves an empty report.
  EXPECT_EQ(UninstallReport(result), "");
}

TEST_F(UninstallPlanTest, EmptiedDestinationAndGroupGoButNeverTheFoldersAbove) {
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  system_.AddFile(kLog);
  system_.AddFile(system_.programs + "\\Grp\\a.lnk");
  system_.AddFile(system_.programs + "\\Top.lnk");
  system_.AddFile("D:\\Shared\\lib.dll");  // outside both bounds: its folder stays
  RunUninstall(kLog,
               LogText({"C:\\Program Files\\App\\a.exe", system_.programs + "\\Grp\\a.lnk",
                        system_.programs + "\\Top.lnk", "D:\\Shared\\lib.dll"}),
               system_);
  // The destination and the group are removed once empty, but their parents stay even though
  // nothing is left in the Programs root.
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App"));
  EXPECT_FALSE(system_.Has(system_.programs + "\\Grp"));
  EXPECT_FALSE(system_.Has("D:\\Shared\\lib.dll"));
  EXPECT_TRUE(system_.Has("C:\\Program Files"));
  EXPECT_TRUE(system_.Has(system_.programs));
  EXPECT_TRUE(system_.Has("D:\\Shared"));
}

TEST_F(UninstallPlanTest, HeldFileIsReportedTheRestRemovedLogAndKeyStay) {
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  system_.AddFile("C:\\Program Files\\App\\b.exe");
  system_.AddFile(kLog);
  system_.held.insert(LowerCaseAscii("C:\\Program Files\\App\\a.exe"));
  const std::string text = LogText({"C:\\Program Files\\App\\a.exe", "C:\\Program Files\\App\\b.exe"});
  const UninstallResult result = RunUninstall(kLog, text, system_);
  // One held file makes the run incomplete, and both the log and the uninstall key stay so the
  // same log can be run again.
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.NotRemoved, std::vector<std::string>{"C:\\Program Files\\App\\a.exe"});
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App\\b.exe"));
  EXPECT_TRUE(system_.Has(kLog));
  EXPECT_TRUE(system_.removedKeys.empty());
  EXPECT_NE(UninstallReport(result).find("C:\\Program Files\\App\\a.exe"), std::string::npos);

  // Once the file is free, the same log finishes the job.
  system_.held.clear();
  // b.exe is already gone by this second run and counts as removed, so only a.exe has to go.
  EXPECT_TRUE(RunUninstall(kLog, text, system_).Complete());
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App"));
}

TEST_F(UninstallPlanTest, WindowsFolderFilesAreKeptAndOddLinesSkipped) {
  system_.AddFile("C:\\WINDOWS\\System32\\shared.dll");
  system_.AddFile("C:\\Windows\\app.ini");
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  system_.AddFile("C:\\Program Files\\App\\..\\victim.txt");
  system_.AddFile(kLog);
  const UninstallResult result =
      RunUninstall(kLog,
                   LogText({"C:\\WINDOWS\\System32\\shared.dll", "C:\\Windows\\app.ini", "a.exe",
                            "C:\\Program Files\\App\\..\\victim.txt", "C:\\Program Files\\App\\gone.txt",
                            "C:\\Program Files\\App\\a.exe"}),
                   system_);
  EXPECT_TRUE(result.Complete());  // a kept file and a missing one are no failure
  // Files under the Windows folder are kept, matched without regard to case even though the fake
  // answers "C:\Windows".
  EXPECT_TRUE(system_.Has("C:\\WINDOWS\\System32\\shared.dll"));
  EXPECT_TRUE(system_.Has("C:\\Windows\\app.ini"));
  EXPECT_TRUE(system_.Has("C:\\Program Files\\App\\..\\victim.txt"));
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App\\a.exe"));
  // Kept and Skipped both follow the reverse log order. The missing gone.txt appears in neither
  // list.
  EXPECT_EQ(result.Kept, (std::vector<std::string>{"C:\\Windows\\app.ini", "C:\\WINDOWS\\System32\\shared.dll"}));
  EXPECT_EQ(result.Skipped, (std::vector<std::string>{"C:\\Program Files\\App\\..\\victim.txt", "a.exe"}));
  const std::string report = UninstallReport(result);
  EXPECT_NE(report.find("C:\\WINDOWS\\System32\\shared.dll"), std::string::npos);
  // The report names kept files but does not count them as failures.
  EXPECT_EQ(report.find("could not be removed"), std::string::npos);
}

TEST_F(UninstallPlanTest, NotAnUndoLogTouchesNothing) {
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  // A "15" header is not an undo log, so nothing is removed.
  const UninstallResult result = RunUninstall(kLog, "15\r\nX\r\nC:\\Program Files\\App\\a.exe\r\n", system_);
  EXPECT_FALSE(result.LogRead);
  EXPECT_FALSE(result.Complete());
  EXPECT_TRUE(system_.Has("C:\\Program Files\\App\\a.exe"));
  EXPECT_TRUE(system_.removedKeys.empty());
}

TEST_F(UninstallPlanTest, EmptyAppNameRemovesNoKey) {
  system_.AddFile(kLog);
  // An empty app name still gives a complete run, but RemoveUninstallKey is never called.
  const UninstallResult result = RunUninstall(kLog, "16\r\n\r\n", system_);
  EXPECT_TRUE(result.Complete());
  EXPECT_TRUE(system_.removedKeys.empty());
}

}  // namespace
}  // namespace zpk
