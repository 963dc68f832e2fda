// For whom a product is installed and with which rights: the script's
// setting with the switches, the registry lines one user may not write, the
// default folder of one user's install, and the elevated restart through a
// fake of the platform's request.
#include "script/install_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "engine/elevation.h"
#include "script/exit_codes.h"
#include "script/setup_switches.h"

namespace zpk {
namespace {

TEST(InstallScope, TheSettingTheSwitchesTheRightsAndTheAnswerDecide) {
  using enum ScopeSetting;
  constexpr std::optional<InstallScope> kMachine = InstallScope::Machine, kUser = InstallScope::User, kNone;
  const struct Case {
    ScopeSetting setting;
    const char* switches;
    bool elevated;
    std::optional<InstallScope> answer;  // the user's, when asked
    std::optional<InstallScope> scope;
    const char* error;
    bool asked;
  } cases[] = {
      {Machine, "", false, kUser, kMachine, "", false},
      {Machine, "/ALLUSERS", false, kUser, kMachine, "", false},
      {Machine, "/VERYSILENT /CURRENTUSER", true, kUser, kNone, "/CURRENTUSER: this setup installs for all users", false},
      {User, "/VERYSILENT", true, kMachine, kUser, "", false},
      {User, "/ALLUSERS", true, kMachine, kNone, "/ALLUSERS: this setup installs for the current user only", false},
      {Either, "/CURRENTUSER", true, kMachine, kUser, "", false},
      {Either, "/SILENT /ALLUSERS", false, kUser, kMachine, "", false},
      // Unattended without a switch: the rights it runs with.
      {Either, "/VERYSILENT", true, kUser, kMachine, "", false},
      {Either, "/SILENT", false, kMachine, kUser, "", false},
      // With windows the user answers, or cancels.
      {Either, "", false, kUser, kUser, "", true},
      {Either, "/debug", true, kMachine, kMachine, "", true},
      {Either, "", false, kNone, kNone, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.switches) + " setting " + std::to_string(static_cast<int>(c.setting)));
    bool asked = false;
    const ScopeDecision decision = DecideScope(c.setting, ParseSetupSwitches(c.switches), c.elevated, [&] {
      asked = true;
      return c.answer;
    });
    EXPECT_EQ(decision.Scope, c.scope);
    EXPECT_EQ(decision.Error.substr(0, std::string(c.error).size()), c.error) << decision.Error;
    EXPECT_EQ(decision.Error.empty(), std::string(c.error).empty());
    EXPECT_EQ(asked, c.asked);
  }
  // The key's values, case-free; anything else counts as the machine's.
  EXPECT_EQ(ParseScopeSetting(" User "), User);
  EXPECT_EQ(ParseScopeSetting("EITHER"), Either);
  EXPECT_EQ(ParseScopeSetting("users"), std::nullopt);
  EXPECT_EQ(ReadScopeSetting(IniFile("[General]\r\nInstallScope=everyone\r\n")), Machine);
  EXPECT_EQ(ReadScopeSetting(IniFile("")), Machine);
}

TEST(InstallScope, TheSwitchesForWhomLeaveOtherArgumentsIgnored) {
  // Alone they keep the old rule: arguments that are no switches are ignored.
  const SetupSwitches alone = ParseSetupSwitches("/debug something /ALLUSERS /elevated");
  EXPECT_EQ(alone.Error, "");
  EXPECT_FALSE(alone.Any);
  EXPECT_TRUE(alone.Debug && alone.AllUsers && alone.Elevated && !alone.CurrentUser);
  const SetupSwitches withOthers = ParseSetupSwitches("/VERYSILENT /CurrentUser");
  EXPECT_TRUE(withOthers.Any && withOthers.CurrentUser && withOthers.Error.empty());
  EXPECT_EQ(ParseSetupSwitches("/VERYSILENT /ALLUSERS /CURRENTUSER").Error,
            "/ALLUSERS and /CURRENTUSER: choose one of them");
  EXPECT_EQ(ParseSetupSwitches("/ALLUSERS /CURRENTUSER").Error, "/ALLUSERS and /CURRENTUSER: choose one of them");
  EXPECT_EQ(ParseSetupSwitches("/VERYSILENT /ALLUSERS=1").Error, "/ALLUSERS=1: takes no value");
}

TEST(InstallScope, RegistryLinesForTheMachinesKeysAreFoundAsTheRunWouldWriteThem) {
  const auto entry = [](const std::string& registry) {
    return FirstMachineRegistryEntry(IniFile("[Registry]\r\n" + registry));
  };
  EXPECT_EQ(entry("Regs=1\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\n"), 0);
  EXPECT_EQ(entry("Regs=2\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\n[Reg2]\r\nRoot=hkey_local_machine\r\n"), 2);
  EXPECT_EQ(entry("Regs=1\r\n[Reg1]\r\nRoot=HKEY_CLASSES_ROOT\r\n"), 1);
  // Left out (Do=0), or beyond the count: never written.
  EXPECT_EQ(entry("Regs=1\r\n[Reg1]\r\nDo=0\r\nRoot=HKEY_LOCAL_MACHINE\r\n[Reg2]\r\nRoot=HKEY_LOCAL_MACHINE\r\n"), 0);
  // A root the run does not know keeps the previous one's (at first
  // HKEY_CURRENT_USER's).
  EXPECT_EQ(entry("Regs=2\r\n[Reg1]\r\nDo=0\r\nRoot=HKEY_CURRENT_USER\r\n[Reg2]\r\nRoot=HKLM\r\n"), 0);
  EXPECT_EQ(entry("Regs=3\r\n[Reg1]\r\nRoot=HKEY_CLASSES_ROOT\r\nDo=0\r\n[Reg2]\r\nRoot=HKEY_LOCAL_MACHINE\r\nDo=0\r\n"
                  "[Reg3]\r\nRoot=HKLM\r\n"),
            0);
  // The run stops at an entry without a root: nothing after it is written.
  EXPECT_EQ(entry("Regs=2\r\n[Reg1]\r\nMethod=ADDPATH\r\n[Reg2]\r\nRoot=HKEY_LOCAL_MACHINE\r\n"), 0);
}

TEST(InstallScope, OneUsersDefaultFolderMovesFromProgramFilesToTheUsersOwn) {
  const std::string own = "C:\\Users\\Ann\\AppData\\Local\\Programs";
  EXPECT_EQ(ScopedDefaultFolder("%programfiles%\\Sunrise Notes", InstallScope::User, own), own + "\\Sunrise Notes");
  EXPECT_EQ(ScopedDefaultFolder("%programfiles%\\Sunrise Notes", InstallScope::Machine, own),
            "%programfiles%\\Sunrise Notes");
  EXPECT_EQ(ScopedDefaultFolder("D:\\Tools\\Notes", InstallScope::User, own), "D:\\Tools\\Notes");
  EXPECT_EQ(ScopedDefaultFolder("%programfiles%\\Notes", InstallScope::User, ""), "%programfiles%\\Notes");
}

// The platform's request, as a fake: what it was asked, what it answers.
class FakeElevation : public ElevationPort {
 public:
  bool elevated = false;
  std::optional<int> answer;  // none: declined
  std::string cause;
  std::vector<std::string> started;
  bool Elevated() override { return elevated; }
  std::optional<int> RunElevated(const std::string& arguments, std::string& why) override {
    started.push_back(arguments);
    why = cause;
    return answer;
  }
};

TEST(Elevation, TheRestartTakesTheArgumentsWholeAndEndsWithItsExitCodeOrTheRefusal) {
  const std::string what = "install Notes for all users of this computer";
  const std::string arguments = "/VERYSILENT \"/DIR=C:\\Program Files\\Notes\" /NAME=\"Ann Ex\" /ALLUSERS";
  FakeElevation port;
  // Not needed, or the rights are there: this process works, nobody is asked.
  for (const bool needed : {false, true}) {
    port.elevated = needed;
    const ElevationStep step = ElevateIfNeeded(needed, false, arguments, kExitNotElevated, what, port);
    EXPECT_TRUE(step.GoOn);
  }
  EXPECT_TRUE(port.started.empty());
  // Needed and missing: the same arguments, marked, and the run's exit code.
  port.elevated = false;
  for (const int code : {0, 8, 10}) {
    port.answer = code;
    const ElevationStep step = ElevateIfNeeded(true, false, arguments, kExitNotElevated, what, port);
    EXPECT_FALSE(step.GoOn);
    EXPECT_EQ(step.ExitCode, code);
    EXPECT_EQ(step.Refusal, "");
  }
  ASSERT_EQ(port.started.size(), 3u);
  EXPECT_EQ(port.started[0], arguments + " /ELEVATED");
  EXPECT_EQ(ElevateIfNeeded(true, false, "", kExitNotElevated, what, port).ExitCode, 10);
  EXPECT_EQ(port.started.back(), "/ELEVATED");
  // Declined: the message says what needed the rights and why none came.
  port.answer.reset();
  port.cause = "the request was declined";
  const ElevationStep declined = ElevateIfNeeded(true, false, arguments, kExitNotElevated, what, port);
  EXPECT_FALSE(declined.GoOn);
  EXPECT_EQ(declined.ExitCode, kExitNotElevated);
  EXPECT_EQ(declined.Refusal,
            "Setup needs administrator rights to install Notes for all users of this computer, and did not get them "
            "(the request was declined).");
  // The restart itself without rights (the platform grants none): it ends,
  // it does not ask again.
  const size_t asked = port.started.size();
  const ElevationStep again = ElevateIfNeeded(true, true, arguments + " /ELEVATED", kExitNotElevated, what, port);
  EXPECT_FALSE(again.GoOn);
  EXPECT_EQ(again.ExitCode, kExitNotElevated);
  EXPECT_NE(again.Refusal.find("started again with them, it still has none"), std::string::npos);
  EXPECT_EQ(port.started.size(), asked);
}

}  // namespace
}  // namespace zpk
