#include "engine/uninstall_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/sha256.h"
#include "common/strings.h"

namespace zpk {
namespace {

// A machine in memory: files and folders by their paths (case-free), the
// uninstall keys, and files that refuse to go (held open).
class MemorySystem : public UninstallSystem {
 public:
  void AddFile(const std::string& path) {
    entries_[LowerCaseAscii(path)] = false;
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
      entries_[LowerCaseAscii(path.substr(0, at))] = true;
  }
  void AddFolder(const std::string& path) {
    AddFile(path + "\\x");
    entries_.erase(LowerCaseAscii(path + "\\x"));
  }
  bool Has(const std::string& path) const { return entries_.count(LowerCaseAscii(path)) > 0; }

  std::string WindowsFolder() override { return "C:\\Windows"; }
  std::string ProgramsFolder() override { return programs; }
  std::string ComputerName() override { return "BOX"; }
  std::string LongPath(const std::string& path) override {
    for (const auto& [shortName, longName] : shortNames)
      if (StartsWithTextAscii(path, shortName)) return longName + path.substr(shortName.size());
    return path;
  }
  Removal Remove(const std::string& path, bool folder) override {
    const std::string lower = LowerCaseAscii(path);
    for (const std::string& link : links)
      if (IsInFolder(path, link)) return Removal::Refused;
    const auto it = entries_.find(lower);
    if (it == entries_.end()) return Removal::Missing;
    if (it->second != folder || held.count(lower)) return Removal::Failed;
    for (const auto& [name, isFolder] : entries_)
      if (name.size() > lower.size() && name.compare(0, lower.size() + 1, lower + "\\") == 0) return Removal::Failed;
    entries_.erase(it);
    return Removal::Removed;
  }
  std::vector<UninstallEntry> UninstallEntries() override { return entries; }
  bool RemoveUninstallKey(const std::string& keyName) override {
    removedKeys.push_back(keyName);
    return true;
  }

  std::string programs = "C:\\Users\\u\\Start Menu\\Programs";
  std::set<std::string> held;
  std::vector<std::string> links;                            // links and junctions: nothing at or below them is touched
  std::vector<std::pair<std::string, std::string>> shortNames;  // 8.3 prefix -> long prefix
  std::vector<UninstallEntry> entries;
  std::vector<std::string> removedKeys;

