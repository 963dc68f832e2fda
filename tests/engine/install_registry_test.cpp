// The registry step natively against the fake registry: the
// cases that catch faults, the error boxes and their answers, the limits
// and the bytes of string values.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "common/system.h"
#include "tests/support/install_fixture.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

// The specified text with the key at fault on its second line.
const std::string kError109 =
    "SETUP.ZPK ERROR 109 [Script Error: Unknown Rootkey]\r\n"
    "[Reg1] Root is missing: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE\r\n"
    "A fatal error occured while accessing the windows registry.\r\n\r\n"
    "Do you want to skip creating registry values and continue with the installation? (not recommended)";
// Error 110 has the same box as error 109 but no line naming the entry; the tests expect it when
// ADDKEY targets a key that does not exist yet, or when a path or name is over its limit.
const std::string kError110 =
    "SETUP.ZPK ERROR 110 [Script Error: Registry Error]\r\n"
    "A fatal error occured while accessing the windows registry.\r\n\r\n"
    "Do you want to skip creating registry values and continue with the installation? (not recommended)";

// These are short names for the three root handles, so case tables and HasKey checks read like the
// script's own roots.
const uint32_t HKCR = kHkeyClassesRoot, HKCU = kHkeyCurrentUser, HKLM = kHkeyLocalMachine;

// Each case is a full package run through InstallRunTest, so an entry is judged by what it leaves
// in system_ and by the boxes and events recorded in ui_.
class RegistryTest : public InstallRunTest {
 protected:
  // Runs a script whose [Registry] lists `entries` (each the body of a
  // Reg<n> section), with one INI value after it to show the run goes on.
  RunOutcome RunEntries(const std::vector<std::string>& entries) {
    // Regs is set to entries.size() so it always matches the sections the loop writes: two entries
    // give Regs=2 followed by [Reg1] and [Reg2].
    std::string script = "[Registry]\r\nRegs=" + std::to_string(entries.size()) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i) script += "[Reg" + std::to_string(i + 1) + "]\r\n" + entries[i];
    // The trailing INI value is the probe for IniStepRan: it is written only if the run got past
    // the registry step.
    script += "[ini]\r\ninis=1\r\n[ini1]\r\nfile=" + Path("after.ini") + "\r\nsection=S\r\nname=N\r\nvalue=V\r\n";
    Package(script, {});
    return Run();
  }
  // The registry calls of the script's entries (without the uninstall
  // entry's, and the journal's name in HKLM).
  Events ScriptCalls() const {
    Events calls;
    // The run itself writes the uninstall entry and the journal's name, whatever the script says,
    // so those calls are dropped and only the script's entries are compared.
    for (const std::string& call : system_.calls)
      if (call.find(kUninstallKey) == std::string::npos && call.find(kJournalsKey) == std::string::npos)
        calls.push_back(call);
    return calls;
  }
  bool IniStepRan() const { return !system_.iniWrites.empty(); }
  // ASSERT_EQ on the count means a second box fails the test, so each error must be shown exactly
  // once.
  void ExpectError(const std::string& text) {
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].Text, text);
    EXPECT_EQ(ui_.boxes[0].Caption, "Registry Error");
    EXPECT_EQ(ui_.boxes[0].Buttons, BoxButtons::YesNo);
    EXPECT_EQ(ui_.boxes[0].Icon, BoxIcon::Error);
    // The second button, No, is the default, so a plain Enter does not skip the registry values.
    EXPECT_TRUE(ui_.boxes[0].SecondIsDefault);
  }
};

// This entry creates HKCU\Software\T; tests place it after a failing entry to see whether later
// entries still ran.
const char* kAddPath = "Root=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=Software\\T\r\n";

TEST_F(RegistryTest, AddPathThenAddKeyWritesTheValue) {
  ASSERT_EQ(
      RunEntries(
          {kAddPath,
           "Root=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\T\r\nNAME=Dir\r\nVALUE=C:\\App\r\nTYPE=1\r\n"}),
      RunOutcome::Completed);
  EXPECT_TRUE(system_.HasKey(HKCU, "Software\\T"));
  const FakeSystem::Value value = system_.Get(HKCU, "Software\\T", "Dir");
  EXPECT_EQ(value.type, 1u);
  // Type 1 data carries its zero byte: "C:\App" is 6 characters, stored as 7 bytes.
  EXPECT_EQ(value.bytes, std::string("C:\\App\0", 7));
  EXPECT_TRUE(ui_.boxes.empty());
}

