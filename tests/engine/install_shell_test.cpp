// INI entries and start-menu shortcuts natively.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "tests/support/install_fixture.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

class ShellTest : public InstallRunTest {
 protected:
  // The script: one installed file (dest\app.txt) and `more`.
  RunOutcome RunWith(const std::string& more) {
    Package(OneComponent("\"%appfolder%\\app.txt\"=\r\n", more), {{"%appfolder%\\app.txt", "app"}});
    Choose({"1"}, {"5000"});
    return Run();
  }
  std::string Group(const std::string& name = "") const { return Path("programs\\Test Group\\" + name); }
  // The undo log's lines after the installed file.
  Events AfterFiles() const {
    Events lines = Logged();
    return lines.empty() ? lines : Events(lines.begin() + 1, lines.end());
  }
};

TEST_F(ShellTest, IniValuesAndTheNewFilesTheyMake) {
  WriteWholeFile(Path("system.ini"), "[boot]\r\n");
  ASSERT_EQ(RunWith("[ini]\r\ninis=3\r\n"
                    "[ini1]\r\nfile=%appfolder%\\new.ini\r\nsection=A\r\nname=Owner\r\nvalue=%username%\r\n"
                    "[ini2]\r\nfile=%appfolder%\\new.ini\r\nsection=A\r\nname=Serial\r\nvalue=%serial%\r\n"
                    "[ini3]\r\nfile=" +
                    Path("system.ini") + "\r\nsection=boot\r\nname=x\r\nvalue=1\r\n"),
            RunOutcome::Completed);
  // Only the first write into the new file logs it; an existing file is not logged.
  EXPECT_EQ(AfterFiles(), Events{Dest("new.ini")});
  ASSERT_EQ(system_.iniWrites.size(), 3u);
  EXPECT_EQ(system_.iniWrites[0].file, Dest("new.ini"));
  EXPECT_EQ(system_.iniWrites[0].section, "A");
  EXPECT_EQ(system_.iniWrites[0].name, "Owner");
  EXPECT_EQ(system_.iniWrites[0].value, "Ann");
  EXPECT_EQ(system_.iniWrites[1].value, "123");
  EXPECT_EQ(system_.iniWrites[2].file, Path("system.ini"));
}

// The undo log names the file that is written, so that the uninstaller
// removes what the run made.
TEST_F(ShellTest, AnIniEntryWithoutKeysLogsTheMarkerItWrites) {
  ASSERT_EQ(RunWith("[ini]\r\ninis=1\r\n[ini1]\r\n"), RunOutcome::Completed);
  EXPECT_EQ(AfterFiles(), Events{"error99t"});
  ASSERT_EQ(system_.iniWrites.size(), 1u);
  EXPECT_EQ(system_.iniWrites[0].file, "error99t");
  EXPECT_EQ(system_.iniWrites[0].section, "error99s");
  EXPECT_EQ(system_.iniWrites[0].name, "error99s");
  EXPECT_EQ(system_.iniWrites[0].value, "error99s");
}

// A file that cannot hold the value's letters is left as it was: the run
// goes on and says what it did not do (an unattended run then fails).
TEST_F(ShellTest, AnIniValueTheFileCannotHoldIsNotDone) {
  system_.narrowIni.insert(Dest("old.ini"));
  EXPECT_EQ(RunWith("[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\old.ini\r\nsection=S\r\nname=N\r\nvalue=x\r\n"),
            RunOutcome::Incomplete);
}

TEST_F(ShellTest, AnIniFileThatCannotBeWrittenEndsTheRun) {
  system_.failIni = true;
  try {
    RunWith("[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\new.ini\r\n[Startmenu]\r\nsms=1\r\n");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + Dest("new.ini"));
  }
  EXPECT_EQ(ui_.Count("det:Creating Startmenu Entries..."), 0u);
}

