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
#include "tests/support/install_fixture.h"
#include "engine/install_journal.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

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

// Every change a complete run makes goes through the journal: a run that
// fails at its very last write (the undo log's seal, once the log is in
// place) leaves the destination, the start-menu group, the Windows folder,
// the registry and the INI values exactly as they were. A step that wrote
// past the journal would leave its change behind here.
TEST_F(RollbackTest, AFailingCommitUndoesEveryChangeOfEveryStep) {
  Prepared();
  ResetWithOldState();
  system_.filesForLinks = true;
  system_.failingString = kUndoLogHashValue;
  // An overwrite that another program holds (replaced at the restart), an
  // overwrite that drops an earlier run's waiting file, a shortcut and an
  // uninstaller that replace files of their own names.
  WriteWholeFile(Dest("last.txt"), "also the user's");
  WriteWholeFile(Dest("~zpkrestart_last.txt.tmp"), "an earlier run's replacement");
  system_.unreplaceable[Dest("old.txt")] = kFileInUse;
  ui_.existsAnswers = {ExistsChoice::Overwrite, ExistsChoice::Overwrite};
  ui_.boxAnswers = {kBoxContinue};
  ForceFolders(Path("programs\\Test Group"));
  WriteWholeFile(Path("programs\\Test Group\\App.lnk"), "the user's link");
  WriteWholeFile(Path("windows\\") + kUninstallerName, "an earlier uninstaller");
  const auto dest = Snapshot(Path("dest"));
  const auto programs = Snapshot(Path("programs"));
  const auto windows = Snapshot(Path("windows"));
  const auto keys = KeysButTheJournals();
  const auto values = system_.values;

  EXPECT_THROW(Run(), ERegistryException);
  // The run did get that far: every step made its changes.
  EXPECT_EQ(system_.atRestart.size(), 1u);
  EXPECT_EQ(system_.links.size(), 1u);
  EXPECT_EQ(system_.copies.size(), 1u);
  EXPECT_NE(std::find_if(system_.calls.begin(), system_.calls.end(),
                         [](const std::string& call) { return call.ends_with(" [UndoLogSHA256]"); }),
            system_.calls.end());

  EXPECT_EQ(Snapshot(Path("dest")), dest);
  EXPECT_EQ(Snapshot(Path("programs")), programs);
  EXPECT_EQ(Snapshot(Path("windows")), windows);
  // The value as it was; the new INI file is gone with its values (the destination's snapshot).
  EXPECT_EQ(system_.ini[FakeSystem::IniKey(Dest("old.ini"), "S", "N")], "old");
  // The keys the run made, the uninstall entry's too, are gone again.
  EXPECT_EQ(KeysButTheJournals(), keys);
  EXPECT_EQ(system_.values.size(), values.size());
  for (const auto& [key, value] : values) {
    ASSERT_TRUE(system_.values.count(key)) << key;
    EXPECT_EQ(system_.values[key].bytes, value.bytes) << key;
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
  const auto sealed = system_.values;
  ResetFakes();
  system_.values = sealed;
  ui_.existsAnswers = {ExistsChoice::SkipAll};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt"), Dest("b.txt"), Dest("c.txt")}));
}

// Only the log that the product's entry seals is taken over: a line that
// somebody added to it, or a log of the same name made before the first
// install, would otherwise be removed by the next uninstall.
TEST_F(RollbackTest, ALogItsEntryDoesNotSealIsReplacedNotTakenOver) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n"), {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  ForceFolders(Dest(""));
  const std::string planted = "16\r\nTest App\r\n" + Path("outside\\precious.txt") + "\r\n";
  WriteWholeFile(Dest("uninstall.uni"), planted);
  ASSERT_TRUE(OpenSetupLog(Path("setup.log")));
  ASSERT_EQ(Run(), RunOutcome::Completed);  // a first install: no entry seals anything
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt")}));
  const auto registry = system_.values;
  ResetFakes();
  system_.values = registry;
  ui_.existsAnswers = {ExistsChoice::OverwriteAll};
  // The sealed log with a line added since.
  WriteWholeFile(Dest("uninstall.uni"), ReadWholeFile(Dest("uninstall.uni")) + Path("outside\\precious.txt") + "\r\n");
  ASSERT_EQ(Run(), RunOutcome::Completed);
  CloseSetupLog();
  EXPECT_EQ(Logged(), (Lines{Dest("a.txt")}));
  const std::string log = ReadWholeFile(Path("setup.log"));
  const std::string line = "Undo log " + Dest("uninstall.uni") +
                           ": not the log that this product's uninstall entry seals, replaced and none of its lines "
                           "taken over";
  const size_t once = log.find(line);
  ASSERT_NE(once, std::string::npos) << log;
  EXPECT_NE(log.find(line, once + 1), std::string::npos) << log;  // both runs say so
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
  const auto sealed = system_.values;
  ResetFakes();
  system_.values = sealed;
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

TEST(JournalLines, NamesAndSeals) {
  const struct {
    const char* name;
    bool ours;
  } names[] = {
      {"~zpk0123456789abcdef_run.jnl", true}, {"~zpk1F4_run.jnl", true},  // an earlier version's, found to be refused
      {"~ZPK1f4_run.jnl", false},           {"~zpk1F4_0001.tmp", false},
      {"~zpkXY_run.jnl", false},            {"~zpk1F4_run.jnl.bak", false},
      {"~zpk0123456789abcdef0_run.jnl", false},
  };
  for (const auto& c : names) EXPECT_EQ(IsJournalName(c.name), c.ours) << c.name;
  EXPECT_EQ(JournalFileName("0123456789abcdef"), "~zpk0123456789abcdef_run.jnl");

  const JournalSeal seal{.ProcessId = 500, .StartTime = 133, .Length = 12, .Chain = std::string(64, 'a')};
  JournalSeal back;
  ASSERT_TRUE(ParseSeal(SealText(seal), back));
  EXPECT_EQ(back.ProcessId, 500u);
  EXPECT_EQ(back.StartTime, 133u);
  EXPECT_EQ(back.Length, 12u);
  EXPECT_EQ(back.Chain, seal.Chain);
  // An earlier version's empty value, and edits of every field.
  for (const std::string& text : {std::string(""), std::string("500 133 12"), "500 133 12 " + std::string(64, 'A'),
                                 "500 133 12 " + std::string(63, 'a'), "-1 133 12 " + std::string(64, 'a'),
                                 "500 133 0 " + std::string(64, 'a'), "4294967296 1 12 " + std::string(64, 'a'),
                                 "500 133 99999999999 " + std::string(64, 'a')})
    EXPECT_FALSE(ParseSeal(text, back)) << text;
  EXPECT_TRUE(ParseSeal("500 133 0 -", back));
}

// The seal vouches for every byte its run wrote, and for nothing after them.
TEST(JournalLines, OnlySealedBytesAreFollowed) {
  const std::string first = JournalLine({.What = JournalEntry::NewFile, .Path = "C:\\App\\a.txt"}) + "\r\n";
  const std::string second = JournalLine({.What = JournalEntry::NewFolder, .Path = "C:\\App\\sub"}) + "\r\n";
  JournalSeal seal{.ProcessId = 1, .StartTime = 2, .Length = first.size() + second.size(), .Chain = {}};
  seal.Chain = ChainedDigest(ChainedDigest("", first), second);
  const std::string outside = JournalLine({.What = JournalEntry::NewFile, .Path = "C:\\Windows\\win.ini"}) + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    bool trusted;
  } cases[] = {
      {"as written", first + second, true},
      {"a line appended", first + second + outside, true},  // followed as far as sealed
      {"a path changed", ReplaceAll(first, "a.txt", "b.txt") + second, false},
      {"a line put first", outside + first + second, false},
      {"cut short", first, false},
      {"one byte less", first + second.substr(0, second.size() - 1), false},
      {"another file", std::string(seal.Length, 'x'), false},
  };
  for (const auto& c : cases) {
    std::vector<JournalEntry> entries;
    std::string why;
    EXPECT_EQ(CheckJournal(c.bytes, seal, entries, why), c.trusted) << c.name;
    if (c.trusted) {
      ASSERT_EQ(entries.size(), 2u) << c.name;
      EXPECT_EQ(entries[0].Path, "C:\\App\\a.txt");
      EXPECT_EQ(entries[1].Path, "C:\\App\\sub");
    } else {
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
}

// What a killed run left: its journal (written and sealed as a run writes
// it), a file it made, an old file it had kept aside and a registry value
// it changed. The next run into the folder undoes them before it starts. A
// journal HKLM does not name, or whose sealed bytes somebody changed, is
// refused whole; lines added after the seal are never followed; one that
// says the run completed only loses its aside files.
TEST_F(RollbackTest, TheNextRunFinishesWhatAKilledRunLeftAndRefusesWhatWasChanged) {
  Package(OneComponent("\"%appfolder%\\other.txt\"=\r\n"), {{"%appfolder%\\other.txt", "o"}});
  Choose({"1"}, {"1"});
  ForceFolders(Dest(""));
  ForceFolders(Path("outside"));
  WriteWholeFile(Path("outside\\victim.txt"), "not the setup's");
  // Leaves the journal of a run of a process that is gone: written through
  // InstallJournal, then its seal given a dead process.
  const auto leave = [&](const std::string& tag, bool committed) {
    WriteWholeFile(Dest("made" + tag + ".txt"), "made");
    WriteWholeFile(Dest("~zpk" + tag + "_old0001.tmp"), "old " + tag);
    WriteWholeFile(Dest("kept" + tag + ".txt"), "new " + tag);
    system_.values["2147483649|software\\k|" + tag] = {3, "after"};
    InstallJournal journal;
    EXPECT_TRUE(journal.Open(Dest(""), system_));
    journal.Record({.What = JournalEntry::NewFile, .Path = Dest("made" + tag + ".txt")});
    journal.Record({.What = JournalEntry::SetAside, .Path = Dest("kept" + tag + ".txt"),
                    .Name = Dest("~zpk" + tag + "_old0001.tmp")});
    journal.Record({.What = JournalEntry::OldValue, .Path = "Software\\K", .Name = tag, .Data = "before",
                    .Root = kHkeyCurrentUser, .Type = 3, .Existed = true});
    if (committed) journal.Record({.What = JournalEntry::Committed});
    const std::string value = Format("2147483650|%s|%s", kJournalsKey, LowerCaseAscii(journal.FilePath()).c_str());
    JournalSeal seal;
    EXPECT_TRUE(ParseSeal(system_.values[value].bytes.c_str(), seal));
    seal.ProcessId = 0x7FFFFFF0;  // no such process
    system_.values[value] = {1, SealText(seal) + '\0'};
    return journal.FilePath();  // the journal object goes without Discard: as killed
  };
  system_.keys.insert("2147483649|software\\k");
  const std::string killed = leave("1", false);
  const std::string planted = Dest(JournalFileName("00000000000000aa"));
  WriteWholeFile(planted, JournalLine({.What = JournalEntry::NewFile, .Path = Path("outside\\victim.txt")}) + "\r\n");
  const std::string completed = leave("3", true);
  // Lines added after the seal: a file outside the install, a value under
  // the machine's Run key.
  const std::string appended = leave("4", false);
  {
    File file(appended, File::Mode::Append);
    file.Write(JournalLine({.What = JournalEntry::NewFile, .Path = Path("outside\\victim.txt")}) + "\r\n" +
               JournalLine({.What = JournalEntry::OldValue, .Path = "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            .Name = "x", .Data = std::string("evil\0", 5), .Root = kHkeyLocalMachine, .Type = 1,
                            .Existed = true}) + "\r\n");
  }
  // A sealed line edited: the whole journal is refused.
  const std::string edited = leave("5", false);
  WriteWholeFile(edited, ReplaceAll(ReadWholeFile(edited), "made5.txt", "..\\outside\\victim.txt"));

  ASSERT_TRUE(OpenSetupLog(Path("setup.log")));
  ASSERT_EQ(Run(), RunOutcome::Completed);
  CloseSetupLog();
  const std::string log = ReadWholeFile(Path("setup.log"));

  EXPECT_FALSE(FileExists(Dest("made1.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept1.txt")), "old 1");
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "1").bytes, "before");
  EXPECT_FALSE(FileExists(killed));

  EXPECT_TRUE(FileExists(planted));
  EXPECT_NE(log.find("Journal " + planted + ": not of a run of this computer's setup, left alone"), std::string::npos)
      << log;

  EXPECT_TRUE(FileExists(Dest("made3.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept3.txt")), "new 3");
  EXPECT_FALSE(FileExists(Dest("~zpk3_old0001.tmp")));
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "3").bytes, "after");
  EXPECT_FALSE(FileExists(completed));

  // The appended journal's own changes undone, and nothing after its seal.
  EXPECT_FALSE(FileExists(Dest("made4.txt")));
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "4").bytes, "before");
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "x").bytes, "");
  EXPECT_NE(log.find("Journal " + appended + ": "), std::string::npos) << log;
  EXPECT_NE(log.find("bytes after what its run sealed, not followed"), std::string::npos) << log;

  // The edited one: refused, nothing of it undone, and HKLM lets go of it.
  EXPECT_TRUE(FileExists(Dest("made5.txt")));
  EXPECT_EQ(ReadWholeFile(Dest("kept5.txt")), "new 5");
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, "Software\\K", "5").bytes, "after");
  EXPECT_NE(log.find("Journal " + edited + ": refused, it was changed since its run wrote it"), std::string::npos)
      << log;
  EXPECT_FALSE(system_.values.count(Format("2147483650|%s|%s", kJournalsKey, LowerCaseAscii(edited).c_str())));

  EXPECT_EQ(ReadWholeFile(Path("outside\\victim.txt")), "not the setup's");
  EXPECT_TRUE(FileExists(Dest("other.txt")));  // and then this run installed
}

