// Unattended installs natively: the switches as parsed, the wizard's choices
// taken from them with the page rules and their exit codes, the answers of
// unasked questions, and the log of a run.
#include <gtest/gtest.h>

#include "tests/support/install_fixture.h"
#include "common/errors.h"
#include "common/system.h"
#include "package/archive.h"
#include "script/exit_codes.h"
#include "engine/setup_log.h"
#include "choices/unattended.h"

namespace zpk::testing {
namespace {

TEST(SetupSwitches, ParsedOrRefused) {
  struct Case {
    const char* line;
    const char* error;  // the start of the reason, "" for none
    bool any;
  } cases[] = {
      {"", "", false},
      {"/foo bar", "", false},  // none of ours: ignored, as without switches
      {"/debug", "", false},
      {"/debug /SILENT", "", true},
      {"/silent /bogus", "/bogus: unknown switch", true},
      {"/SILENT=1", "/SILENT=1: takes no value", true},
      {"/VERYSILENT /DIR", "/DIR: needs a value", true},
      {"/VERYSILENT /DIR=", "/DIR=: needs a value", true},
      {"/VERYSILENT /TYPE=full", "/TYPE=full: the value must be", true},
      {"/VERYSILENT /OVERWRITE=sometimes", "/OVERWRITE=sometimes: the value must be", true},
      {"/VERYSILENT /OVERWRITE=OLDER", "", true},
      {"/SILENT /debug", "/debug: unknown switch", true},  // only as the first argument
      {"/PASSWORD= /NAME=", "", true},                     // empty texts are texts
      {"/CPUS=1", "", true},
      {"/VERYSILENT /CPUS=0", "/CPUS=0: the value must be a number of processors", true},
      {"/VERYSILENT /CPUS=2x", "/CPUS=2x: the value must be", true},
      {"/VERYSILENT /CPUS=-1", "/CPUS=-1: the value must be", true},
      {"/VERYSILENT /CPUS", "/CPUS: the value must be", true},
  };
  for (const Case& c : cases) {
    const SetupSwitches s = ParseSetupSwitches(c.line);
    EXPECT_EQ(s.Error.substr(0, std::string(c.error).size()), c.error) << c.line << ": " << s.Error;
    EXPECT_EQ(s.Error.empty(), std::string(c.error).empty()) << c.line;
    EXPECT_EQ(s.Any, c.any) << c.line;
  }
  const SetupSwitches s = ParseSetupSwitches(
      "/verysilent /Dir=\"C:\\Program Files\\App\" \"/GROUP=My Apps\" /type=CUSTOM /COMPONENTS=\"a, b\" "
      "/Overwrite=Always /suppressMsgBoxes /NOICONS /NORESTART /log=C:\\x.log /PASSWORD=pw /NAME=\"Ann Ex\" "
      "/COMPANY=Acme /SERIAL=42 /?");
  EXPECT_EQ(s.Error, "");
  EXPECT_TRUE(s.VerySilent && s.SuppressMsgBoxes && s.NoIcons && s.NoRestart && s.Help && !s.Silent);
  EXPECT_TRUE(s.Unattended() && s.AnswerQuestions());
  EXPECT_EQ(s.Dir, "C:\\Program Files\\App");
  EXPECT_EQ(s.Group, "My Apps");
  EXPECT_EQ(s.Type, "custom");
  EXPECT_EQ(s.Components, "a, b");
  EXPECT_EQ(s.Overwrite, OverwriteMode::Always);
  EXPECT_EQ(s.Log, "C:\\x.log");
  EXPECT_EQ(s.Password, "pw");
  EXPECT_EQ(s.Name, "Ann Ex");
  EXPECT_EQ(s.Company, "Acme");
  EXPECT_EQ(s.Serial, "42");
  // /VERYSILENT asks nothing even without /SUPPRESSMSGBOXES; /SILENT asks.
  EXPECT_TRUE(ParseSetupSwitches("/VERYSILENT").AnswerQuestions());
  EXPECT_FALSE(ParseSetupSwitches("/SILENT").AnswerQuestions());
  // An upgrade replaces what is older: the default.
  EXPECT_EQ(ParseSetupSwitches("/SILENT").Overwrite, OverwriteMode::Older);
  EXPECT_EQ(ParseSetupSwitches("/SILENT /OVERWRITE=never").Overwrite, OverwriteMode::Never);
  EXPECT_EQ(ParseSetupSwitches("/SILENT /OVERWRITE=never /OVERWRITE=older").Overwrite, OverwriteMode::Older);
  // All processors unless limited.
  EXPECT_EQ(ParseSetupSwitches("/SILENT").Cpus, 0u);
  EXPECT_EQ(ParseSetupSwitches("/SILENT /cpus=2").Cpus, 2u);
}

// Three components: Program (required; in every type), Help (Typical and,
// marked, Custom), Extras (in no type).
class SwitchChoicesTest : public TempFolderTest {
 protected:
  void SetUp() override {
    WriteWholeFile(Path("Setup.zpk"),
                   "[Files]\r\nComponents=3\r\nC1=Program\r\nC2=Help\r\nC3=Extras\r\n"
                   "[Program]\r\nSize=1048576\r\nGroups=111\r\nRequired=1\r\n"
                   "[Help]\r\nSize=2097152\r\nGroups=101\r\n[Extras]\r\nSize=5\r\nGroups=000\r\n");
    script_ = IniFile::FromFile(Path("Setup.zpk"));
    SetupState& state = model_.State;
    state.CustomSupported = true;
    state.ComponentCount = 3;
    state.DefaultFolder = state.DestFolder = "C:\\Default";
    state.StartMenuGroup = "Default Group";
    model_.Components = {
        {.Name = "Program", .Checked = true, .Description = "p", .Size = ComponentSize(1048576), .Required = true},
        {.Name = "Help", .Checked = true, .Description = "h", .Size = ComponentSize(2097152), .Required = false},
        {.Name = "Extras", .Checked = false, .Description = "e", .Size = ComponentSize(5), .Required = false}};
  }
  int Apply(const std::string& line, int64_t freeBytes = int64_t{1} << 40) {
    const SetupSwitches switches = ParseSetupSwitches("/VERYSILENT " + line);
    EXPECT_EQ(switches.Error, "") << line;
    return ApplySwitchChoices(model_, script_, switches, [this, freeBytes](const std::string& root) {
      askedRoot_ = root;
      return freeBytes;
    });
  }
  std::string Chosen() const {
    std::string text;
    for (const ChosenComponent& component : model_.Chosen) text += std::to_string(component.Number);
    return text;
  }