// Root names match in any letter case; HKLM and HKEY_USERS raise no box but select no root of
// their own, so a first entry with them falls to HKCU.
TEST_F(RegistryTest, RootSelection) {
  struct Case {
    std::string root;  // the Root line, or none
    uint32_t expected;
  } cases[] = {{"Root=HKEY_CLASSES_ROOT\r\n", HKCR},
               {"Root=HKEY_LOCAL_MACHINE\r\n", HKLM},
               {"Root=hkey_local_machine\r\n", HKLM},
               {"Root=Hkey_Current_User\r\n", HKCU},
               {"Root=HKLM\r\n", HKCU},
               {"Root=HKEY_USERS\r\n", HKCU}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    // The fakes are reset for each case, so every run starts with an empty registry and no boxes.
    ResetFakes();
    ASSERT_EQ(RunEntries({c.root + "Method=ADDPATH\r\npath=K\r\n"}), RunOutcome::Completed);
    EXPECT_TRUE(system_.HasKey(c.expected, "K"));
    EXPECT_TRUE(ui_.boxes.empty());
  }
}

TEST_F(RegistryTest, AnUnknownRootKeepsThePreviousEntrysRoot) {
  // Reg2's HKLM and Reg3's empty Root= both keep Reg1's HKEY_LOCAL_MACHINE; only a missing Root
  // line is error 109.
  ASSERT_EQ(RunEntries({"Root=HKEY_LOCAL_MACHINE\r\nMethod=ADDPATH\r\npath=A\r\n",
                        "Root=HKLM\r\nMethod=ADDPATH\r\npath=B\r\n", "Root=\r\nMethod=ADDPATH\r\npath=C\r\n"}),
            RunOutcome::Completed);
  EXPECT_TRUE(system_.HasKey(HKLM, "B"));
  EXPECT_TRUE(system_.HasKey(HKLM, "C"));
}

// Yes leaves the rest out, and the run reports that work as not done.
TEST_F(RegistryTest, AMissingRootIsError109AndYesSkipsTheRest) {
  ui_.boxAnswers = {kBoxYes};
  // Answering Yes skips the remaining registry entries and the run ends as Incomplete rather than
  // Completed.
  ASSERT_EQ(RunEntries({"Method=ADDPATH\r\npath=A\r\n", kAddPath}), RunOutcome::Incomplete);
  ExpectError(kError109);
  EXPECT_TRUE(ScriptCalls().empty());  // neither the failing entry nor the next one
  // The INI write shows that the run went on after the skipped registry work.
  EXPECT_TRUE(IniStepRan());
}

// Two kinds of failure are checked here, a bad root text and ADDKEY on a key that does not exist;
// answered No, both abort the run.
TEST_F(RegistryTest, ErrorAnsweredNoTakesTheAbortPath) {
  for (const std::string& entry :
       {std::string("Root=error\r\nMethod=ADDPATH\r\npath=A\r\n"),
        std::string("Root=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Missing\r\nNAME=x\r\nVALUE=v\r\n")}) {
    ResetFakes();
    ui_.boxAnswers = {kBoxNo};
    EXPECT_EQ(RunEntries({entry, kAddPath}), RunOutcome::Aborted);
    EXPECT_EQ(ui_.events.back(), "end:aborted");
    if (entry.starts_with("Root=error")) {
      ASSERT_FALSE(ui_.boxes.empty());
      // The box names both the entry and the root text it could not use.
      EXPECT_NE(ui_.boxes.back().Text.find("\r\n[Reg1] Root is 'error': "), std::string::npos);
    }
    EXPECT_FALSE(IniStepRan());
    // Because of the abort, neither the later entry's key nor the INI step was ever reached.
    EXPECT_FALSE(system_.HasKey(HKCU, "Software\\T"));
  }
}

