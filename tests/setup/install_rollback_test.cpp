// The run's journal and its undoing natively: a run that ends early leaves
// the destination, the registry and the INI files as they were; a reinstall
// keeps its log's lines; a neighbour's log is never taken over; what a
// killed run left is finished by the next run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "install_fixture.h"
#include "setup/install_journal.h"
#include "setup/uninstall_plan.h"

namespace zpk::testing {
namespace {

using Lines = std::vector<std::string>;

// Every file (with its bytes) and folder below `folder`, by relative path.
void Snapshot(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = AddBackslash(folder) + entry.Name;
    if (entry.IsFolder) {
      out[prefix + entry.Name + "\\"] = "(folder)";
      Snapshot(path, prefix + entry.Name + "\\", out);
    } else {
      out[prefix + entry.Name] = ReadWholeFile(path);
    }
  }
}
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  Snapshot(folder, "", out);
  return out;
}

// Bytes that do not compress, so that the package spreads over volumes.
std::string Noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return out;
}

// Two volumes (the second one's data is what a missing disk withholds),
// files over two folders, a registry key with a value, an INI value and a
// shortcut: every kind of change the run makes.
const char* kEntries =
    "\"%appfolder%\\old.txt\"=\r\n\"%appfolder%\\new.txt\"=\r\n\"%appfolder%\\sub\\deep\\n.txt\"=\r\n"
    "\"%appfolder%\\last.txt\"=\r\n";
const char* kMore =
    "[Registry]\r\nRegs=2\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=Software\\Acme\\New\r\n"
    "[Reg2]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\Old\r\nNAME=v\r\nTYPE=1\r\nVALUE=new\r\n"
    "[ini]\r\ninis=2\r\n[ini1]\r\nfile=%appfolder%\\old.ini\r\nsection=S\r\nname=N\r\nvalue=new\r\n"
    "[ini2]\r\nfile=%appfolder%\\new.ini\r\nsection=S\r\nname=N\r\nvalue=new\r\n"
    "[Startmenu]\r\nsms=1\r\n[sm1]\r\nname=App\r\nto=%appfolder%\\new.txt\r\n";

class RollbackTest : public InstallRunTest {
 protected:
  void Prepared(const std::string& more = kMore) {
    Package(OneComponent(kEntries, more), {{"%appfolder%\\old.txt", Noise(3000, 1)},
                                           {"%appfolder%\\new.txt", Noise(3000, 2)},
                                           {"%appfolder%\\sub\\deep\\n.txt", Noise(3000, 3)},
                                           {"%appfolder%\\last.txt", Noise(3000, 4)}},
            4000);
    Choose({"1"}, {"100"});
    ForceFolders(Dest(""));
    WriteWholeFile(Dest("old.txt"), "the user's old file");
    WriteWholeFile(Dest("mine.txt"), "unrelated");
    WriteWholeFile(Dest("old.ini"), "[S]\r\nN=old\r\n");
    WriteWholeFile(Dest("uninstall.uni"), "16\r\nTest App\r\n" + Dest("earlier.txt") + "\r\n");
  }
  // The keys (the one that names the journals of runs in progress stays).
  std::set<std::string> KeysButTheJournals() const {
    std::set<std::string> keys;
    const std::string journals = "2147483650|" + std::string(kJournalsKey);
    for (const std::string& key : system_.keys)
      if (journals.compare(0, key.size(), key) != 0) keys.insert(key);
    return keys;
  }
  void ResetWithOldState() {
    ResetFakes();
    system_.keys.insert("2147483649|software");
    system_.keys.insert("2147483649|software\\old");
    system_.values["2147483649|software\\old|v"] = {2, std::string("old\0", 4)};
    system_.ini[FakeSystem::IniKey(Dest("old.ini"), "S", "N")] = "old";
    ui_.existsAnswers = {ExistsChoice::Overwrite};
  }
};