  SetupModel model_;
  IniFile script_;
  std::string askedRoot_;
};

TEST_F(SwitchChoicesTest, TypesAndComponentsAsTheWizardChoosesThem) {
  const struct {
    const char* line;
    int code;
    const char* chosen;
  } cases[] = {
      {"", kExitInstalled, "12"},
      {"/TYPE=typical", kExitInstalled, "12"},
      {"/TYPE=minimal", kExitInstalled, "1"},
      {"/TYPE=custom", kExitInstalled, "12"},  // the marks the Custom page starts with
      {"/COMPONENTS=extras", kExitInstalled, "13"},  // Custom implied; the required one stays
      {"/TYPE=custom /COMPONENTS=\"3, Help\"", kExitInstalled, "123"},
      {"/TYPE=custom /COMPONENTS=", kExitInstalled, "1"},
      {"/COMPONENTS=9", kExitBadSwitches, ""},
      {"/COMPONENTS=Nothing", kExitBadSwitches, ""},
      {"/TYPE=typical /COMPONENTS=1", kExitBadSwitches, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Apply(c.line), c.code) << c.line;
    if (c.code == kExitInstalled) {
      EXPECT_EQ(Chosen(), c.chosen) << c.line;
    }
  }
  // A setup without the type pages takes every component and no type switch.
  SetUp();
  model_.State.CustomSupported = false;
  EXPECT_EQ(Apply(""), kExitInstalled);
  EXPECT_EQ(Chosen(), "123");
  EXPECT_EQ(Apply("/TYPE=custom"), kExitBadSwitches);
  // Nothing chosen: by the switches, or by the package's own groups.
  SetUp();
  for (Component& component : model_.Components) component.Required = false;
  EXPECT_EQ(Apply("/TYPE=custom /COMPONENTS="), kExitBadSwitches);
  WriteWholeFile(Path("Setup.zpk"), "[Files]\r\nComponents=1\r\nC1=Program\r\n[Program]\r\nGroups=000\r\n");
  script_ = IniFile::FromFile(Path("Setup.zpk"));
  EXPECT_EQ(Apply(""), kExitPackageDamaged);
}

TEST_F(SwitchChoicesTest, PasswordAndUserDataByThePageRules) {
  const struct {
    const char* line;
    int code;
  } cases[] = {
      {"/NAME=Ann", kExitUserData},                     // no password given
      {"/PASSWORD=secret /NAME=Ann", kExitUserData},    // case counts
      {"/PASSWORD=Secret /NAME=", kExitUserData},       // the name is required
      {"/PASSWORD=Secret", kExitUserData},
      {"/PASSWORD=Secret /NAME=Ann /COMPANY=Acme", kExitInstalled},
  };
  for (const auto& c : cases) {
    SetUp();
    SetupState& state = model_.State;
    state.SetupPassword = "Secret";
    state.ShowUserdata = state.AskName = state.AskSerial = true;
    state.CompanyOptional = state.SerialOptional = true;
    EXPECT_EQ(Apply(c.line), c.code) << c.line;
  }
  // Only the fields the page asks are taken.
  EXPECT_EQ(model_.State.UserName, "Ann");
  EXPECT_EQ(model_.State.UserCompany, "");
}

TEST_F(SwitchChoicesTest, DestinationGroupAndSpace) {
  EXPECT_EQ(Apply("/DIR=Programs\\App"), kExitBadSwitches);
  EXPECT_EQ(model_.State.DestFolder, "C:\\Default");

  EXPECT_EQ(Apply("/DIR=\"D:\\My Apps\\App\\\" \"/GROUP=My Apps\" /NOICONS"), kExitInstalled);
  EXPECT_EQ(model_.State.DestFolder, "D:\\My Apps\\App");
  EXPECT_EQ(askedRoot_, "D:\\");
  EXPECT_EQ(model_.State.StartMenuGroup, "My Apps");
  EXPECT_TRUE(model_.State.NoIcons);

  // Typical needs 3 MB + 1: the wizard's question comes when 4 MB or less are free.
  const int64_t mb = 1048576;
  const struct {
    int64_t free;
    int code;
  } space[] = {{0, kExitNoSpace}, {4 * mb, kExitNoSpace}, {5 * mb - 1, kExitNoSpace}, {5 * mb, kExitInstalled},
               {-1, kExitInstalled}};  // a drive that cannot tell (a share) is not checked
  for (const auto& c : space) {
    SetUp();
    EXPECT_EQ(Apply("/DIR=\\\\server\\share\\App", c.free), c.code) << c.free;
    EXPECT_EQ(askedRoot_, "\\\\server\\share\\");
  }
}

// The destination passes the wizard's rule whatever gave it, and is used
// only in its canonical form; the group stays inside the Programs folder.
TEST_F(SwitchChoicesTest, TheDestinationAndGroupRulesHoldForSwitchAndScriptAlike) {
  const struct {
    const char* defaultFolder;
    const char* line;
    int code;
    const char* dest;  // DestFolder afterwards
  } cases[] = {
      {"", "", kExitBadSwitches, ""},  // DefaultFolder missing, no /DIR
      {"Programs\\App", "", kExitBadSwitches, "Programs\\App"},
      {"C:\\Default", "/DIR=C:\\App17\\..\\App17b", kExitInstalled, "C:\\App17b"},
      {"C:\\Apps\\x\\..\\A", "", kExitInstalled, "C:\\Apps\\A"},
      {"C:\\Default", "/DIR=C:\\App.", kExitBadSwitches, "C:\\Default"},
      {"C:\\Default", "/DIR=C:\\..\\x", kExitBadSwitches, "C:\\Default"},
      {"C:\\Default", "\"/DIR=C:\\Apps\\A=B\"", kExitInstalled, "C:\\Apps\\A=B"},
      {"C:\\Default", "\"/GROUP=..\\..\\..\"", kExitBadSwitches, "C:\\Default"},
      {"C:\\Default", "/GROUP=\\Group", kExitBadSwitches, "C:\\Default"},
      {"C:\\Default", "/GROUP=C:\\Group", kExitBadSwitches, "C:\\Default"},
      {"C:\\Default", "/GROUP=..\\.. /NOICONS", kExitInstalled, "C:\\Default"},  // no shortcuts: no group
  };
  for (const auto& c : cases) {
    SetUp();
    model_.State.DestFolder = c.defaultFolder;
    EXPECT_EQ(Apply(c.line), c.code) << c.defaultFolder << " " << c.line;
    EXPECT_EQ(model_.State.DestFolder, c.dest) << c.defaultFolder << " " << c.line;
  }
}

// Each question of the run is answered by what it is, not by its words.
TEST(UnaskedAnswers, EachQuestionHasItsDocumentedAnswer) {
  const struct {
    BoxId id;
    BoxAnswer answer;
  } cases[] = {
      {BoxId::NeedDisk, kBoxCancel},
      {BoxId::VolumeMissing, kBoxCancel},
      {BoxId::IndexMissing, kBoxOk},
      {BoxId::ExtractionFailed, kBoxOk},
      {BoxId::RegistryError, kBoxYes},  // the rest of the registry step is left out
      // Retrying with no one to change anything would ask forever: skipped.
      {BoxId::CannotReplace, kBoxCancel},
      // A file in use is never waited for: it is replaced at the next restart.
      {BoxId::FileInUse, kBoxContinue},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnaskedAnswer({.Id = c.id, .Text = "words that do not matter", .Caption = "Other"}), c.answer)
        << static_cast<int>(c.id);
  EXPECT_EQ(UnaskedExistsAnswer(OverwriteMode::Never), ExistsChoice::Skip);
  EXPECT_EQ(UnaskedExistsAnswer(OverwriteMode::Always), ExistsChoice::Overwrite);
  EXPECT_EQ(UnaskedExistsAnswer(OverwriteMode::Older), ExistsChoice::OverwriteOlder);
}

TEST(ExitCodeNotes, TheFirstFailureStaysAndAnInstallationWins) {
  SetupModel model;
  EXPECT_EQ(FinalExitCode(model), kExitCancelled);
  NoteExit(model, kExitPackageDamaged);
  NoteExit(model, kExitFailed);
  EXPECT_EQ(FinalExitCode(model), kExitPackageDamaged);
  NoteExit(model, kExitInstalled);
  NoteExit(model, kExitFailed);  // an error after the installation
  EXPECT_EQ(FinalExitCode(model), kExitInstalled);
}

// "2026-12-12 14:03:07.250 " and some text.
bool Stamped(const std::string& line) {
  const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
  if (line.size() <= shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

// The run behind the reporter without a window, writing the log.
class LoggedRunTest : public InstallRunTest {
 protected:
  void TearDown() override { CloseSetupLog(); }
  RunOutcome RunWith(const std::string& line) {
    switches_ = ParseSetupSwitches(line);
    EXPECT_TRUE(OpenSetupLog(Path("setup.log")));
    UnattendedReporter reporter(nullptr, switches_);
    InstallRun run(model_, reporter, system_);
    outcome_ = run.Run();
    CloseSetupLog();
    return outcome_;
  }
  std::vector<std::string> LogLines() const { return SplitLines(ReadWholeFile(Path("setup.log"))); }
  bool Logged(const std::string& text) const {
    for (const std::string& line : LogLines())
      if (line.size() > 24 && line.compare(24, std::string::npos, text) == 0) return true;
    return false;
  }
  SetupSwitches switches_;
};

TEST_F(LoggedRunTest, EveryLineHasItsTimeAndExistingFilesTakeTheOverwriteSwitch) {
  const char* script =
      "\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n"
      "[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPath=Software\\T\r\n"
      "Name=Dir\r\nValue=%appfolder%\r\n";
  for (const char* line : {"/VERYSILENT /OVERWRITE=never", "/VERYSILENT /OVERWRITE=always"}) {
    Package(OneComponent(script), {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new b"}});
    ForceFolders(Path("dest"));
    WriteWholeFile(Dest("a.txt"), "old");
    Choose({"1"}, {"100"});
    ResetFakes();
    system_.CreateRegistryKey(kHkeyCurrentUser, "Software\\T");
    const bool always = std::string(line).find("always") != std::string::npos;
    EXPECT_EQ(RunWith(line), RunOutcome::Completed) << line;
    EXPECT_EQ(ReadWholeFile(Dest("a.txt")), always ? "new a" : "old") << line;
    EXPECT_TRUE(Logged(std::string("Question: File Exists; not asked, taken ") + (always ? "Overwrite" : "Skip")));
    EXPECT_TRUE(Logged("File " + Dest("a.txt") + (always ? ": extracted (5 bytes)" : ": kept, the existing file stays (5 bytes)")))
        << line;
    EXPECT_TRUE(Logged("File " + Dest("b.txt") + ": extracted (5 bytes)"));
    EXPECT_TRUE(Logged("Registry value HKEY_CURRENT_USER\\Software\\T \"Dir\" = \"" + Path("dest") + "\" (type 1)"));
    EXPECT_TRUE(Logged("Status: Initializing copying..."));
    EXPECT_TRUE(Logged("Run complete"));
    for (const std::string& logged : LogLines()) EXPECT_TRUE(Stamped(logged)) << logged;
  }
}

TEST_F(LoggedRunTest, AMissingVolumeFailsWithoutAsking) {
  Package(OneComponent("\"%appfolder%\\big.txt\"=\r\n"), {{"%appfolder%\\big.txt", std::string(1500, 'x')}}, 1000);
  ASSERT_TRUE(DeleteFileAt(Path("source\\Setup.z01")));
  Choose({"1"}, {"1500"});
  EXPECT_EQ(RunWith("/SILENT /SUPPRESSMSGBOXES"), RunOutcome::Aborted);
  EXPECT_TRUE(ui_.boxes.empty());  // the fake window was never passed
  EXPECT_TRUE(Logged("Message: Need Disk: Please insert the next disk.; not shown, taken Cancel"));
  EXPECT_TRUE(Logged("Run aborted"));
}

// Work skipped for another reason than the switches' choice fails the
// run, with a line naming each part: here a file that cannot be replaced
// and a shortcut that cannot be saved. The run still goes to its end.
TEST_F(LoggedRunTest, WorkLeftUndoneFailsTheRunWithALineForEachPart) {
  Package(OneComponent("\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n",
                       "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\b.txt\r\nname=B\r\n"),
          {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new b"}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("a.txt"), "old");
  Choose({"1"}, {"100"});
  system_.unreplaceable[Dest("a.txt")] = "access is denied";
  system_.failingLinks = {Path("programs\\Test Group\\B.lnk")};
  EXPECT_EQ(RunWith("/VERYSILENT /OVERWRITE=always"), RunOutcome::Incomplete);
  EXPECT_EQ(ExitCodeOf(outcome_), kExitIncomplete);
  EXPECT_EQ(system_.replaced, std::vector<std::string>{Dest("a.txt")});  // one attempt: nobody to retry for
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "old");
  EXPECT_TRUE(Logged("Message: File Exists: Setup cannot replace the file " + Dest("a.txt") +
                     " because access is denied.  Press Retry to try again, or Cancel to skip this file and "
                     "keep the one there.; not shown, taken Cancel"));
  EXPECT_TRUE(Logged("Not done: the file " + Dest("a.txt") + " (access is denied)"));
  EXPECT_TRUE(Logged("Not done: the shortcut " + Path("programs\\Test Group\\B.lnk")));
  EXPECT_TRUE(Logged("File " + Dest("b.txt") + ": extracted (5 bytes)"));
  EXPECT_TRUE(Logged("Run complete"));
}

const char* const kAandB = "\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n";

// The unattended default replaces what is older and never what is newer:
// the version resources of both files decide (a numeric comparison, part by
// part), and a file without one is replaced. The log names the rule and
// both versions for every existing file.
TEST_F(LoggedRunTest, TheDefaultRuleReplacesOnlyWhatIsOlder) {
  const struct {
    std::string installed, incoming;
    bool replaced;
    const char* line;  // the end of the rule's log line
  } cases[] = {
      {"version 1.0.0.0 old", "version 2.0.0.0 new", true, "installed version 1.0.0.0, new version 2.0.0.0: newer, replaced"},
      {"version 1.2.0.0 old", "version 1.10.0.0 new", true, "installed version 1.2.0.0, new version 1.10.0.0: newer, replaced"},
      {"version 2.0.0.0 old", "version 1.0.0.0 new", false,
       "installed version 2.0.0.0, new version 1.0.0.0: not newer, the installed file stays"},
      {"version 1.0.0.1 old", "version 1.0.0.0 new", false,
       "installed version 1.0.0.1, new version 1.0.0.0: not newer, the installed file stays"},
      {"version 2.0.0.0 old", "version 2.0.0.0 new", false,
       "installed version 2.0.0.0, new version 2.0.0.0: not newer, the installed file stays"},
      {"version 1.0.0.0 old", "new, without a version", false,
       "installed version 1.0.0.0, new version none: the new file has no version, the installed file stays"},
      {"old, without a version", "version 1.0.0.0 new", true,
       "installed version none, new version 1.0.0.0: the installed file has no version, replaced"},
      {"old, without a version", "new, without a version", true,
       "installed version none, new version none: the installed file has no version, replaced"},
  };
  for (const auto& c : cases) {
    RemoveTree(Path("dest"));
    ForceFolders(Path("dest"));
    Package(OneComponent("\"%appfolder%\\lib.dll\"=\r\n"), {{"%appfolder%\\lib.dll", c.incoming}});
    WriteWholeFile(Dest("lib.dll"), c.installed);
    Choose({"1"}, {"100"});
    ResetFakes();
    EXPECT_EQ(RunWith("/VERYSILENT"), RunOutcome::Completed) << c.line;
    EXPECT_EQ(ReadWholeFile(Dest("lib.dll")), c.replaced ? c.incoming : c.installed) << c.line;
    EXPECT_TRUE(Logged("Question: File Exists; not asked, taken Overwrite Older")) << c.line;
    EXPECT_TRUE(Logged("File " + Dest("lib.dll") + ": overwrite rule older; " + c.line)) << c.line;
    EXPECT_EQ(system_.replaced.size(), c.replaced ? 1u : 0u) << c.line;
    // The new file read beside the old one is gone either way.
    for (const FolderEntry& entry : ListFolder(Path("dest"))) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
  }
}

// A file that another program holds is never waited for: unattended, the
// new file waits beside it, scheduled to replace it at the next restart;
// the run needs a restart then, and the log names the holder and the file.
// The waiting file is no side file of a killed run: the next run into the
// folder keeps it.
TEST_F(LoggedRunTest, AFileInUseIsReplacedAtTheNextRestart) {
  for (const char* line : {"/VERYSILENT /OVERWRITE=always", "/VERYSILENT"}) {
    RemoveTree(Path("dest"));
    ForceFolders(Path("dest"));
    Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new b"}});
    WriteWholeFile(Dest("a.txt"), "old");
    Choose({"1"}, {"100"});
    ResetFakes();
    state_.AllowRestart = false;
    system_.unreplaceable[Dest("a.txt")] = kFileInUse;
    system_.holders[Dest("a.txt")] = {"Notes (process 42)", "Viewer (process 7)"};
    EXPECT_EQ(RunWith(line), RunOutcome::Completed) << line;
    EXPECT_TRUE(state_.AllowRestart) << line;
    EXPECT_EQ(system_.replaced, std::vector<std::string>{Dest("a.txt")}) << line;  // asked once, never again
    ASSERT_EQ(system_.atRestart.size(), 1u) << line;
    const std::string waiting = system_.atRestart[0].first;
    EXPECT_EQ(system_.atRestart[0].second, Dest("a.txt"));
    EXPECT_EQ(waiting, Path("dest\\~zpkrestart_a.txt.tmp"));
    EXPECT_EQ(ReadWholeFile(waiting), "new a");
    EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "old");
    EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "new b");
    EXPECT_TRUE(Logged("File " + Dest("a.txt") +
                       ": not replaced, another program uses it: Notes (process 42), Viewer (process 7)"))
        << line;
    EXPECT_TRUE(Logged("Message: File in Use: Setup cannot replace the file " + Dest("a.txt") +
                       " because another program uses it: Notes (process 42), Viewer (process 7).  Close the program "
                       "and press Try Again, press Continue to replace the file when the computer restarts, or Cancel "
                       "to skip this file and keep the one there.; not shown, taken Continue"))
        << line;
    EXPECT_TRUE(Logged("File " + Dest("a.txt") + ": replaced at the next restart by " + waiting)) << line;
    EXPECT_EQ(InstallRunTest::Logged(), (std::vector<std::string>{Dest("a.txt"), Dest("b.txt")})) << line;  // the undo log
    RemoveStaleSideFiles(Path("dest"));
    EXPECT_TRUE(FileExists(waiting)) << line;
  }
}

// A run that ends early takes back what it scheduled: the waiting file goes,
// so the rename scheduled for the restart finds nothing to move.
TEST_F(LoggedRunTest, ARolledBackRunLeavesNothingWaitingForTheRestart) {
  ForceFolders(Path("dest"));
  // b.txt is not in the package: its extraction fails after a.txt was scheduled.
  Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", "new a"}});
  WriteWholeFile(Dest("a.txt"), "old");
  Choose({"1"}, {"100"});
  ResetFakes();
  system_.unreplaceable[Dest("a.txt")] = kFileInUse;
  EXPECT_NE(RunWith("/VERYSILENT /OVERWRITE=always"), RunOutcome::Completed);
  ASSERT_EQ(system_.atRestart.size(), 1u);
  EXPECT_FALSE(FileExists(system_.atRestart[0].first));
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "old");
}

// What waits for the restart is the newest run's file: a second run that
// meets the file in use puts its own file in the waiting one's place (the
// rename already scheduled moves it), and a run that replaces the file at
// once removes the waiting file, so that the restart puts no older file back.
TEST_F(LoggedRunTest, OnlyTheLatestRunsFileWaitsForTheRestart) {
  const char* const contents[] = {"version 2", "version 3", "version 4"};
  const std::string waiting = Path("dest\\~zpkrestart_a.txt.tmp");
  for (size_t i = 0; i < 3; ++i) {
    Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", contents[i]}, {"%appfolder%\\b.txt", "b"}});
    ForceFolders(Path("dest"));
    if (i == 0) WriteWholeFile(Dest("a.txt"), "version 1");
    Choose({"1"}, {"100"});
    ResetFakes();
    if (i < 2) system_.unreplaceable[Dest("a.txt")] = kFileInUse;  // the third run finds it free
    EXPECT_EQ(RunWith("/VERYSILENT /OVERWRITE=always"), RunOutcome::Completed) << i;
    if (i < 2) {
      EXPECT_EQ(ReadWholeFile(waiting), contents[i]);
      EXPECT_EQ(system_.atRestart, (std::vector<std::pair<std::string, std::string>>{{waiting, Dest("a.txt")}}));
    }
  }
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "version 4");
  EXPECT_FALSE(FileExists(waiting));
  EXPECT_TRUE(Logged("File " + Dest("a.txt") + ": the replacement an earlier run left for the restart is dropped (" +
                     waiting + ")"));
}

// A run that drops an earlier run's waiting file and then ends early puts it
// back: the update the restart owes is not lost.
// Damaged data in the package is an extraction error (exit code 5), as the
// table of exit codes says; any other failure of the run is 1.
TEST(ExitCodes, ARunEndedByDamagedDataIsAnExtractionError) {
  EXPECT_EQ(ExitCodeOfRunError(EZlibDataError::Corrupted()), kExitAborted);
  EXPECT_EQ(ExitCodeOfRunError(EZlibInternalError::WithCode(-2)), kExitAborted);
  EXPECT_EQ(ExitCodeOfRunError(EInOutError::ReadBeyondEnd()), kExitAborted);
  EXPECT_EQ(ExitCodeOfRunError(EInOutError(0, "Cannot write C:\\a: the disk is full")), kExitFailed);
  EXPECT_EQ(ExitCodeOfRunError(Exception("Setup cannot install into C:\\a")), kExitFailed);
}

TEST_F(LoggedRunTest, ARolledBackRunPutsTheWaitingFileBack) {
  const std::string waiting = Path("dest\\~zpkrestart_a.txt.tmp");
  Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", "version 2"}, {"%appfolder%\\b.txt", "b"}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("a.txt"), "version 1");
  Choose({"1"}, {"100"});
  system_.unreplaceable[Dest("a.txt")] = kFileInUse;
  ASSERT_EQ(RunWith("/VERYSILENT /OVERWRITE=always"), RunOutcome::Completed);
  ASSERT_EQ(ReadWholeFile(waiting), "version 2");
  // The next run finds the file free, replaces it, then is cancelled at b.txt.
  Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", "version 3"}, {"%appfolder%\\b.txt", "b2"}});
  ResetFakes();
  ui_.existsAnswers = {ExistsChoice::Overwrite, ExistsChoice::Cancel};
  EXPECT_EQ(Run(), RunOutcome::Aborted);
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "version 1");
  EXPECT_EQ(ReadWholeFile(waiting), "version 2");
}

// Where the restart cannot take the file either, it is skipped: the run
// fails for it, nothing waits beside it, and no restart is asked for.
TEST_F(LoggedRunTest, AFileInUseThatCannotWaitForTheRestartIsSkipped) {
  Package(OneComponent(kAandB), {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new b"}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("a.txt"), "old");
  Choose({"1"}, {"100"});
  system_.unreplaceable[Dest("a.txt")] = kFileInUse;
  system_.atRestartCause = "access is denied";
  EXPECT_EQ(RunWith("/VERYSILENT"), RunOutcome::Incomplete);
  EXPECT_FALSE(state_.AllowRestart);
  EXPECT_TRUE(system_.atRestart.empty());
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "old");
  EXPECT_TRUE(Logged("File " + Dest("a.txt") + ": not replaced, another program uses it (the system cannot tell which)"));
  EXPECT_TRUE(Logged("File " + Dest("a.txt") + ": cannot be replaced at the next restart either, access is denied"));
  EXPECT_TRUE(Logged("Not done: the file " + Dest("a.txt") + " (another program uses it)"));
  for (const FolderEntry& entry : ListFolder(Path("dest"))) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
}

}  // namespace
}  // namespace zpk::testing