// Do=0 is read before the Root check, so the rootless entry raises no error 109 and only Reg2's
// create is recorded.
TEST_F(RegistryTest, DoZeroSkipsTheEntryEvenWithoutRoot) {
  ASSERT_EQ(RunEntries({"Do=0\r\nMethod=ADDPATH\r\npath=A\r\n", kAddPath}), RunOutcome::Completed);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(ScriptCalls(), Events{"create " + std::to_string(HKCU) + " Software\\T"});
}

TEST_F(RegistryTest, AddKeyBeforeTheKeyExistsIsError110AndYesSkipsTheRest) {
  ui_.boxAnswers = {kBoxYes};
  ASSERT_EQ(
      RunEntries({"Root=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\T\r\nNAME=x\r\nVALUE=v\r\n", kAddPath}),
      RunOutcome::Incomplete);
  ExpectError(kError110);
  // ADDKEY does not create a missing key; after Yes the key is still absent.
  EXPECT_FALSE(system_.HasKey(HKCU, "Software\\T"));
  EXPECT_TRUE(IniStepRan());
}

// Case by case: "(Default)" in any case, or no NAME at all, writes the unnamed value; a missing
// VALUE writes "error410c"; a missing TYPE means 1; TYPE accepts hex such as 0x7.
TEST_F(RegistryTest, ValueNamesTypesAndDefaults) {
  struct Case {
    std::string lines;
    std::string name;  // the value name written
    uint32_t type;
    std::string bytes;
  } cases[] = {
      {"NAME=(Default)\r\nVALUE=d\r\n", "", 1, std::string("d\0", 2)},
      {"NAME=(DEFAULT)\r\nVALUE=d\r\n", "", 1, std::string("d\0", 2)},
      {"VALUE=d\r\n", "", 1, std::string("d\0", 2)},
      {"NAME=n\r\n", "n", 1, std::string("error410c\0", 10)},
      {"NAME=n\r\nVALUE=%ProgramFiles%\r\nTYPE=2\r\n", "n", 2, std::string("%ProgramFiles%\0", 15)},
      {"NAME=n\r\nVALUE=1234\r\nTYPE=4\r\n", "n", 4, "1234"},
      {"NAME=n\r\nVALUE=abc\r\nTYPE=3\r\n", "n", 3, "abc"},
      {"NAME=n\r\nVALUE=a\r\nTYPE=0x7\r\n", "n", 7, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ResetFakes();
    // Key names and method names in lower case are accepted too.
    ASSERT_EQ(RunEntries({kAddPath, "root=hkey_current_user\r\nmethod=addkey\r\nPATH=Software\\T\r\n" + c.lines}),
              RunOutcome::Completed);
    const FakeSystem::Value value = system_.Get(HKCU, "Software\\T", c.name);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.bytes, c.bytes);
    EXPECT_TRUE(ui_.boxes.empty());
  }
}

// Mend: string data carries its terminating zero byte; other types do not.
TEST(RegistryValueBytes, StringTypesEndInAZeroByte) {
  // Only types 1 and 2 gain a zero byte: "abc" grows from 3 bytes to 4, an empty type 1 string
  // becomes one zero byte, and an empty type 0 string stays empty.
  EXPECT_EQ(RegistryValueBytes(1, "abc"), std::string("abc\0", 4));
  EXPECT_EQ(RegistryValueBytes(2, "%windir%"), std::string("%windir%\0", 9));
  EXPECT_EQ(RegistryValueBytes(1, ""), std::string("\0", 1));
  EXPECT_EQ(RegistryValueBytes(3, "abc"), "abc");
  EXPECT_EQ(RegistryValueBytes(4, "1234"), "1234");
  EXPECT_EQ(RegistryValueBytes(7, "a"), "a");
  EXPECT_EQ(RegistryValueBytes(0, ""), "");
}

TEST_F(RegistryTest, MissingPathsAndUnknownMethods) {
  // Three entries: one without a path, one with the unknown method ERASE, and one with no method
  // at all; the run still completes.
  ASSERT_EQ(RunEntries({"Method=ADDPATH\r\nRoot=HKEY_CURRENT_USER\r\n",
                        "Root=HKEY_CURRENT_USER\r\nMethod=ERASE\r\npath=X\r\n", "Root=HKEY_CURRENT_USER\r\n"}),
            RunOutcome::Completed);
  // Only the pathless ADDPATH reaches the registry, and it creates a key named error409a; the
  // other two entries make no call.
  EXPECT_EQ(ScriptCalls(), Events{"create " + std::to_string(HKCU) + " error409a"});
}