// Every way a run ends early, each from the same state: the destination is
// byte for byte as before (the overwritten file back, the new files and
// folders gone, the unrelated file and the previous log untouched), the
// registry and INI values as they were, no uninstall entry, no journal.
TEST_F(RollbackTest, EveryEarlyEndLeavesEverythingAsItWas) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    RunOutcome outcome;
  } cases[] = {
      {"the next disk missing, Cancel",
       [this] {
         DeleteFileAt(Path("source\\Setup.z01"));
         ui_.boxAnswers = {kBoxCancel};
       },
       RunOutcome::Aborted},
      {"Cancel in File Exists for the last file",
       [this] {
         WriteWholeFile(Dest("last.txt"), "also the user's");
         ui_.existsAnswers = {ExistsChoice::Overwrite, ExistsChoice::Cancel};
       },
       RunOutcome::Aborted},
      {"No to a registry error",
       [this] {
         system_.keys.erase("2147483649|software\\old");
         system_.values.clear();
         ui_.boxAnswers = {kBoxNo};
       },
       RunOutcome::Aborted},
      {"a confirmed cancel at the shortcuts",
       [this] {
         ui_.OnEvent = [this](const std::string& e) {
           if (e == "det:Creating Startmenu Entries...") ui_.cancelRequested = true;
         };
         ui_.cancelAnswers = {true};
       },
       RunOutcome::Cancelled},
      {"a failing INI write (an exception)", [this] { system_.failIni = true; },
       RunOutcome::Completed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(Path("dest"));
    RemoveTree(Path("programs"));
    Prepared();
    ResetWithOldState();
    c.arrange();
    const auto files = Snapshot(Path("dest"));
    const auto keys = KeysButTheJournals();
    const auto values = system_.values;
    if (std::string(c.name).find("exception") != std::string::npos) {
      EXPECT_THROW(Run(), Exception);
    } else {
      EXPECT_EQ(Run(), c.outcome);
    }
    EXPECT_EQ(Snapshot(Path("dest")), files);
    EXPECT_EQ(KeysButTheJournals(), keys);
    EXPECT_EQ(system_.values.size(), values.size());
    for (const auto& [key, value] : values) {
      ASSERT_TRUE(system_.values.count(key)) << key;
      EXPECT_EQ(system_.values[key].type, value.type) << key;
      EXPECT_EQ(system_.values[key].bytes, value.bytes) << key;
    }
    if (!system_.failIni) {
      EXPECT_EQ(system_.ini[FakeSystem::IniKey(Dest("old.ini"), "S", "N")], "old");
    }
    EXPECT_FALSE(DirExists(Path("programs\\Test Group")));
    EXPECT_FALSE(system_.HasKey(kHkeyLocalMachine, std::string(kUninstallKey) + "Test App"));
    EXPECT_NE(std::find(ui_.events.begin(), ui_.events.end(), "stat:Rolling back changes..."), ui_.events.end());
    EXPECT_EQ(ui_.gauge, 0);
  }
}

// A run into a folder it made leaves no folder; the gauge runs down from
// where the run stood.
TEST_F(RollbackTest, AnAbortedRunIntoANewFolderLeavesNoFolder) {
  Package(OneComponent(kEntries), {{"%appfolder%\\old.txt", Noise(3000, 1)},
                                   {"%appfolder%\\new.txt", Noise(3000, 2)},
                                   {"%appfolder%\\sub\\deep\\n.txt", Noise(3000, 3)},
                                   {"%appfolder%\\last.txt", Noise(3000, 4)}},
          4000);
  Choose({"1"}, {"100"});
  state_.DestFolder = Path("new\\dest");
  DeleteFileAt(Path("source\\Setup.z01"));
  ui_.boxAnswers = {kBoxCancel};
  EXPECT_EQ(Run(), RunOutcome::Aborted);
  EXPECT_FALSE(DirExists(Path("new")));
  const Lines gauges = ui_.Only({"stat:Rolling", "gauge:"});
  const auto rolling = std::find(gauges.begin(), gauges.end(), "stat:Rolling back changes...");
  ASSERT_NE(rolling, gauges.end());
  ASSERT_NE(rolling, gauges.begin());
  EXPECT_NE(*(rolling - 1), "gauge:0");  // the run had gone some way
  EXPECT_EQ(gauges.back(), "gauge:0");
}

