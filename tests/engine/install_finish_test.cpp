// Self-registration, the uninstaller and its entry, and cancelling natively.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/files.h"
#include "common/sha256.h"
#include "common/system.h"
#include "tests/support/install_fixture.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

const char* kTwoSelf = "\"%appfolder%\\a b\\one.dll\"=SELF\r\n\"%appfolder%\\two.ocx\"=SELF\r\n";

class FinishTest : public InstallRunTest {
 protected:
  void TwoLibraries(const std::string& more = "") {
    Package(OneComponent(kTwoSelf, more), {{"%appfolder%\\a b\\one.dll", "1"}, {"%appfolder%\\two.ocx", "2"}});
    Choose({"1"}, {"2"});
  }
};

// Mends: the path is quoted, so that a library under a folder with blanks
// registers; the tool is named by its full path in the system folder, so
// that a regsvr32.exe beside setup.exe is never the one started.
TEST_F(FinishTest, SelfRegistrationStartsRegsvr32WithTheQuotedPathInCopyOrder) {
  TwoLibraries();
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const std::string tool = "\"" + Path("windows\\system\\regsvr32.exe") + "\" /s \"";
  EXPECT_EQ(system_.started, (Events{tool + Dest("a b\\one.dll") + "\"", tool + Dest("two.ocx") + "\""}));
  const Events expected = {"stat:Self-Registering OCX/DLL...",
                           "check",
                           "det:" + Dest("a b\\one.dll"),
                           "repaint",
                           "pump",
                           "check",
                           "det:" + Dest("two.ocx"),
                           "repaint",
                           "pump",
                           "gauge:2"};
  const auto from = std::find(ui_.events.begin(), ui_.events.end(), "stat:Self-Registering OCX/DLL...");
  EXPECT_EQ(Events(from, from + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(SelfRegistrationCommand("C:\\Windows\\system32", "C:\\Program Files\\A\\x.dll"),
            "\"C:\\Windows\\system32\\regsvr32.exe\" /s \"C:\\Program Files\\A\\x.dll\"");
}

TEST_F(FinishTest, AKeptLibraryIsStillRegistered) {
  TwoLibraries();
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("two.ocx"), "old");
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(system_.started.size(), 2u);
  EXPECT_EQ(Logged(), Events{Dest("a b\\one.dll")});
}

TEST_F(FinishTest, NothingToRegisterGoesStraightOn) {
  Package(OneComponent(""), {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_TRUE(system_.started.empty());
  const auto at = std::find(ui_.events.begin(), ui_.events.end(), "stat:Self-Registering OCX/DLL...");
  ASSERT_NE(at, ui_.events.end());
  EXPECT_EQ(*(at + 1), "gauge:0");  // Finalizing's gauge step next
}

TEST_F(FinishTest, TheUninstallerAndItsEntry) {
  state_.AppName = "My App 2";  // the key name keeps its blanks
  Package("[General]\r\nUndoFileName=%username%.uni\r\n", {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  ASSERT_EQ(system_.copies.size(), 1u);
  EXPECT_EQ(system_.copies[0].first, "(this program)");
  EXPECT_EQ(system_.copies[0].second, Path("windows") + "\\unplenvast.exe");
  const std::string key = "software\\microsoft\\windows\\currentversion\\uninstall\\My App 2";
  // The journal's seals go between the run's own calls.
  Events calls;
  for (const std::string& call : system_.calls)
    if (call.find(kJournalsKey) == std::string::npos) calls.push_back(call);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Events(calls.begin(), calls.begin() + 3),
            (Events{"create " + std::to_string(kHkeyLocalMachine) + " " + key,
                    "string " + std::to_string(kHkeyLocalMachine) + " " + key + " [DisplayName]",
                    "string " + std::to_string(kHkeyLocalMachine) + " " + key + " [UninstallString]"}));
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "DisplayName").bytes, std::string("Test App (remove)\0", 18));
  const std::string command = Path("windows") + "\\unplenvast.exe \"" + Dest("Ann.uni") + "\"";
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "UninstallString").bytes, command + '\0');
  EXPECT_EQ(ReadWholeFile(Dest("Ann.uni")), "16\r\nMy App 2\r\n");
}

