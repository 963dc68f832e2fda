// The command line of setup.exe: the switches of unattended installs.
// Without any of them the program ignores its arguments except a first
// "/debug"; with one of them every argument must be a switch.
//
//   SetupSwitches s = ParseSetupSwitches(CommandLineArguments(Narrow(GetCommandLineW())));
//   if (!s.Error.empty()) ...   // kExitBadSwitches
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zpk {

// The answer that File Exists takes when no one is asked. Older (the
// default): an existing file with a version resource is replaced only by a
// newer version, one without is replaced.
enum class OverwriteMode { Never, Always, Older };

struct SetupSwitches {
  bool Debug = false;  // the first argument is exactly "/debug"
  bool Any = false;    // a switch of the list below was given (the scope's alone do not count)
  bool Silent = false;
  bool VerySilent = false;
  bool SuppressMsgBoxes = false;
  bool NoIcons = false;
  bool NoRestart = false;
  bool Help = false;
  bool AllUsers = false;     // /ALLUSERS: install for every user (where the script allows both)
  bool CurrentUser = false;  // /CURRENTUSER: install for this user alone (where the script allows both)
  // /ELEVATED: the setup started itself again with administrator rights;
  // one that still has none does not ask again.
  bool Elevated = false;
  OverwriteMode Overwrite = OverwriteMode::Older;
  unsigned Cpus = 0;  // /CPUS=n: the processors the copying may use (0: all)
  std::optional<std::string> Dir, Type, Components, Group, Password, Name, Company, Serial, Log;
  std::string Error;  // the first bad argument and why; empty when all are good

  // No wizard: the choices come from the switches.
  bool Unattended() const { return Silent || VerySilent; }
  // No question is shown: each takes its documented answer. /VERYSILENT
  // implies it (there is no window to ask in).
  bool AnswerQuestions() const { return SuppressMsgBoxes || VerySilent; }
};

// Splits the arguments at blanks outside double quotes; the quotes are
// removed ("/DIR="C:\Program Files\App"" gives /DIR=C:\Program Files\App).
std::vector<std::string> SplitArguments(const std::string& arguments);

// Switch names are taken without regard to case, in any order; a value
// follows "=" ("/TYPE=custom"). The last of a repeated switch counts.
SetupSwitches ParseSetupSwitches(const std::string& arguments);

// The text that /? shows.
extern const char* const kSwitchesHelp;

}  // namespace zpk