// A reinstall's log keeps the lines of the log it replaces, the files the
// new run kept included, in order and once each; the seal is that of the
// new log, and a completed run leaves no journal and no old file aside.
TEST_F(RollbackTest, AReinstallKeepsTheLinesOfTheLogItReplaces) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n"),
          {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  Choose({"1"}, {"2"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt"), Dest("b.txt")}));
  Package(OneComponent("\"%appfolder%\\b.txt\"=\r\n\"%appfolder%\\c.txt\"=\r\n"),
          {{"%appfolder%\\b.txt", "b2"}, {"%appfolder%\\c.txt", "c"}});
  const auto registry = system_.values;
  ResetFakes();
  system_.values = registry;
  ui_.existsAnswers = {ExistsChoice::Overwrite};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt"), Dest("b.txt"), Dest("c.txt")}));
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "b2");
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, std::string(kUninstallKey) + "Test App", kUndoLogHashValue).bytes,
            Sha256Hex(ReadWholeFile(Dest("uninstall.uni"))) + '\0');
  for (const FolderEntry& entry : ListFolder(Path("dest"))) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
  // And once more with every file kept: the log still names them all.
  ResetFakes();
  ui_.existsAnswers = {ExistsChoice::SkipAll};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt"), Dest("b.txt"), Dest("c.txt")}));
}

// A second product in the folder gets a log of its own; the first one's is
// never truncated; a non-ASCII first log line of an old ANSI log survives.
TEST_F(RollbackTest, ANeighbourProductGetsALogOfItsOwn) {
  Package(OneComponent("\"%appfolder%\\b.txt\"=\r\n"), {{"%appfolder%\\b.txt", "b"}});
  Choose({"1"}, {"1"});
  ForceFolders(Dest(""));
  const std::string first = "16\r\nFirst App\r\n" + Dest("a.txt") + "\r\n";
  WriteWholeFile(Dest("uninstall.uni"), first);
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(Dest("uninstall.uni")), first);
  EXPECT_EQ(SplitLines(ReadWholeFile(Dest("uninstall-2.uni"))), (Lines{"16", "Test App", Dest("b.txt")}));
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, std::string(kUninstallKey) + "Test App", "UninstallString").bytes,
            Path("windows\\unplenvast.exe \"") + Dest("uninstall-2.uni") + "\"" + '\0');
  // Its reinstall finds its own log again.
  ResetFakes();
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(SplitLines(ReadWholeFile(Dest("uninstall-2.uni"))), (Lines{"16", "Test App", Dest("b.txt")}));
  EXPECT_FALSE(FileExists(Dest("uninstall-3.uni")));
}

TEST(JournalLines, EveryKindRoundTripsWithAwkwardBytes) {
  const JournalEntry entries[] = {
      {.What = JournalEntry::NewFile, .Path = "C:\\A b\\50%\\x.txt"},
      {.What = JournalEntry::SetAside, .Path = "C:\\a\\\xC3\xA9.dll", .Name = "C:\\a\\~zpk1F_old0001.tmp"},
      {.What = JournalEntry::NewFolder, .Path = "C:\\a\\b"},
      {.What = JournalEntry::NewKey, .Path = "Software\\A", .Root = kHkeyCurrentUser},
      {.What = JournalEntry::OldValue, .Path = "Software\\A", .Name = "tab\there", .Data = std::string("a\0b\r\n%", 6),
       .Root = kHkeyLocalMachine, .Type = 3, .Existed = true},
      {.What = JournalEntry::OldValue, .Path = "Software\\A", .Name = "", .Root = kHkeyCurrentUser},
      {.What = JournalEntry::OldIni, .Path = "C:\\s.ini", .Name = "N", .Section = "S", .Data = "v\tw", .Existed = true},
      {.What = JournalEntry::Committed},
  };
  std::string text;
  for (const JournalEntry& e : entries) text += JournalLine(e) + "\r\n";
  text += "V\tSoftware\\cut off by a kill";  // the last line half written
  const std::vector<JournalEntry> back = ParseJournal(text);
  ASSERT_EQ(back.size(), std::size(entries));
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].What, entries[i].What);
    EXPECT_EQ(back[i].Path, entries[i].Path);
    EXPECT_EQ(back[i].Name, entries[i].Name);
    EXPECT_EQ(back[i].Section, entries[i].Section);
    EXPECT_EQ(back[i].Data, entries[i].Data);
    EXPECT_EQ(back[i].Root, entries[i].Root);
    EXPECT_EQ(back[i].Type, entries[i].Type);
    EXPECT_EQ(back[i].Existed, entries[i].Existed);
  }
}

