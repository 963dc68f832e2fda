// The run's frame natively: the steps in order with their status
// texts and gauge figures, the file entries' values and keys, the undo log.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "tests/support/install_fixture.h"
#include "script/startup_reader.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

// Everything once: a SELF file, a registry entry, an INI value, a shortcut, the billboard.
const char* kWholeRun =
    "[Background]\r\nShowBill=1\r\nBill=bill.gif\r\n"
    "[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=Software\\T\r\n"
    "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\s.ini\r\nsection=S\r\nname=N\r\nvalue=V\r\n"
    "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=A\r\n";

TEST_F(InstallRunTest, StepsStatusTextsAndGaugeFiguresInOrder) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=SELF\r\n", kWholeRun), {{"%appfolder%\\a.txt", std::string(1000, 'a')}});
  WriteWholeFile(Path("temp\\bill.gif"), "GIF89a");
  Choose({"1"}, {"3000"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  // Maximum 3000 + 300; a thirtieth 110, a fiftieth 66, a hundredth 33.
  const Events expected = {"max:0",
                           "max:3300",
                           "stat:Initializing copying...",
                           "det:",
                           "gauge:0",
                           "bill:" + PictureFile(state_.TempFolder, "bill.gif"),
                           "place",
                           "det:Copying " + Dest("a.txt") + " ...",
                           "gauge:1000",
                           "stat:Updating System...",
                           "gauge:1110",
                           "det:Updating Registry...",
                           "check",
                           "check",
                           "check",
                           "gauge:1220",
                           "det:Creating INI-Files and applying new values...",
                           "check",
                           "check",
                           "gauge:1330",
                           "det:Creating Startmenu Entries...",
                           "gauge:1396",
                           "check",
                           "stat:Self-Registering OCX/DLL...",
                           "check",
                           "det:" + Dest("a.txt"),
                           "gauge:3267",
                           "det:",
                           "stat:Finalizing...",
                           "check",
                           "unbill",
                           "end:closed"};
  EXPECT_EQ(ui_.Only({"stat:", "det:", "max:", "gauge:", "check", "place", "bill:", "unbill", "end:"}), expected);
  EXPECT_FALSE(runPending_);
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), std::string(1000, 'a'));
  EXPECT_EQ(UndoLines(), (Events{"16", "Test App", Dest("a.txt"), Dest("s.ini"), Path("programs\\Test Group\\A.lnk")}));
  EXPECT_EQ(ReadWholeFile(Dest("uninstall.uni")).substr(0, 4), "16\r\n");
  // The expanded script is the script followed by one line end.
  EXPECT_EQ(ReadWholeFile(Path("temp\\Setup.zp2")).substr(0, 10), "[General]\r");
}