 private:
  std::map<std::string, bool> entries_;  // path -> is a folder
};

const std::string kLog = "C:\\Program Files\\App\\uninstall.uni";
const std::string kKey = "My App";

std::string LogText(const std::vector<std::string>& lines) {
  std::string text = "16\r\nMy App\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(UndoLogParse, ReadsAppNameAndPathsAndRefusesOtherFiles) {
  const UndoLogContents log = ParseUndoLog("16\r\nMy App\r\nC:\\a.txt\r\n\r\nC:\\b.txt");
  EXPECT_TRUE(log.Valid);
  EXPECT_EQ(log.AppName, "My App");
  EXPECT_EQ(log.Paths, (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
  EXPECT_FALSE(ParseUndoLog("").Valid);
  EXPECT_FALSE(ParseUndoLog("[General]\r\nAppName=x\r\n").Valid);
  EXPECT_TRUE(ParseUndoLog("16\nX\n").Valid);  // a log edited to LF lines still reads
  // UTF-8 after its mark; a log without it (an older setup's) in the ANSI code page.
  for (const std::string& text : {std::string("\xEF\xBB\xBF" "16\r\n\xC3\x9C\r\nC:\\\xC3\x9C.txt\r\n"),
                                  std::string("16\r\n\xDC\r\nC:\\\xDC.txt\r\n")}) {
    const UndoLogContents decoded = ParseUndoLog(text);
    EXPECT_TRUE(decoded.Valid);
    EXPECT_EQ(decoded.AppName, "\xC3\x9C");
    EXPECT_EQ(decoded.Paths, std::vector<std::string>{"C:\\\xC3\x9C.txt"});
  }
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
  EXPECT_EQ(CommandLineArguments("\"C:\\Win dows\\unplenvast.exe\" /S C:\\A B\\u.uni"), " /S C:\\A B\\u.uni");
  EXPECT_EQ(CommandLineArguments("unplenvast.exe"), "");
  // One user's install: its uninstaller in the user's profile (quoted), the
  // scope's switch and the elevated restart's mark are no part of the path.
  const std::string user = "\"C:\\Users\\A B\\AppData\\Local\\Programs\\zpksetup\\unplenvast.exe\" /S /CURRENTUSER "
                           "\"C:\\Users\\A B\\AppData\\Local\\Programs\\App\\uninstall.uni\"";
  const UninstallCommand command = ParseUninstallCommand(CommandLineArguments(user + " /ELEVATED"));
  EXPECT_EQ(command.LogPath, "C:\\Users\\A B\\AppData\\Local\\Programs\\App\\uninstall.uni");
  EXPECT_TRUE(command.Silent && command.CurrentUser && command.Elevated);
  EXPECT_EQ(UndoLogOfEntry(user), command.LogPath);
  EXPECT_FALSE(ParseUninstallCommand("/S C:\\A\\u.uni").CurrentUser);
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
  const UninstallResult result =
      RunUninstall(kLog,
                   LogText({dest + "\\a.exe", dest + "\\data\\deep\\b.dat", dest + "\\data\\c.dat", group + "\\App.lnk",
                            group + "\\Sub\\Help.lnk"}),
                   kKey, system_, [&](const std::string& path, int step, int steps) {
                     shown.push_back(path);
                     EXPECT_LE(step, steps);
                   });

  EXPECT_TRUE(result.Complete());
  EXPECT_TRUE(result.KeyRemoved);
  EXPECT_TRUE(result.LogRemoved);
  EXPECT_EQ(system_.removedKeys, std::vector<std::string>{"My App"});
  // Reverse order of the log.
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0], group + "\\Sub\\Help.lnk");
  EXPECT_EQ(shown[4], dest + "\\a.exe");
  for (const std::string& gone : {dest + "\\a.exe", dest + "\\data\\deep", dest + "\\data", group, kLog})
    EXPECT_FALSE(system_.Has(gone)) << gone;
  // What the log does not name stays, and so do the folders that hold it and
  // everything above the two bounds.
  for (const std::string& kept :
       {dest + "\\copy1.txt", dest + "\\empty-before", dest, system_.programs, std::string("C:\\Program Files")})
    EXPECT_TRUE(system_.Has(kept)) << kept;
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
               kKey, system_);
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App"));
  EXPECT_FALSE(system_.Has(system_.programs + "\\Grp"));
  EXPECT_FALSE(system_.Has("D:\\Shared\\lib.dll"));
  EXPECT_TRUE(system_.Has("C:\\Program Files"));
  EXPECT_TRUE(system_.Has(system_.programs));
  EXPECT_TRUE(system_.Has("D:\\Shared"));
}

// The folders the run made (lines ending in "\\") go when empty, deepest
// first, wherever they are; one that holds something else stays, and so do
// the Windows folder's own and a line that is no plain path.
TEST_F(UninstallPlanTest, FoldersTheRunMadeGoWhenEmpty) {
  const std::string vendor = "C:\\Program Files\\Vendor";
  const std::string log = vendor + "\\a\\b\\App\\uninstall.uni";
  system_.AddFile(vendor + "\\a\\b\\App\\app.exe");
  system_.AddFile(log);
  system_.AddFile("D:\\Kept\\Inner\\user.txt");  // made by the run, filled by the user since
  system_.AddFolder("C:\\Windows\\Made");
  const UninstallResult result = RunUninstall(
      log,
      LogText({vendor + "\\", vendor + "\\a\\", vendor + "\\a\\b\\", vendor + "\\a\\b\\App\\app.exe",
               "D:\\Kept\\", "D:\\Kept\\Inner\\", "C:\\Windows\\Made\\", "C:\\x\\..\\Program Files\\"}),
      kKey, system_);
  EXPECT_TRUE(result.Complete());
  for (const std::string& gone : {vendor + "\\a\\b\\App", vendor + "\\a\\b", vendor + "\\a", vendor})
    EXPECT_FALSE(system_.Has(gone)) << gone;
  for (const std::string& kept : {std::string("D:\\Kept\\Inner\\user.txt"), std::string("C:\\Windows\\Made"),
                                  std::string("C:\\Program Files")})
    EXPECT_TRUE(system_.Has(kept)) << kept;
  EXPECT_EQ(result.Skipped, std::vector<std::string>{"C:\\x\\..\\Program Files\\"});
  EXPECT_TRUE(result.NotRemoved.empty());
  EXPECT_TRUE(result.Kept.empty());
}

TEST_F(UninstallPlanTest, HeldFileIsReportedTheRestRemovedLogAndKeyStay) {
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  system_.AddFile("C:\\Program Files\\App\\b.exe");
  system_.AddFile(kLog);
  system_.held.insert(LowerCaseAscii("C:\\Program Files\\App\\a.exe"));
  const std::string text = LogText({"C:\\Program Files\\App\\a.exe", "C:\\Program Files\\App\\b.exe"});
  const UninstallResult result = RunUninstall(kLog, text, kKey, system_);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.NotRemoved, std::vector<std::string>{"C:\\Program Files\\App\\a.exe"});
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App\\b.exe"));
  EXPECT_TRUE(system_.Has(kLog));
  EXPECT_TRUE(system_.removedKeys.empty());
  EXPECT_NE(UninstallReport(result).find("C:\\Program Files\\App\\a.exe"), std::string::npos);