// An AppName that is empty (the script has none) or holds a "\\" would aim
// the entry at the shared Uninstall key or another key: the entry gets a key
// of its own, named after the destination, and the undo log names it too.
TEST_F(FinishTest, AnEntryAlwaysHasAKeyOfItsOwn) {
  for (const std::string& appName : {std::string(""), std::string("  "), std::string("..\\Other")}) {
    SCOPED_TRACE("[" + appName + "]");
    ResetFakes();
    state_.AppName = appName;
    state_.UninstallString = "";
    Package("[General]\r\n", {});
    ASSERT_EQ(Run(), RunOutcome::Completed);
    const std::string own = ReplaceAll(Path("dest"), "\\", "/");
    const std::string key = std::string(kUninstallKey) + own;
    EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "DisplayName").bytes, own + '\0');
    EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "UninstallString").bytes,
              Path("windows") + "\\unplenvast.exe \"" + Dest("uninstall.uni") + "\"" + '\0');
    EXPECT_EQ(system_.Get(kHkeyLocalMachine, kUninstallKey, "DisplayName").type, 0u);  // the shared key: untouched
    EXPECT_EQ(ReadWholeFile(Dest("uninstall.uni")), "16\r\n" + own + "\r\n");
  }
}

// Without the uninstaller in the Windows folder the entry cannot work: the
// run reports it as work not done.
TEST_F(FinishTest, AnUninstallerThatCannotBeCopiedLeavesTheRunIncomplete) {
  Package("[General]\r\n", {});
  system_.failCopies = true;
  InstallRun run(model_, ui_, system_);
  ASSERT_EQ(run.Run(), RunOutcome::Incomplete);
  EXPECT_EQ(run.Missed(), Events{"the uninstaller " + Path("windows") + "\\unplenvast.exe (the uninstall entry cannot work)"});
}

// Installed for one user: the entry, the journal's seal and every other
// registry write under HKEY_CURRENT_USER, the uninstaller in the user's own
// programs folder (never the Windows folder), the shortcuts in the user's
// Programs; the uninstall commands say so to the uninstaller.
TEST_F(FinishTest, AnInstallForOneUserKeepsToTheUsersKeysAndFolders) {
  state_.Scope = InstallScope::User;
  state_.StartMenuGroup = "Group";
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n", "[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\n"
                                                       "Method=ADDPATH\r\nPATH=Software\\A\r\n"
                                                       "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=A\r\n"),
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  ASSERT_EQ(Run(), RunOutcome::Completed) << (ui_.boxes.empty() ? std::string() : ui_.boxes[0].Text);
  const std::string uninstaller = Path("own programs") + "\\zpksetup\\unplenvast.exe";
  ASSERT_EQ(system_.copies.size(), 1u);
  EXPECT_EQ(system_.copies[0].second, uninstaller);
  EXPECT_TRUE(DirExists(Path("own programs\\zpksetup")));
  const std::string key = std::string(kUninstallKey) + "Test App";
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, key, "UninstallString").bytes,
            "\"" + uninstaller + "\" /CURRENTUSER \"" + Dest("uninstall.uni") + "\"" + '\0');
  EXPECT_EQ(system_.Get(kHkeyCurrentUser, key, "QuietUninstallString").bytes,
            "\"" + uninstaller + "\" /S /CURRENTUSER \"" + Dest("uninstall.uni") + "\"" + '\0');
  EXPECT_FALSE(system_.Get(kHkeyCurrentUser, key, kUndoLogHashValue).bytes.empty());
  bool journalSealed = false;
  for (const std::string& call : system_.calls) {
    EXPECT_EQ(call.find(" " + std::to_string(kHkeyLocalMachine) + " "), std::string::npos) << call;
    journalSealed = journalSealed || call.find(std::to_string(kHkeyCurrentUser) + " " + kJournalsKey) != std::string::npos;
  }
  EXPECT_TRUE(journalSealed);
  ASSERT_EQ(system_.links.size(), 1u);
  EXPECT_EQ(system_.links[0].linkFile, Path("user programs\\Group\\A.lnk"));
}

// A registry line for the machine's keys cannot be written by one user: the
// run ends before anything is written, saying which line.
TEST_F(FinishTest, AnInstallForOneUserThatWouldWriteTheMachinesKeysIsRefusedFirst) {
  state_.Scope = InstallScope::User;
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n", "[Registry]\r\nRegs=2\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\n"
                                                       "Method=ADDPATH\r\nPATH=Software\\A\r\n[Reg2]\r\n"
                                                       "Root=HKEY_CLASSES_ROOT\r\nMethod=ADDPATH\r\nPATH=.abc\r\n"),
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"1"});
  try {
    Run();
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("its registry entry [Reg2] writes to the computer's keys"), std::string::npos)
        << e.Message();
  }
  EXPECT_FALSE(DirExists(Path("dest")));
  EXPECT_TRUE(system_.calls.empty());
  EXPECT_TRUE(system_.copies.empty());
}