TEST_F(InstallRunTest, WindowsAreKeptAliveAroundEachFileAndRepaintedAtEachStep) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n"),
          {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  Choose({"1"}, {"300"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const Events expected = {"gauge:0",
                           "det:Copying " + Dest("a.txt") + " ...",
                           "pump",
                           "gauge:1",
                           "pump",
                           "det:Copying " + Dest("b.txt") + " ...",
                           "pump",
                           "gauge:2",
                           "pump",
                           "gauge:13",
                           "det:Updating Registry...",
                           "repaint",
                           "gauge:24",
                           "det:Creating INI-Files and applying new values...",
                           "repaint",
                           "gauge:35",
                           "det:Creating Startmenu Entries...",
                           "repaint",
                           "gauge:327"};
  EXPECT_EQ(ui_.Only({"det:Copying", "det:Updating", "det:Creating", "pump", "gauge:", "repaint"}), expected);
}

TEST_F(InstallRunTest, FileEntryValuesAndAttributeKeysInAnyCase) {
  Package(OneComponent("DESC=x\r\nsize=5\r\nGroups=1\r\nRequired=0\r\nDefaultDir=x\r\n"
                       "\"%appfolder%\\plain.txt\"=\r\n"
                       "\"%appfolder%\\not.txt\"=NOT\r\n"
                       "\"%appfolder%\\lowernot.txt\"=not\r\n"
                       "\"%appfolder%\\self.dll\"=SELF\r\n"
                       "\"%appfolder%\\lowerself.dll\"=self\r\n"
                       "\"%appfolder%\\copy1.txt\"=COPY1\r\n"
                       "\"%appfolder%\\lowercopy1.txt\"=copy1\r\n"),
          {{"%appfolder%\\plain.txt", "1"},
           {"%appfolder%\\not.txt", "22"},
           {"%appfolder%\\lowernot.txt", "333"},
           {"%appfolder%\\self.dll", "4444"},
           {"%appfolder%\\lowerself.dll", "55555"},
           {"%appfolder%\\copy1.txt", "666666"},
           {"%appfolder%\\lowercopy1.txt", "7777777"}});
  Choose({"1"}, {"100"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_FALSE(FileExists(Dest("not.txt")));
  for (const char* name : {"plain.txt", "lowernot.txt", "self.dll", "lowerself.dll", "copy1.txt", "lowercopy1.txt"})
    EXPECT_TRUE(FileExists(Dest(name))) << name;
  EXPECT_EQ(Logged(), (Events{Dest("plain.txt"), Dest("lowernot.txt"), Dest("self.dll"), Dest("lowerself.dll"),
                              Dest("lowercopy1.txt")}));
  EXPECT_EQ(registrations_, Events{Dest("self.dll")});
  // Six copies, no label for NOT, no attribute key taken for a file.
  EXPECT_EQ(ui_.Only({"det:Copying"}).size(), 6u);
  // The gauge: 1 + 3 + 4 + 5 + 6 + 7 digits.
  EXPECT_EQ(ui_.Only({"gauge:"})[6], "gauge:26");
}

TEST_F(InstallRunTest, TheEntryNameComesFromTheUnexpandedScript) {
  // The destination holds the user's name; the package lists the key as written.
  Package(OneComponent("  \"%appfolder%\\%username%.txt\" , other , fields=\r\n\"%appfolder%\\a, b.txt\",x.txt=\r\n"),
          {{"%appfolder%\\%username%.txt", "u"}, {"%appfolder%\\a, b.txt", "q"}});
  Choose({"1"}, {"2"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(Dest("Ann.txt")), "u");
  EXPECT_EQ(ReadWholeFile(Dest("a, b.txt")), "q");
}

// Decision: a key without an opening or a closing quote yields no
// destination; it is skipped with a Debug line, never installed under the
// previous entry's name.
TEST_F(InstallRunTest, AKeyWithoutQuotesIsSkippedWithADebugLine) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n%appfolder%\\bare.txt=\r\n\"%appfolder%\\open.txt=\r\n"),
          {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\bare.txt", "b"}, {"%appfolder%\\open.txt", "o"}});
  Choose({"1"}, {"3"});
  ASSERT_EQ(Run(), RunOutcome::Incomplete);
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
  EXPECT_EQ(ui_.Count("exists"), 0u);  // never a second attempt at a.txt
  EXPECT_EQ(ui_.Only({"det:Copying"}).size(), 1u);
  ASSERT_EQ(model_.DebugLines.size(), 2u);
  EXPECT_EQ(model_.DebugLines[0], "File entry skipped, no quoted destination: [Main] " + Path("dest") + "\\bare.txt");
  EXPECT_EQ(ui_.Only({"debug:"}).size(), 2u);
  EXPECT_FALSE(FileExists(Dest("bare.txt")));
}

// The same decision when the unexpanded script has no entry at that place
// (a section name that holds a path variable is another name there).
TEST_F(InstallRunTest, AnEntryWithoutItsUnexpandedNameIsSkippedWithADebugLine) {
  Package("[Files]\r\nC1=For %username%\r\n[For %username%]\r\n\"%appfolder%\\a.txt\"=\r\n",
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  ASSERT_EQ(Run(), RunOutcome::Incomplete);
  EXPECT_FALSE(FileExists(Dest("a.txt")));
  EXPECT_EQ(model_.DebugLines,
            Events{"File entry skipped, no quoted destination: [For Ann] \"" + Path("dest") + "\\a.txt\""});
}

// The run goes on, but reports itself incomplete: nothing it installed
// could be removed again.
TEST_F(InstallRunTest, AnUndoLogThatCannotBeCreatedRecordsNothingAndTheRunGoesOn) {
  std::string script = OneComponent("\"%appfolder%\\a.txt\"=\r\n");
  script.insert(script.find("[Files]"), "UndoFileName=no such folder\\x.uni\r\n");
  Package(script, {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  InstallRun run(model_, ui_, system_);
  ASSERT_EQ(run.Run(), RunOutcome::Incomplete);
  ASSERT_EQ(run.Missed().size(), 1u);
  EXPECT_EQ(run.Missed()[0], "the undo log " + Dest("no such folder\\x.uni") + " (the folder does not exist)");
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "a");
  EXPECT_FALSE(FileExists(Dest("no such folder\\x.uni")));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST(FileEntryPath, QuotedFirstFieldOnly) {
  struct Case {
    const char* key;
    bool found;
    const char* path;
  } cases[] = {{"\"C:\\a.txt\"", true, "C:\\a.txt"},
               {"  \"C:\\a b.txt\",src\\a.txt", true, "C:\\a b.txt"},
               {"\"a\"\"b\"", true, "a\"b"},
               {"\"\"", true, ""},
               {"C:\\a.txt", false, ""},
               {"\"C:\\a.txt", false, ""},
               {"\"a\"\"", false, ""},
               {"", false, ""}};
  for (const Case& c : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(FileEntryPath(c.key, path), c.found) << c.key;
    if (c.found) {
      EXPECT_EQ(path, c.path) << c.key;
    }
  }
}

TEST_F(InstallRunTest, NoComponentsChosenCopiesNothingAndGoesOn) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n"), {{"%appfolder%\\a.txt", "a"}});
  Choose({}, {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(UndoLines(), (Events{"16", "Test App"}));
  EXPECT_TRUE(ui_.Only({"det:Copying"}).empty());
  EXPECT_EQ(ui_.Only({"max:"}), (Events{"max:0", "max:0"}));
}

TEST_F(InstallRunTest, AMissingComponentKeyInstallsNothingAndSaysNothing) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n"), {{"%appfolder%\\a.txt", "a"}});
  Choose({"7", "1"}, {"10", "1"});
  InstallRun run(model_, ui_, system_);
  ASSERT_EQ(run.Run(), RunOutcome::Completed);
  EXPECT_EQ(run.Plan().Components, (Events{"Error 1L9", "Main"}));
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
  EXPECT_TRUE(ui_.boxes.empty());
}

// A numbered list's count is planned entry by entry: a damaged count is
// refused before anything is written; a negative one plans nothing.
TEST_F(InstallRunTest, ANumberedListBeyondTheBoundIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* more;
    const char* message;
  } cases[] = {
      {"[Registry]\r\nRegs=100001\r\n", "[Registry] Regs is 100001"},
      {"[ini]\r\ninis=2000000000\r\n", "[ini] inis is 2000000000"},
      {"[Startmenu]\r\nsms=0x7FFFFFFF\r\n", "[Startmenu] sms is 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more);
    ResetFakes();
    Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n", c.more), {{"%appfolder%\\a.txt", "a"}});
    Choose({"1"}, {"1"});
    try {
      Run();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("The setup script is damaged: ") + c.message + ", more than 100000");
    }
    EXPECT_FALSE(DirExists(Path("dest")));
  }
  ResetFakes();
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n", "[Registry]\r\nRegs=-5\r\n[ini]\r\ninis=-1\r\n"),
          {{"%appfolder%\\a.txt", "a"}});
  EXPECT_EQ(Run(), RunOutcome::Completed);
  EXPECT_TRUE(system_.iniWrites.empty());
}

// The folders the run made above the destination are the uninstaller's to
// remove when empty: the log names them, outermost first; the destination
// and the group's own folders it removes anyway.
TEST_F(InstallRunTest, TheLogNamesTheFoldersMadeAboveTheDestination) {
  ForceFolders(Path("programs"));
  Package(OneComponent("\"%appfolder%\\sub\\a.txt\"=\r\n", "[Startmenu]\r\nsms=1\r\n[sm1]\r\nname=A\r\nto=%appfolder%\\sub\\a.txt\r\n"),
          {{"%appfolder%\\sub\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  state_.DestFolder = Path("vendor\\deep\\dest");
  state_.StartMenuGroup = "Vendor\\App";
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const std::vector<std::string> lines = SplitLines(ReadWholeFile(Path("vendor\\deep\\dest\\uninstall.uni")));
  EXPECT_EQ(lines, (Events{"16", "Test App", Path("vendor\\deep\\dest\\sub\\a.txt"),
                           Path("programs\\Vendor\\App\\A.lnk"), Path("vendor\\"), Path("vendor\\deep\\")}));
}

// The group is checked again by the run, whoever set it: one that leads
// out of the Programs folder is refused before anything is written.
TEST_F(InstallRunTest, AGroupOutsideTheProgramsFolderIsRefused) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n"), {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  state_.StartMenuGroup = "..\\..\\Elsewhere";
  try {
    Run();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The program group ..\\..\\Elsewhere lies outside the Programs folder");
  }
  EXPECT_FALSE(DirExists(Path("dest")));
  state_.NoIcons = true;  // no shortcuts: the group does not matter
  EXPECT_EQ(Run(), RunOutcome::Completed);
}

TEST_F(InstallRunTest, ASizeThatIsNoWholeNumberStopsBeforeAnythingIsInstalled) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n"), {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"12", "1.5"});
  try {
    Run();
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
  }
  EXPECT_FALSE(DirExists(Path("dest")));
  EXPECT_EQ(ui_.events, Events{"max:0"});
}

// Sizes beyond 2 GiB are read whole; the window's 32-bit gauge then counts
// larger units, so that it still fills in step with the bytes.
TEST_F(InstallRunTest, GaugeMaximumTakesATenthMoreAndStaysWithinItsRange) {
  struct Case {
    std::vector<std::string> sizes;
    int64_t maximum;
    int32_t shown;
  } cases[] = {{{"9"}, 9, 9},
               {{"10", "25"}, 38, 38},
               {{"$10"}, 17, 17},
               {{"-50"}, 0, 0},
               {{"2000000000", "2000000000"}, 4400000000, 1100000000},
               {{"5368709120"}, 5905580032, 1476395008}};
  Package(OneComponent(""), {});
  for (const Case& c : cases) {
    Choose({}, c.sizes);
    ui_ = FakeReporter{};
    EXPECT_EQ(Run(), RunOutcome::Completed) << c.sizes[0];
    EXPECT_EQ(gaugeMax_, c.maximum) << c.sizes[0];
    EXPECT_EQ(ui_.gaugeMax, c.shown) << c.sizes[0];
    EXPECT_LE(ui_.gauge, ui_.gaugeMax);
  }
}

TEST_F(InstallRunTest, TheWholeFolderChainIsCreatedFirst) {
  Package(OneComponent("\"%appfolder%\\a\\b\\c\\deep.txt\"=\r\n"), {{"%appfolder%\\a\\b\\c\\deep.txt", "d"}});
  Choose({"1"}, {"1"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(Dest("a\\b\\c\\deep.txt")), "d");
  EXPECT_EQ(system_.forced, (Events{Path("dest"), Path("dest\\a\\b\\c")}));
}

TEST_F(InstallRunTest, TheUndoLogStartsWithItsTwoLinesUnderTheScriptsName) {
  Package("[General]\r\nUndoFileName=%username%.log\r\n", {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(Dest("Ann.log")), "16\r\nTest App\r\n");
  EXPECT_FALSE(FileExists(Dest("uninstall.uni")));
}

// A script with the UTF-8 mark names its entries in UTF-8; an old one
// without it, and its index, in the ANSI code page. Either way the file is
// installed under its UTF-8 name, and the undo log turns UTF-8 with its mark
// at its first line that is not ASCII.
TEST_F(InstallRunTest, ScriptsOfEitherEncodingInstallTheirNamesExactly) {
  const std::string uber = "\xC3\x9C" "ber.txt";  // "Über.txt"
  struct Case {
    const char* name;
    std::string script;
    std::string entry;
  } cases[] = {
      {"UTF-8 with the mark", "\xEF\xBB\xBF" + OneComponent("\"%appfolder%\\" + uber + "\"=\r\n"),
       "%appfolder%\\" + uber},
      {"ANSI", OneComponent("\"%appfolder%\\\xDC" "ber.txt\"=\r\n"), "%appfolder%\\\xDC" "ber.txt"},
  };
  for (const Case& c : cases) {
    RemoveTree(Path("dest"));
    ResetFakes();
    Package(c.script, {{c.entry, "u"}});
    Choose({"1"}, {"1"});
    ASSERT_EQ(Run(), RunOutcome::Completed) << c.name;
    EXPECT_EQ(ReadWholeFile(Dest(uber)), "u") << c.name;
    EXPECT_EQ(ReadWholeFile(Dest("uninstall.uni")), "\xEF\xBB\xBF" "16\r\nTest App\r\n" + Dest(uber) + "\r\n")
        << c.name;
  }
}

// A destination deep enough for the files but not for a shortcut's target:
// refused with the reason before the run creates anything.
TEST_F(InstallRunTest, AShortcutTargetLongerThanAShortcutHoldsIsRefusedBeforeAnythingIsWritten) {
  std::string deep = Path("dest");
  while (deep.size() < 270) deep += "\\a-folder-of-some-length";
  state_.DestFolder = deep;
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n",
                       "[Startmenu]\r\nsms=1\r\n[sm1]\r\nname=App\r\nto=%appfolder%\\a.txt\r\n"),
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  try {
    Run();
    FAIL() << "the run went on";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("The shortcut \"App\" cannot be made"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(system_.forced.empty());
  EXPECT_FALSE(DirExists(Path("dest")));
  // Without shortcuts the same destination installs.
  state_.NoIcons = true;
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(deep + "\\a.txt"), "a");
}

TEST_F(InstallRunTest, NoBillboardWithoutShowBillOrItsFile) {
  for (const char* background :
       {"ShowBill=0\r\nBill=bill.gif", "ShowBill=1\r\nBill=missing.gif", "ShowBill=1\r\nBill=..\\bill.gif"}) {
    Package(std::string("[Background]\r\n") + background + "\r\n", {});
    WriteWholeFile(Path("temp\\bill.gif"), "GIF89a");
    WriteWholeFile(Path("bill.gif"), "GIF89a");
    ui_ = FakeReporter{};
    ASSERT_EQ(Run(), RunOutcome::Completed);
    EXPECT_TRUE(ui_.Only({"bill:"}).empty()) << background;
    EXPECT_EQ(ui_.Count("unbill"), 1u);
  }
}

}  // namespace
}  // namespace zpk::testing
