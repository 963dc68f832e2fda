// The wizard's page rules: password, user information, destination, space
// figures, the choice of components, the summary text, the start-menu groups
// and the order of the Finish actions.
#include "choices/wizard_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

// The first argument is the setup's password and the second is what was typed. Case and trailing
// spaces count, and an empty setup password accepts any text.
TEST(WizardRules, PasswordIsComparedExactly) {
  EXPECT_TRUE(PasswordAccepted("Secret", "Secret"));
  EXPECT_FALSE(PasswordAccepted("Secret", "secret"));
  EXPECT_FALSE(PasswordAccepted("Secret", "Secret "));
  EXPECT_FALSE(PasswordAccepted("Secret", ""));
  EXPECT_TRUE(PasswordAccepted("", "anything"));
}

// Each field not marked optional needs at least one character, and a lone space is enough.
TEST(WizardRules, UserInfoNeedsTextInEveryRequiredFieldShownOrNot) {
  struct Case {
    bool nameOpt, companyOpt, serialOpt;
    const char *name, *company, *serial;
    bool complete;
  } cases[] = {
      {true, true, true, "", "", "", true},    // all optional: at once
      {false, true, true, "", "", "", false},  // a required name, shown or not
      {false, true, true, " ", "", "", true},  // spaces are text
      {false, false, false, "a", "b", "c", true}, {false, false, false, "a", "b", "", false},
  };
  // A fresh SetupState is used for each case, so only the three Optional flags differ from the
  // defaults.
  for (const Case& c : cases) {
    SetupState state;
    state.NameOptional = c.nameOpt;
    state.CompanyOptional = c.companyOpt;
    state.SerialOptional = c.serialOpt;
    EXPECT_EQ(UserInfoComplete(state, c.name, c.company, c.serial), c.complete)
        << c.name << "|" << c.company << "|" << c.serial;
  }
}