TEST_F(ShellTest, ShortcutsWithTheirFieldsAndDefaults) {
  ASSERT_EQ(RunWith("[Startmenu]\r\nsms=4\r\n"
                    "[sm1]\r\nto=%appfolder%\\app.txt\r\nname=App\r\nparameter=/x \"y\"\r\nworkdir=%appfolder%\r\n"
                    "[sm2]\r\nto=%appfolder%\\app.txt\r\nname=Icon\r\niconfile=%windows%\\icons.dll\r\n"
                    "[sm3]\r\nto=%appfolder%\\app.txt\r\nname=Indexed\r\niconfile=i.ico\r\niconindex=3\r\n"
                    "[sm4]\r\nto=%appfolder%\\app.txt\r\n"),
            RunOutcome::Completed);
  ASSERT_EQ(system_.links.size(), 4u);
  const FakeSystem::Link& app = system_.links[0];
  EXPECT_EQ(app.linkFile, Group("App.lnk"));
  EXPECT_EQ(app.description, "");
  EXPECT_EQ(app.target, Dest("app.txt"));
  EXPECT_EQ(app.arguments, "/x \"y\"");
  EXPECT_EQ(app.workFolder, Path("dest"));
  EXPECT_EQ(app.iconFile, Dest("app.txt"));  // the target's own icon
  EXPECT_EQ(app.iconIndex, 0);
  EXPECT_EQ(system_.links[1].iconFile, Path("windows") + "\\icons.dll");
  EXPECT_EQ(system_.links[1].iconIndex, 0);
  EXPECT_EQ(system_.links[1].workFolder, "");
  EXPECT_EQ(system_.links[2].iconFile, "i.ico");
  EXPECT_EQ(system_.links[2].iconIndex, 3);
  // Without a name the link is error08a.lnk, and the log names it so.
  EXPECT_EQ(system_.links[3].linkFile, Group("error08a.lnk"));
  EXPECT_EQ(AfterFiles(), (Events{Group("App.lnk"), Group("Icon.lnk"), Group("Indexed.lnk"), Group("error08a.lnk")}));
  EXPECT_TRUE(DirExists(Group()));
  // Each shortcut adds a fiftieth of 5500, then a cancel check.
  const Events gauge = ui_.Only({"gauge:"});
  EXPECT_EQ(Events(gauge.end() - 5, gauge.end()),
            (Events{"gauge:662", "gauge:772", "gauge:882", "gauge:992", "gauge:5445"}));
}

TEST_F(ShellTest, AShortcutWhoseTargetIsMissingIsSkippedSilently) {
  ASSERT_EQ(
      RunWith("[Startmenu]\r\nsms=2\r\n[sm1]\r\nto=%appfolder%\\notchosen.txt\r\nname=Gone\r\n[sm2]\r\nname=NoTo\r\n"),
      RunOutcome::Completed);
  EXPECT_TRUE(system_.links.empty());
  EXPECT_TRUE(AfterFiles().empty());
  EXPECT_TRUE(ui_.boxes.empty());
  // The folder is made all the same; no gauge step, no cancel check after the status line.
  EXPECT_TRUE(DirExists(Group()));
  const auto from = std::find(ui_.events.begin(), ui_.events.end(), "det:Creating Startmenu Entries...");
  EXPECT_EQ(std::count(from, ui_.events.end(), std::string("check")), 1);  // Finalizing's only
}

TEST_F(ShellTest, NoStartmenuSectionOrNoIconsMakesNoFolder) {
  for (const bool noIcons : {false, true}) {
    ResetFakes();
    RemoveTree(Path("programs"));
    RemoveTree(Path("dest"));
    state_.NoIcons = noIcons;
    ASSERT_EQ(RunWith(noIcons ? "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\app.txt\r\nname=App\r\n" : ""),
              RunOutcome::Completed);
    EXPECT_FALSE(DirExists(Group()));
    EXPECT_TRUE(system_.links.empty());
    // The status line and the gauge step before it still appear.
    EXPECT_EQ(ui_.Count("det:Creating Startmenu Entries..."), 1u);
    EXPECT_EQ(ui_.Count("gauge:552"), 1u);
  }
}

}  // namespace
}  // namespace zpk::testing