// A line that announces a destroying change is sealed before the change;
// lines of things made wait for their batch (or the end of a step).
TEST_F(RollbackTest, DestroyingChangesAreSealedBeforeTheyAreMade) {
  ForceFolders(Dest(""));
  InstallJournal journal;
  ASSERT_TRUE(journal.Open(Dest(""), system_));
  const std::string value = Format("2147483650|%s|%s", kJournalsKey, LowerCaseAscii(journal.FilePath()).c_str());
  const auto sealed = [&] {
    JournalSeal seal;
    EXPECT_TRUE(ParseSeal(system_.values[value].bytes.c_str(), seal));
    return static_cast<int64_t>(seal.Length);
  };
  const auto written = [&] { return FileSizeOf(journal.FilePath()); };
  EXPECT_EQ(sealed(), 0);
  journal.Record({.What = JournalEntry::NewFile, .Path = Dest("a.txt")});
  EXPECT_EQ(sealed(), 0);
  EXPECT_GT(written(), 0);
  for (const JournalEntry& destroying :
       {JournalEntry{.What = JournalEntry::SetAside, .Path = Dest("b.txt"), .Name = Dest("~zpk1_old0001.tmp")},
        JournalEntry{.What = JournalEntry::OldValue, .Path = "Software\\A", .Name = "v", .Root = kHkeyCurrentUser},
        JournalEntry{.What = JournalEntry::OldIni, .Path = Dest("a.ini"), .Name = "N", .Section = "S"},
        JournalEntry{.What = JournalEntry::Committed}}) {
    journal.Record({.What = JournalEntry::NewFolder, .Path = Dest("sub")});
    journal.Record(destroying);
    EXPECT_EQ(sealed(), written()) << static_cast<char>(destroying.What);
  }
  for (int i = 0; i < 40; ++i) journal.Record({.What = JournalEntry::NewFile, .Path = Dest(std::to_string(i))});
  EXPECT_GT(sealed(), 0);
  EXPECT_LT(sealed(), written());  // a batch on its way
  journal.Seal();
  EXPECT_EQ(sealed(), written());
  journal.Discard(system_);
  EXPECT_FALSE(system_.values.count(value));
}