TEST(JournalLines, OnlyOurJournalNamesHaveAnOwner) {
  const struct {
    const char* name;
    bool ours;
    uint32_t owner;
  } cases[] = {
      {"~zpk1F4_run.jnl", true, 0x1F4},     {"~ZPK1f4_RUN.JNL", false, 0},  // the prefix is ours, in our case
      {"~zpk1F4_0001.tmp", false, 0},       {"~zpkXY_run.jnl", false, 0},
      {"~zpk1F4_run.jnl.bak", false, 0},    {"~zpk7FFFFFF0_run.jnl", true, 0x7FFFFFF0},
  };
  for (const auto& c : cases) {
    uint32_t owner = 0;
    EXPECT_EQ(JournalOwner(c.name, owner), c.ours) << c.name;
    if (c.ours) {
      EXPECT_EQ(owner, c.owner) << c.name;
    }
  }
  EXPECT_EQ(JournalFileName(0x1F4), "~zpk1F4_run.jnl");
}

// What a killed run left: its journal (named in HKLM), a file it made, an
// old file it had kept aside and a registry value it changed. The next run
// into the folder undoes them before it starts; a journal HKLM does not name
// is left alone; one that says the run completed only loses its aside files.
TEST_F(RollbackTest, TheNextRunFinishesWhatAKilledRunLeft) {
  Package(OneComponent("\"%appfolder%\\other.txt\"=\r\n"), {{"%appfolder%\\other.txt", "o"}});
  Choose({"1"}, {"1"});
  ForceFolders(Dest(""));
  const auto leave = [&](uint32_t pid, bool registered, bool committed) {
    const std::string tag = std::to_string(pid);
    WriteWholeFile(Dest("made" + tag + ".txt"), "made");
    WriteWholeFile(Dest("~zpk" + tag + "_old0001.tmp"), "old " + tag);
    WriteWholeFile(Dest("kept" + tag + ".txt"), "new " + tag);
    std::string text = JournalLine({.What = JournalEntry::NewFile, .Path = Dest("made" + tag + ".txt")}) + "\r\n" +
                       JournalLine({.What = JournalEntry::SetAside, .Path = Dest("kept" + tag + ".txt"),
                                    .Name = Dest("~zpk" + tag + "_old0001.tmp")}) + "\r\n" +
                       JournalLine({.What = JournalEntry::OldValue, .Path = "Software\\K", .Name = tag,
                                    .Data = "before", .Root = kHkeyCurrentUser, .Type = 3, .Existed = true}) + "\r\n";
    if (committed) text += JournalLine({.What = JournalEntry::Committed}) + "\r\n";
    const std::string journal = Dest(JournalFileName(pid));
    WriteWholeFile(journal, text);
    if (registered) system_.values[Format("2147483650|%s|%s", kJournalsKey, LowerCaseAscii(journal).c_str())] = {1, ""};
  };
  system_.keys.insert("2147483649|software\\k");
  for (const char* tag : {"2147483632", "2147483633", "2147483634"})
    system_.values[std::string("2147483649|software\\k|") + tag] = {3, "after"};
  leave(0x7FFFFFF0, true, false);   // killed midway
  leave(0x7FFFFFF1, false, false);  // planted: no HKLM value names it
  leave(0x7FFFFFF2, true, true);    // killed after it completed
  ASSERT_EQ(Run(), RunOutcome::Completed);

  EXPECT_FALSE(FileExists(Dest("made2147483632.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept2147483632.txt")), "old 2147483632");
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "2147483632").bytes, "before");
  EXPECT_FALSE(FileExists(Dest(JournalFileName(0x7FFFFFF0))));

  EXPECT_TRUE(FileExists(Dest("made2147483633.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept2147483633.txt")), "new 2147483633");
  EXPECT_TRUE(FileExists(Dest(JournalFileName(0x7FFFFFF1))));

  EXPECT_TRUE(FileExists(Dest("made2147483634.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept2147483634.txt")), "new 2147483634");
  EXPECT_FALSE(FileExists(Dest("~zpk2147483634_old0001.tmp")));
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "2147483634").bytes, "after");
  EXPECT_FALSE(FileExists(Dest(JournalFileName(0x7FFFFFF2))));
  EXPECT_TRUE(FileExists(Dest("other.txt")));  // and then this run installed
}

}  // namespace
}  // namespace zpk::testing