  // Once the file is free, the same log finishes the job.
  system_.held.clear();
  EXPECT_TRUE(RunUninstall(kLog, text, kKey, system_).Complete());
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
                   kKey, system_);
  EXPECT_TRUE(result.Complete());  // a kept file and a missing one are no failure
  EXPECT_TRUE(system_.Has("C:\\WINDOWS\\System32\\shared.dll"));
  EXPECT_TRUE(system_.Has("C:\\Windows\\app.ini"));
  EXPECT_TRUE(system_.Has("C:\\Program Files\\App\\..\\victim.txt"));
  EXPECT_FALSE(system_.Has("C:\\Program Files\\App\\a.exe"));
  EXPECT_EQ(result.Kept, (std::vector<std::string>{"C:\\Windows\\app.ini", "C:\\WINDOWS\\System32\\shared.dll"}));
  EXPECT_EQ(result.Skipped, (std::vector<std::string>{"C:\\Program Files\\App\\..\\victim.txt", "a.exe"}));
  const std::string report = UninstallReport(result);
  EXPECT_NE(report.find("C:\\WINDOWS\\System32\\shared.dll"), std::string::npos);
  EXPECT_EQ(report.find("could not be removed"), std::string::npos);
}

// An installation that was made into the Windows folder itself: its files
// are its own, and an uninstall that leaves them is no success.
TEST_F(UninstallPlanTest, AnInstallInsideTheWindowsFolderIsNotReportedRemoved) {
  const std::string log = "C:\\Windows\\App\\uninstall.uni";
  system_.AddFile("C:\\Windows\\App\\a.exe");
  system_.AddFile(log);
  const UninstallResult result = RunUninstall(log, LogText({"C:\\Windows\\App\\a.exe"}), kKey, system_);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.NotRemoved, (std::vector<std::string>{"C:\\Windows\\App\\a.exe"}));
  EXPECT_TRUE(system_.Has(log));  // the log and the entry stay
  EXPECT_TRUE(system_.removedKeys.empty());
  EXPECT_NE(UninstallReport(result).find("could not be removed"), std::string::npos);
}