// Decision: a key path or value name longer than 256 characters is refused
// with error 110; a value text is not bound by that (it may hold a deep
// destination: the script's reader takes up to 1,023 characters).
TEST_F(RegistryTest, TextsLongerThanTheirLimitAreRefusedWithError110) {
  // The limit sits between 256 characters, which pass, and 257, which fail.
  const std::string fits(256, 'x'), over(257, 'x');
  struct Case {
    std::string path, name, value;
    bool written;
  } cases[] = {{"Software\\T", fits, fits, true},
               {"Software\\T", over, "v", false},
               {"Software\\T", "n", over, true},
               {"Software\\T", "n", std::string(IniFile::kMaxValue, 'x'), true},
               {"Software\\T\\" + std::string(246, 'k'), "n", "v", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.path.size()) + " " + std::to_string(c.name.size()) + " " +
                 std::to_string(c.value.size()));
    ResetFakes();
    ui_.boxAnswers = {kBoxYes};
    // The key is created first so that ADDKEY can fail only on length; this create is the test's
    // own call in the count at the end.
    system_.CreateRegistryKey(HKCU, c.path);
    ASSERT_EQ(RunEntries({"Root=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=" + c.path + "\r\nNAME=" + c.name +
                          "\r\nVALUE=" + c.value + "\r\n"}),
              c.written ? RunOutcome::Completed : RunOutcome::Incomplete);
    // A written type 1 value is its text plus the zero byte; a refused one is never stored, so Get
    // returns no bytes.
    EXPECT_EQ(system_.Get(HKCU, c.path, c.name).bytes.size(), c.written ? c.value.size() + 1 : 0u);
    if (c.written)
      EXPECT_TRUE(ui_.boxes.empty());
    else
      ExpectError(kError110);
    // A refused text never reaches the registry.
    EXPECT_EQ(ScriptCalls().size(), c.written ? 2u : 1u);  // with the test's own create
  }
}

TEST_F(RegistryTest, AKeyThatCannotBeCreatedEndsTheRunWithTheAccessorsError) {
  // The key is listed in lower case while the script writes Software\Locked; the exception message
  // keeps the script's case.
  system_.failingKeys = {"software\\locked"};
  try {
    RunEntries({"Root=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=Software\\Locked\r\n"});
    // This line is reached only if RunEntries returned without throwing.
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    // A failure to create a key is thrown out of Run instead of being offered as a Yes/No box.
    EXPECT_STREQ(e.what(), "Failed to create key Software\\Locked");
  }
  EXPECT_FALSE(IniStepRan());
  // The entry's second check, before its method, was the last before the rollback.
  const auto rolling = std::find(ui_.events.begin(), ui_.events.end(), "stat:Rolling back changes...");
  // This assert keeps rolling - 1 valid before it is read.
  ASSERT_NE(rolling, ui_.events.begin());
  ASSERT_NE(rolling, ui_.events.end());
  EXPECT_EQ(*(rolling - 1), "check");
}

TEST_F(RegistryTest, NoEntriesStillShowsTheStatusLines) {
  // With Regs=0 the [Registry] section has no entries.
  Package("[Registry]\r\nRegs=0\r\n", {});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_TRUE(ScriptCalls().empty());
  // The status line is shown once, even when there is nothing to write.
  EXPECT_EQ(ui_.Count("det:Updating Registry..."), 1u);
}

TEST_F(RegistryTest, CancelIsCheckedTwicePerPerformedEntryAndOncePerSkippedOne) {
  RunEntries({kAddPath, "Do=0\r\n", kAddPath});
  const auto registry = std::find(ui_.events.begin(), ui_.events.end(), "det:Updating Registry...");
  const auto ini = std::find(ui_.events.begin(), ui_.events.end(), "det:Creating INI-Files and applying new values...");
  // Two performed entries take two checks each and the Do=0 entry takes one, plus one before the
  // INI step: 2+1+2+1 = 6 checks between the two status lines.
  EXPECT_EQ(std::count(registry, ini, std::string("check")), 2 + 1 + 2 + 1);  // + the check before the INI values
}

}  // namespace
}  // namespace zpk::testing