// The values that program lists show: the optional three only when the
// script gives them, the size rounded up to whole KB of the copied files.
TEST_F(FinishTest, TheEntrysDetailsForProgramLists) {
  const std::string key = std::string(kUninstallKey) + state_.AppName;
  const std::string dword1("\x01\0\0\0", 4);
  std::string script = OneComponent("\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n");
  script.insert(script.find("[Files]"), "Publisher=Ann & Co\r\nDisplayVersion=2.1\r\n");
  Package(script, {{"%appfolder%\\a.txt", std::string(1500, 'a')}, {"%appfolder%\\b.txt", std::string(1000, 'b')}});
  Choose({"1"}, {"2"});
  state_.ProgramFile = "%appfolder%\\app.exe";
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "DisplayIcon").bytes, Dest("app.exe") + '\0');
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "InstallLocation").bytes, Path("dest") + '\0');
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "EstimatedSize").type, 4u);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "EstimatedSize").bytes, std::string("\x03\0\0\0", 4));
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "NoModify").bytes, dword1);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "NoRepair").bytes, dword1);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "Publisher").bytes, std::string("Ann & Co") + '\0');
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "DisplayVersion").bytes, std::string("2.1") + '\0');
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, key, "URLInfoAbout").type, 0u);  // not in the script: not written
  // The quiet command: the uninstall command with /S before the undo log.
  const std::string uninstall = system_.Get(kHkeyLocalMachine, key, "UninstallString").bytes;
  const std::string quiet = system_.Get(kHkeyLocalMachine, key, "QuietUninstallString").bytes;
  ASSERT_NE(uninstall.find(" \""), std::string::npos) << uninstall;
  EXPECT_EQ(quiet, uninstall.substr(0, uninstall.find(" \"")) + " /S" + uninstall.substr(uninstall.find(" \"")));
}

TEST_F(FinishTest, WithoutAProgramFileTheIconIsTheUninstallers) {
  Package(OneComponent(""), {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, std::string(kUninstallKey) + state_.AppName, "DisplayIcon").bytes,
            Path("windows") + "\\unplenvast.exe" + '\0');
}

// The seal that the uninstaller trusts the log by: the hash of the undo
// log's bytes as the run finished them, where only administrators write.
TEST_F(FinishTest, TheEntrySealsTheFinishedUndoLog) {
  TwoLibraries();
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const std::string log = ReadWholeFile(Dest("uninstall.uni"));
  EXPECT_NE(log.find(Dest("two.ocx")), std::string::npos);
  EXPECT_EQ(system_.Get(kHkeyLocalMachine, std::string(kUninstallKey) + state_.AppName, kUndoLogHashValue).bytes,
            Sha256Hex(log) + '\0');
}

// A library that does not register is named in the log with the tool's
// exit code; the run goes on to its end and reports the work left undone.
TEST_F(FinishTest, AFailedRegistrationIsLoggedWithItsExitCode) {
  TwoLibraries();
  system_.programExitCode = 5;
  ASSERT_TRUE(OpenSetupLog(Path("setup.log")));
  EXPECT_EQ(Run(), RunOutcome::Incomplete);  // gone through to the end, but not success
  CloseSetupLog();
  const std::string text = ReadWholeFile(Path("setup.log"));
  EXPECT_NE(text.find("regsvr32.exe\" /s \"" + Dest("two.ocx") + "\": exit code 5"), std::string::npos) << text;
  EXPECT_NE(text.find("Not done: the registration of " + Dest("two.ocx")), std::string::npos) << text;
}

class CancelTest : public InstallRunTest {
 protected:
  void SetUp() override {
    InstallRunTest::SetUp();
    Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n",
                         "[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=K\r\n"
                         "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\s.ini\r\n"),
            {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
    Choose({"1"}, {"2"});
  }
  // Cancel is clicked when the run reports `event`.
  void ClickCancelAt(const std::string& event) {
    ui_.OnEvent = [this, event](const std::string& e) {
      if (e == event) ui_.cancelRequested = true;
    };
  }
};