TEST_F(UninstallPlanTest, NotAnUndoLogTouchesNothing) {
  system_.AddFile("C:\\Program Files\\App\\a.exe");
  const UninstallResult result = RunUninstall(kLog, "15\r\nX\r\nC:\\Program Files\\App\\a.exe\r\n", kKey, system_);
  EXPECT_FALSE(result.LogRead);
  EXPECT_FALSE(result.Complete());
  EXPECT_TRUE(system_.Has("C:\\Program Files\\App\\a.exe"));
  EXPECT_TRUE(system_.removedKeys.empty());
}

// The key removed is the entry that vouched for the log, whatever AppName
// the log holds; without one, no key at all.
TEST_F(UninstallPlanTest, TheKeyRemovedIsTheEntrysNeverTheLogsAppName) {
  system_.AddFile(kLog);
  EXPECT_TRUE(RunUninstall(kLog, "16\r\nOther Product\r\n", "Sealed App", system_).Complete());
  EXPECT_EQ(system_.removedKeys, std::vector<std::string>{"Sealed App"});
  system_.AddFile(kLog);
  system_.removedKeys.clear();
  EXPECT_TRUE(RunUninstall(kLog, "16\r\nMy App\r\n", "", system_).Complete());
  EXPECT_TRUE(system_.removedKeys.empty());
}