// A full path needs a letter drive with a colon and a backslash, or a UNC path whose server and
// share names are both non-empty. Drive-relative, rooted-without-drive, bare-name and digit-drive
// forms fail.
TEST(WizardRules, ADestinationMustBeAFullPath) {
  struct Case {
    const char* text;
    bool full;
  } cases[] = {
      {"C:\\Program Files\\App", true},
      {"c:\\", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\App", true},
      {"", false},
      {"C:", false},
      {"C:App", false},
      {"App", false},
      {"\\App", false},
      {"\\\\server", false},
      {"\\\\server\\", false},
      {"\\\\\\share", false},
      {"1:\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFullPath(c.text), c.full) << c.text;
}

// Every spelling that the system would take to another folder than the
// one shown, and what each becomes.
TEST(WizardRules, TheDestinationIsMadeCanonicalOrRefused) {
  // Dot and dot-dot components are resolved, doubled separators collapse, slashes become
  // backslashes, the drive letter is upper-cased and a trailing backslash is dropped. High bytes
  // pass through unchanged. "C:\App\.." is refused because it resolves to the bare root C:\, which
  // is itself refused.
  const struct {
    const char* text;
    const char* folder;  // nullptr: refused
  } cases[] = {
      {"C:\\App17\\..\\App17b", "C:\\App17b"},
      {"c:\\Apps\\.\\Pebble\\", "C:\\Apps\\Pebble"},
      {"C:\\Apps\\\\Pebble", "C:\\Apps\\Pebble"},
      {"C:/Apps/A=B", "C:\\Apps\\A=B"},
      {"\\\\server\\share\\App\\..\\Two", "\\\\server\\share\\Two"},
      {"C:\\Program Files\\Caf\xe9 \xc3\xa9", "C:\\Program Files\\Caf\xe9 \xc3\xa9"},
      {"C:\\App.", nullptr},
      {"C:\\App \\x", nullptr},
      {"C:\\App\\..\\..\\Windows", nullptr},
      {"C:\\App\\..", nullptr},
      {"C:\\", nullptr},
      {"C:\\a<b", nullptr},
      {"C:\\a\\b:stream", nullptr},
      {"\\\\?\\C:\\App", nullptr},
      {"\\\\.\\C:\\App", nullptr},
      {"\\\\server\\share", nullptr},
      {"", nullptr},
      {"App", nullptr},
      {"\\App", nullptr},
  };
  for (const auto& c : cases) {
    // The sentinel checks that a refused path leaves the output argument untouched.
    std::string folder = "unchanged";
    EXPECT_EQ(CanonicalFolder(c.text, folder), c.folder != nullptr) << c.text;
    EXPECT_EQ(folder, c.folder ? c.folder : "unchanged") << c.text;
  }
}

// Windows and anything below it are refused, while each root is refused only as itself. Matching
// ignores case and ignores a root's trailing backslash, so "C:\Users\" still refuses "C:\Users". A
// match must end at a separator, which is why C:\WindowsApps is accepted.
TEST(WizardRules, SystemFoldersAreNoDestination) {
  const SystemFolders system{.Windows = "C:\\WINDOWS",
                             .Roots = {"C:\\Program Files", "C:\\Program Files (x86)", "C:\\Users\\",
                                       "C:\\ProgramData"}};
  const struct {
    const char* folder;
    const char* refusedFor;  // empty: accepted
  } cases[] = {
      {"C:\\Windows", "C:\\WINDOWS"},
      {"c:\\windows\\System32", "C:\\WINDOWS"},
      {"C:\\Windows\\Temp\\App", "C:\\WINDOWS"},
      {"C:\\Program Files", "C:\\Program Files"},
      {"C:\\Program Files (x86)", "C:\\Program Files (x86)"},
      {"C:\\Users", "C:\\Users\\"},
      {"C:\\ProgramData", "C:\\ProgramData"},
      {"C:\\Program Files\\App", ""},  // a folder inside the roots is the usual place
      {"C:\\Users\\ann\\App", ""},
      {"C:\\WindowsApps", ""},  // only the folder itself and below
      {"D:\\Windows", ""},
  };
  for (const auto& c : cases) {
    const std::string refusal = SystemFolderRefusal(c.folder, system);
    // An empty refusedFor marks an accepted folder. Otherwise the message must name the folder as
    // typed and the known system spelling in parentheses.
    if (*c.refusedFor == '\0') {
      EXPECT_EQ(refusal, "") << c.folder;
    } else {
      EXPECT_NE(refusal.find(std::string(c.folder) + " is a folder of the system (" + c.refusedFor + ")"),
                std::string::npos)
          << c.folder << ": " << refusal;
    }
  }
  EXPECT_EQ(SystemFolderRefusal("C:\\Windows", SystemFolders{}), "");  // nothing known, nothing refused
}

// A group is a relative path below the programs folder. An empty group and a trailing backslash
// are accepted. Dot or dot-dot components, a leading separator, a drive, a trailing dot or space,
// slash separators and "|" are refused.
TEST(WizardRules, TheStartMenuGroupStaysInsideThePrograms) {
  for (const char* good : {"", "Sunrise Notes", "Vendor\\Sunrise", "Vendor\\Sunrise\\", "Caf\xe9"})
    EXPECT_TRUE(IsStartMenuGroup(good)) << good;
  for (const char* bad : {"..\\..\\..", "a\\..\\..\\b", "..", ".", "\\Group", "/Group", "C:\\Group", "C:Group",
                          "Group.", "Group ", "a/../../b", "a|b"})
    EXPECT_FALSE(IsStartMenuGroup(bad)) << bad;
}

TEST(WizardRules, SpaceFigures) {
  std::string asked;
  // The query answers only for the two roots, with 6291455 bytes, and -1 for any other root. asked
  // keeps the last root passed, so the tests can see which root was built.
  const FreeSpaceQuery query = [&asked](const std::string& root) -> int64_t {
    asked = root;
    return root == "c:\\" || root == "\\\\server\\share\\" ? 5 * 1048576 + 1048575 : -1;
  };
  // 6291455 / 1048576 rounds down to 5. The root passed keeps the drive letter's case and ends
  // with a backslash.
  EXPECT_EQ(AvailableMegabytes("c:\\App", query), 5);
  EXPECT_EQ(asked, "c:\\");
  // A share's own volume, not a drive taken from its first character.
  EXPECT_EQ(AvailableMegabytes("\\\\server\\share\\App", query), 5);
  EXPECT_EQ(asked, "\\\\server\\share\\");
  EXPECT_EQ(AvailableMegabytes("D:\\App", query), -1);  // unknown
  EXPECT_EQ(MegabytesText(-1), "unknown");
  // The first argument is the needed figure and the second the available one. A question is raised
  // only when the available figure is known and not above the needed one.
  EXPECT_FALSE(SpaceQuestionNeeded(1, -1));  // an unknown figure asks nothing
  EXPECT_TRUE(SpaceQuestionNeeded(1, 1));
  EXPECT_EQ(AvailableMegabytes("", query), 0);
  EXPECT_EQ(MegabytesText(5), "5 MB");

  const auto sized = [](const char* size, bool checked) {
    return Component{.Name = "c", .Checked = checked, .Size = ComponentSize::FromText(size)};
  };
  std::vector<Component> lists = {sized("1048576", false), sized("10", false), sized("1048575", true)};
  // Only checked components among the first count are summed. The checked 1048575 bytes make 0
  // whole megabytes, plus one gives 1, and the unchecked 1048576 is ignored.
  EXPECT_EQ(NeededMegabytes(lists, 3), 1);  // always one more than the whole megabytes
  // Sizes beyond 2 GiB, as the builder's --fix-sizes writes them.
  lists[2].Size = ComponentSize::FromText("5368709120");
  // 5368709120 bytes are 5120 MiB, plus one gives 5121, so the sum is not cut at 32 bits.
  EXPECT_EQ(NeededMegabytes(lists, 3), 5121);
  // The chosen-list overload counts every entry: 2 × 3221225472 bytes are 6144 MiB, plus one gives
  // 6145.
  EXPECT_EQ(NeededMegabytes(std::vector<ChosenComponent>{{1, ComponentSize::FromText("3221225472")},
                                                         {2, ComponentSize::FromText("3221225472")}}),
            6145);
  lists = {sized("1048576", true), sized("10", false), sized("5368709120", false)};
  // The checked 1048576 bytes make 1 MiB, plus one gives 2. The unchecked 5 GiB entry is left out.
  EXPECT_EQ(NeededMegabytes(lists, 3), 2);
  EXPECT_EQ(NeededMegabytes(lists, 0), 1);  // a script without Components counts none
  lists[0].Size = ComponentSize::FromText("12x");
  try {
    NeededMegabytes(lists, 3);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
  }
  // The question comes when available equals needed, not when it is one more.
  EXPECT_TRUE(SpaceQuestionNeeded(4, 4));
  EXPECT_FALSE(SpaceQuestionNeeded(4, 5));
}

// Components says 4 but only C1 to C3 exist, Extras has no Groups, and Help's Groups holds a
// non-digit. The cases below show Core in both Typical and Minimal and Help in Typical only.
const char* kScript =
    "[Application Files]\r\ndesc=the app\r\n"
    "[Files]\r\nComponents=4\r\nC1=Core\r\nC2=Help\r\nC3=Extras\r\n"
    "[Core]\r\nSize=100\r\nGroups=110\r\n[Help]\r\nSize=20\r\nGroups=10x\r\n[Extras]\r\nSize=3\r\n";

TEST(WizardRules, ChoiceOfComponentsByType) {
  struct Case {
    const char* name;
    bool customSupported;
    SetupType type;
    std::vector<bool> marks;
    std::vector<std::string> comps, sizes;
    bool debugLine;
  } cases[] = {
      // Extras has no Groups: in no type. Component 4 has no C4 key: in no type, size "0".
      {"typical", true, SetupType::Typical, {}, {"1", "2"}, {"100", "20"}, true},
      {"minimal", true, SetupType::Minimal, {}, {"1"}, {"100"}, true},
      {"custom", true, SetupType::Custom, {false, true, true, true}, {"2", "3", "4"}, {"20", "3", "0"}, false},
      {"custom, nothing marked", true, SetupType::Custom, {false, false, false, false}, {}, {}, false},
      {"no type pages", false, SetupType::Minimal, {}, {"1", "2", "3", "4"}, {"100", "20", "3", "0"}, false},
  };
  const IniFile script(kScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupModel model;
    model.State.CustomSupported = c.customSupported;
    model.State.Type = c.type;
    // Only Custom reads these marks. Components 2 to 4 are marked, so component 1 (Core) is left
    // out.
    for (const bool mark : c.marks) model.Components.push_back({.Checked = mark});
    // Running the choice twice checks that Chosen is replaced and not appended to.
    for (int round = 0; round < 2; ++round) {  // every arrival rebuilds the lists
      const auto line = ChooseComponents(script, model);
      std::vector<std::string> comps, sizes;
      for (const ChosenComponent& chosen : model.Chosen) {
        comps.push_back(std::to_string(chosen.Number));
        sizes.push_back(std::to_string(chosen.Size.Bytes()));
      }
      EXPECT_EQ(comps, c.comps);
      EXPECT_EQ(sizes, c.sizes);
      // The desc line from [Application Files] is returned only for Typical and Minimal with type
      // pages. Custom and the no-type-pages case return none.
      EXPECT_EQ(line.has_value(), c.debugLine);
      if (line) {
        EXPECT_EQ(*line, "the app");
      }
    }
  }
}

// The script is read again on arrival at Summary: its Components count is
// held to the same bound as at start-up, whatever the setup type.
TEST(WizardRules, ChoiceOfComponentsRefusesACountBeyondTheBound) {
  // The bound is 10000. The error must leave Chosen empty in both Typical and Custom.
  const IniFile script("[Files]\r\nComponents=2000000000\r\n");
  for (const SetupType type : {SetupType::Typical, SetupType::Custom}) {
    SetupModel model;
    model.State.CustomSupported = type == SetupType::Custom;
    model.State.Type = type;
    try {
      ChooseComponents(script, model);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "The setup script is damaged: [Files] Components is 2000000000, more than 10000");
    }
    EXPECT_TRUE(model.Chosen.empty());
  }
}

TEST(WizardRules, SummaryTextLineByLine) {
  const IniFile script(kScript);
  SetupModel model;
  model.State.DestFolder = "C:\\Apps\\Demo";
  model.State.StartMenuGroup = "Demo";
  model.State.UserName = "Ann";
  model.State.UserSerial = "42";
  // Number 9 has no C9 key in the script, and the summary shows the literal line "Error139" for
  // it.
  model.Chosen = {{1, {}}, {3, {}}, {9, {}}};
  SummaryText text = SummaryLines(script, model);
  EXPECT_TRUE(text.Complete);
  // A user field left empty gets no line, here the company. The lone "\r" closes the user section.
  EXPECT_EQ(text.Lines,
            (std::vector<std::string>{"Destination Path: \r\n C:\\Apps\\Demo\r\n", "StartMenu Path: \r\n Demo\r\n",
                                      "User information:", " Name: Ann", " Serial Number: 42", "\r",
                                      "Components:", " Core", " Extras", " Error139"}));
  // With NoIcons the start-menu line goes. With the user fields and choices empty, the user
  // section goes too, but the "Components:" header stays and Complete turns false.
  model.State.NoIcons = true;
  model.State.UserName.clear();
  model.State.UserSerial.clear();
  model.Chosen.clear();
  text = SummaryLines(script, model);
  EXPECT_FALSE(text.Complete);
  EXPECT_EQ(text.Lines, (std::vector<std::string>{"Destination Path: \r\n C:\\Apps\\Demo\r\n", "Components:"}));
}

TEST(WizardRules, StartMenuGroupsAreTheSubFoldersSortedByName) {
  const testing::TempFolder programs;
  for (const char* folder : {"beta", "Alpha", "gamma"}) ForceFolders(programs.Path(folder));
  WriteWholeFile(programs.Path("Old.dir"), "");
  WriteWholeFile(programs.Path("notes.txt"), "");
  // The file Old.dir is listed but notes.txt is not. Sorting ignores case, which puts gamma before
  // Old.dir.
  EXPECT_EQ(StartMenuGroups(programs.Path()), (std::vector<std::string>{"Alpha", "beta", "gamma", "Old.dir"}));
  // An empty path or a missing folder yields an empty list and no error.
  EXPECT_TRUE(StartMenuGroups("").empty());
  EXPECT_TRUE(StartMenuGroups(programs.Path("missing")).empty());
}

// Logs each Finish action in call order. RemoveTempFolder returns removeError, and ShellOpenAsUser
// returns shellAnswers.
class RecordedFinish : public FinishActions {
 public:
  int RemoveTempFolder(const std::string& folder) override {
    done.push_back("remove " + folder);
    return removeError;
  }
  bool ShellOpenAsUser(const std::string& file) override {
    done.push_back("open as user " + file);
    return shellAnswers;
  }
  void ShellOpen(const std::string& file) override { done.push_back("open " + file); }
  void Reboot() override { done.push_back("reboot"); }
  std::vector<std::string> done;
  int removeError = 0;
  bool shellAnswers = true;
};

TEST(WizardRules, FinishOrderAndTheAppFolder) {
  struct Case {
    const char* name;
    FinishChoices choices;
    bool allowRestart;
    int removeError;
    std::vector<std::string> done;
    // Defaults to true, so only a case that sets it makes the user shell fail.
    bool shellAnswers = true;
  } cases[] = {
      {"program, then readme, as the signed-in user",
       {true, true, false},
       false,
       0,
       {"remove T\\", "open as user D:\\App\\run.exe", "open as user D:\\App\\readme.txt"}},
      {"no shell to ask: opened from the setup itself",
       {true, true, false},
       false,
       0,
       {"remove T\\", "open as user D:\\App\\run.exe", "open D:\\App\\run.exe", "open as user D:\\App\\readme.txt",
        "open D:\\App\\readme.txt"},
       false},
      {"restart chosen and allowed", {false, false, true}, true, 0, {"remove T\\", "reboot"}},
      {"restart chosen, not allowed", {false, false, true}, false, 0, {"remove T\\"}},
      {"temporary folder stays", {true, true, true}, true, 5, {"remove T\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState state;
    state.TempFolder = "T\\";
    // %appfolder% expands to this folder without its trailing backslash, so "D:\App\" joined with
    // "\run.exe" gives "D:\App\run.exe".
    state.DestFolder = "D:\\App\\";  // one backslash between folder and file
    state.ProgramFile = "%appfolder%\\run.exe";
    state.ReadmeFile = "%appfolder%\\readme.txt";
    state.AllowRestart = c.allowRestart;
    RecordedFinish actions;
    actions.removeError = c.removeError;
    actions.shellAnswers = c.shellAnswers;
    EXPECT_EQ(RunFinish(state, c.choices, actions), c.removeError);
    EXPECT_EQ(actions.done, c.done);
  }
}

}  // namespace
}  // namespace zpk