// A journal whose run still lives is left alone; one of a process that had
// the same id before (ids come round again) is not taken for it.
TEST_F(RollbackTest, OnlyTheLivingRunItselfKeepsItsJournal) {
  Package(OneComponent("\"%appfolder%\\other.txt\"=\r\n"), {{"%appfolder%\\other.txt", "o"}});
  Choose({"1"}, {"1"});
  ForceFolders(Dest(""));
  for (const bool sameStart : {true, false}) {
    SCOPED_TRACE(sameStart);
    DeleteFileAt(Dest("other.txt"));
    WriteWholeFile(Dest("made.txt"), "made");
    std::string path, value;
    {
      // The journal's file is let go as a process that ends lets go of it.
      InstallJournal journal;
      ASSERT_TRUE(journal.Open(Dest(""), system_));
      journal.Record({.What = JournalEntry::NewFile, .Path = Dest("made.txt")});
      journal.Seal();
      path = journal.FilePath();
    }
    value = Format("2147483650|%s|%s", kJournalsKey, LowerCaseAscii(path).c_str());
    JournalSeal seal;
    ASSERT_TRUE(ParseSeal(system_.values[value].bytes.c_str(), seal));
    // This test's process stands for the run that lives.
    seal.ProcessId = CurrentProcessId();
    seal.StartTime = sameStart ? ProcessStartTime(seal.ProcessId) : ProcessStartTime(seal.ProcessId) + 1;
    system_.values[value] = {1, SealText(seal) + '\0'};
    ASSERT_EQ(Run(), RunOutcome::Completed);
    EXPECT_EQ(FileExists(Dest("made.txt")), sameStart);
    EXPECT_EQ(FileExists(path), sameStart);
    DeleteFileAt(path);
  }
}

}  // namespace
}  // namespace zpk::testing