TEST_F(CancelTest, ACancelDuringCopyingIsAskedAtTheFirstCheckAndNoGoesOn) {
  ClickCancelAt("det:Copying " + Dest("a.txt") + " ...");
  ui_.cancelAnswers = {false};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.cancelQuestions, 1);
  // Both files copied before the question, at the first registry entry.
  const auto ask = std::find(ui_.events.begin(), ui_.events.end(), "ask-cancel");
  EXPECT_EQ(*(ask - 3), "det:Updating Registry...");
  EXPECT_EQ(Logged(), (Events{Dest("a.txt"), Dest("b.txt"), Dest("s.ini")}));
  EXPECT_TRUE(system_.HasKey(kHkeyCurrentUser, "K"));
}

// Mend: the run undoes what it did (a partial installation could not be
// uninstalled, and the files it overwrote would be lost), then ends without
// closing its window.
TEST_F(CancelTest, YesEndsTheRunAndUndoesWhatWasDone) {
  ClickCancelAt("det:Copying " + Dest("b.txt") + " ...");
  ui_.cancelAnswers = {true};
  ASSERT_EQ(Run(), RunOutcome::Cancelled);
  const auto ask = std::find(ui_.events.begin(), ui_.events.end(), "ask-cancel");
  ASSERT_NE(ask, ui_.events.end());
  EXPECT_EQ(*(ask + 1), "stat:Rolling back changes...");
  EXPECT_EQ(ui_.Count("end:aborted") + ui_.Count("end:closed"), 0u);
  EXPECT_FALSE(DirExists(Path("dest")));  // the run made it, with everything in it
  for (const std::string& call : system_.calls) EXPECT_NE(call.find(kJournalsKey), std::string::npos) << call;
  EXPECT_TRUE(runPending_);
}

TEST_F(CancelTest, ALaterClickAsksAgain) {
  ui_.cancelAnswers = {false, true};
  ui_.OnEvent = [this, asked = 0](const std::string& e) mutable {
    if (e == "ask-cancel") ++asked;
    if (e == "det:Updating Registry..." || (e == "check" && asked == 1)) ui_.cancelRequested = true;
  };
  ASSERT_EQ(Run(), RunOutcome::Cancelled);
  EXPECT_EQ(ui_.cancelQuestions, 2);
  // The second question came at the entry's second check: the key was not created.
  EXPECT_FALSE(system_.HasKey(kHkeyCurrentUser, "K"));
}

TEST_F(CancelTest, WithoutRegistryEntriesTheQuestionComesBeforeTheIniStep) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n", "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\s.ini\r\n"),
          {{"%appfolder%\\a.txt", "a"}});
  ClickCancelAt("det:Copying " + Dest("a.txt") + " ...");
  ui_.cancelAnswers = {true};
  ASSERT_EQ(Run(), RunOutcome::Cancelled);
  const auto ask = std::find(ui_.events.begin(), ui_.events.end(), "ask-cancel");
  ASSERT_NE(ask, ui_.events.end());
  EXPECT_EQ(Events(ask - 2, ask + 2), (Events{"repaint", "check", "ask-cancel", "stat:Rolling back changes..."}));
  EXPECT_EQ(ui_.Count("det:Creating INI-Files and applying new values..."), 0u);
  EXPECT_TRUE(system_.iniWrites.empty());
}

TEST_F(CancelTest, AClickAfterTheLastCheckIsNeverAsked) {
  ClickCancelAt("unbill");  // behind Finalizing's check
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.cancelQuestions, 0);
  EXPECT_EQ(ui_.events.back(), "end:closed");
}

// Decision: Yes in Cancel Setup during the run (the quit request) stops the
// run at its next point of keeping the windows alive, as a confirmed cancel.
TEST_F(CancelTest, APendingQuitRequestStopsTheRunAtTheNextFile) {
  ui_.OnEvent = [this](const std::string& e) {
    if (e == "det:Copying " + Dest("a.txt") + " ...") ui_.quitPending = true;
  };
  ASSERT_EQ(Run(), RunOutcome::Cancelled);
  EXPECT_FALSE(FileExists(Dest("a.txt")));
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(ui_.cancelQuestions, 0);
  const auto rolling = std::find(ui_.events.begin(), ui_.events.end(), "stat:Rolling back changes...");
  ASSERT_NE(rolling, ui_.events.begin());
  ASSERT_NE(rolling, ui_.events.end());
  EXPECT_EQ(*(rolling - 1), "pump");
}

}  // namespace
}  // namespace zpk::testing