// The spellings that reached the Windows folder or another place past a
// text comparison: each is kept, refused or skipped, never removed.
TEST(CanonicalRemovalPath, SpellingsOfOtherPlaces) {
  const struct {
    const char* line;
    const char* canonical;  // "" refused
  } cases[] = {
      {"C:\\Program Files\\App\\a.exe", "C:\\Program Files\\App\\a.exe"},
      {"\\\\server\\share\\App\\a.exe", "\\\\server\\share\\App\\a.exe"},
      {"C:\\windows.\\x.dll", ""},
      {"C:\\windows \\x.dll", ""},
      {"C:\\App\\x.dll.", ""},
      {"C:\\App\\x.dll  ", ""},
      {"\\\\localhost\\C$\\Windows\\x.dll", "C:\\Windows\\x.dll"},
      {"\\\\127.0.0.1\\c$\\windows\\x.dll", "c:\\windows\\x.dll"},
      {"\\\\box\\D$\\Data\\x.dll", "D:\\Data\\x.dll"},
      {"\\\\?\\C:\\Windows\\x.dll", "C:\\Windows\\x.dll"},
      {"\\\\?\\UNC\\localhost\\C$\\Windows\\x.dll", "C:\\Windows\\x.dll"},
      {"\\\\?\\UNC\\server\\share\\a.exe", "\\\\server\\share\\a.exe"},
      {"\\\\.\\C:\\Windows\\x.dll", ""},
      {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x.dll", ""},
      {"\\??\\C:\\Windows\\x.dll", ""},
      {"\\\\server\\C$\\Windows\\x.dll", ""},     // another computer's administrative share
      {"\\\\localhost\\share\\x.dll", ""},          // a share of this computer may lead anywhere
      {"\\\\server\\print$\\x.dll", ""},
      {"C:\\App\\..\\Windows\\x.dll", ""},
      {"C:\\App\\a.exe:stream", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalRemovalPath(c.line, "BOX"), c.canonical) << c.line;
}

TEST_F(UninstallPlanTest, OtherSpellingsOfTheWindowsFolderAreKeptOrSkipped) {
  system_.shortNames = {{"C:\\WINDOW~1", "C:\\Windows"}};
  const std::vector<std::string> lines = {"C:\\windows.\\x.dll", "\\\\localhost\\C$\\Windows\\x.dll",
                                          "\\\\127.0.0.1\\c$\\windows\\x.dll", "\\\\?\\C:\\Windows\\x.dll",
                                          "C:\\WINDOW~1\\x.dll"};
  system_.AddFile("C:\\Windows\\x.dll");
  system_.AddFile(kLog);
  const UninstallResult result = RunUninstall(kLog, LogText(lines), kKey, system_);
  EXPECT_TRUE(system_.Has("C:\\Windows\\x.dll"));
  EXPECT_EQ(result.Kept.size() + result.Skipped.size(), lines.size());
  EXPECT_EQ(result.Skipped, std::vector<std::string>{"C:\\windows.\\x.dll"});
}

// A link planted among the install's folders: what lies behind it is never
// touched, and the log and the key stay for another try.
TEST_F(UninstallPlanTest, PathsThroughALinkAreRefused) {
  const std::string dest = "C:\\Program Files\\App";
  system_.AddFile(dest + "\\a.exe");
  system_.AddFile(dest + "\\lib\\system.dll");  // what the link leads to, as this fake sees it
  system_.AddFile(kLog);
  system_.links = {dest + "\\lib"};
  const UninstallResult result = RunUninstall(kLog, LogText({dest + "\\a.exe", dest + "\\lib\\system.dll"}), kKey, system_);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.Refused, std::vector<std::string>{dest + "\\lib\\system.dll"});
  EXPECT_TRUE(system_.Has(dest + "\\lib\\system.dll"));
  EXPECT_FALSE(system_.Has(dest + "\\a.exe"));
  EXPECT_TRUE(system_.Has(kLog));
  EXPECT_TRUE(system_.removedKeys.empty());
  EXPECT_NE(UninstallReport(result).find("link or junction"), std::string::npos);
}

// The log is trusted only through an entry that names it and holds the
// hash of its bytes.
TEST(CheckUndoLog, TrustedOnlyAsSealed) {
  const std::string text = LogText({"C:\\Program Files\\App\\a.exe"});
  const std::string hash = Sha256Hex(text);
  const auto same = [](const std::string& a, const std::string& b) { return SameTextAscii(a, b); };
  const std::string command = "C:\\Windows\\unplenvast.exe \"" + kLog + "\"";
  const UninstallEntry sealed{"Sealed App", command, hash};
  const UninstallEntry other{"Other", "C:\\Windows\\unplenvast.exe \"D:\\Other\\uninstall.uni\"", hash};

  TrustedLog trust = CheckUndoLog(kLog, text, {other, sealed}, same);
  EXPECT_EQ(trust.Trust, LogTrust::Trusted);
  EXPECT_EQ(trust.KeyName, "Sealed App");
  // The path as the entry names it, in other case, still matches.
  EXPECT_EQ(CheckUndoLog(LowerCaseAscii(kLog), text, {sealed}, same).Trust, LogTrust::Trusted);
  // A line added, the AppName changed, or no seal at all.
  EXPECT_EQ(CheckUndoLog(kLog, text + "C:\\Windows\\win.ini\r\n", {sealed}, same).Trust, LogTrust::Changed);
  EXPECT_EQ(CheckUndoLog(kLog, "16\r\nOther\r\nC:\\Program Files\\App\\a.exe\r\n", {sealed}, same).Trust,
            LogTrust::Changed);
  EXPECT_EQ(CheckUndoLog(kLog, text, {{"Sealed App", command, ""}}, same).Trust, LogTrust::Changed);
  // No entry names this log.
  trust = CheckUndoLog(kLog, text, {other}, same);
  EXPECT_EQ(trust.Trust, LogTrust::NoEntry);
  EXPECT_EQ(trust.KeyName, "");
  EXPECT_EQ(CheckUndoLog(kLog, text, {}, same).Trust, LogTrust::NoEntry);
  // An older entry of the same log without the right seal does not hide the sealed one.
  EXPECT_EQ(CheckUndoLog(kLog, text, {{"Old", command, "00"}, sealed}, same).KeyName, "Sealed App");
  EXPECT_EQ(UndoLogOfEntry(command), kLog);
  EXPECT_EQ(UndoLogOfEntry("C:\\Windows\\unplenvast.exe"), "");
}

}  // namespace
}  // namespace zpk
