/*
 * Turns setup.exe's command line into a SetupSwitches record. ParseSetupSwitches splits the text
 * with SplitArguments, decides with IsSwitchName whether any switch of ours is present, and then
 * hands each argument to TakeArgument. TakeArgument matches an argument against the flag table,
 * the two switches with checked values and the value table, and writes through member pointers.
 * Only the first failing argument's reason is kept. The checks for both scope switches and for the
 * /TYPE value run after every argument is taken, so a repeated /TYPE is judged by its last value.
 */
#include "script/setup_switches.h"

#include <cstdlib>

#include "common/strings.h"

namespace zpk {

const char* const kSwitchesHelp =
    "Setup switches (any order, any case; quote values with blanks):\r\n\r\n"
    "/SILENT\tno wizard, only the progress window\r\n"
    "/VERYSILENT\tno window at all (implies /SUPPRESSMSGBOXES)\r\n"
    "/DIR=\"folder\"\tthe destination folder\r\n"
    "/TYPE=typical|minimal|custom\tthe setup type\r\n"
    "/COMPONENTS=\"a,b\"\tcomponents by section name or number (Custom)\r\n"
    "/GROUP=\"name\"\tthe start-menu group\r\n"
    "/NOICONS\tno start-menu entries\r\n"
    "/PASSWORD=text  /NAME=text  /COMPANY=text  /SERIAL=text\r\n"
    "/SUPPRESSMSGBOXES\tno questions: each takes its documented answer\r\n"
    "/OVERWRITE=older|always|never\tthe answer for existing files (default older: a file with a version is "
    "replaced only by a newer one)\r\n"
    "/LOG=\"file\"\ta log of everything done\r\n"
    "/NORESTART\tno restart, even when one is needed\r\n"
    "/CPUS=n\tthe processors the copying may use (1: one, no reading ahead)\r\n"
    "/ALLUSERS  /CURRENTUSER\tfor every user, or for you alone (where the setup allows both)\r\n\r\n"
    "Exit codes: 0 installed, 1 failed, 2 bad switches, 3 package missing or damaged, 4 cancelled, "
    "5 aborted at a question, 6 wrong password or user data missing, 7 not enough space, "
    "8 installed, restart needed, 9 another setup running, 10 installed with work left undone, "
    "12 package altered, 13 administrator rights refused.";

std::vector<std::string> SplitArguments(const std::string& arguments) {
  std::vector<std::string> parts;
  std::string part;
  // `any` marks that a part has begun, so an empty quoted pair still gives an argument while runs
  // of blanks give none: `a  "" b` gives "a", "", "b".
  bool quoted = false, any = false;
  for (const char c : arguments) {
    // A quote only toggles the mode and is never kept, so it may sit inside an argument:
    // /DIR="C:\A B" stays one part.
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) parts.push_back(part);
      part.clear();
      any = false;
    } else {
      part += c;
      any = true;
    }
  }
  // The last part has no blank after it to push it.
  if (any) parts.push_back(part);
  return parts;
}

namespace {

struct FlagSwitch {
  const char* name;
  bool SetupSwitches::*flag;
};
// The names are lower case because TakeArgument compares them with the lower-cased name of the
// argument.
constexpr FlagSwitch kFlags[] = {
    {"/silent", &SetupSwitches::Silent},       {"/verysilent", &SetupSwitches::VerySilent},
    {"/suppressmsgboxes", &SetupSwitches::SuppressMsgBoxes}, {"/noicons", &SetupSwitches::NoIcons},
    {"/norestart", &SetupSwitches::NoRestart}, {"/?", &SetupSwitches::Help},
    {"/allusers", &SetupSwitches::AllUsers},   {"/currentuser", &SetupSwitches::CurrentUser},
    {"/elevated", &SetupSwitches::Elevated},
};

struct ValueSwitch {
  const char* name;
  std::optional<std::string> SetupSwitches::*value;
  // When false, an empty value after = is refused (/DIR=, /TYPE=, /LOG=); the others take it, so
  // /GROUP= sets Group to "".
  bool mayBeEmpty;
};
constexpr ValueSwitch kValues[] = {
    {"/dir", &SetupSwitches::Dir, false},           {"/type", &SetupSwitches::Type, false},
    {"/components", &SetupSwitches::Components, true}, {"/group", &SetupSwitches::Group, true},
    {"/password", &SetupSwitches::Password, true},  {"/name", &SetupSwitches::Name, true},
    {"/company", &SetupSwitches::Company, true},    {"/serial", &SetupSwitches::Serial, true},
    {"/log", &SetupSwitches::Log, false},
};

// One argument into the switches; the reason when it is not a good switch.
std::string TakeArgument(const std::string& argument, SetupSwitches& s) {
  // The name is everything before the first '=' and is compared lower-cased; the value keeps its
  // case and may itself hold '='. Without '=', substr(0, npos) makes the whole argument the name.
  const size_t equals = argument.find('=');
  const std::string name = LowerCaseAscii(argument.substr(0, equals));
  const std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
  for (const FlagSwitch& flag : kFlags) {
    if (name != flag.name) continue;
    // Any '=' is refused, even with nothing after it: "/silent=" fails.
    if (equals != std::string::npos) return argument + ": takes no value";
    s.*flag.flag = true;
    return {};
  }
  if (name == "/overwrite") {
    const std::string mode = LowerCaseAscii(value);
    if (mode != "always" && mode != "never" && mode != "older")
      return argument + ": the value must be older, always or never";
    s.Overwrite = mode == "always" ? OverwriteMode::Always : mode == "never" ? OverwriteMode::Never : OverwriteMode::Older;
    return {};
  }
  if (name == "/cpus") {
    // strtoul alone would take leading blanks and signs and stop at the first other character; the
    // digit check refuses those, and the range refuses 0. A digit string too long for unsigned
    // long saturates and fails the range. /CPUS=08 gives 8; /CPUS=-1 fails.
    const unsigned long count = std::strtoul(value.c_str(), nullptr, 10);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || count < 1 || count > 64)
      return argument + ": the value must be a number of processors from 1 to 64";
    s.Cpus = static_cast<unsigned>(count);
    return {};
  }
  for (const ValueSwitch& v : kValues) {
    if (name != v.name) continue;
    if (equals == std::string::npos || (value.empty() && !v.mayBeEmpty)) return argument + ": needs a value after =";
    // A repeated switch overwrites the earlier value, so the last one counts.
    s.*v.value = value;
    return {};
  }
  // Any other argument fails, a plain word too; this is reached only when Any is set or the
  // argument is a scope switch.
  return argument + ": unknown switch";
}

// The scope's switches and the elevated restart's mark choose for whom, not
// how: alone they leave the other arguments ignored, as without switches
// (the restart passes the arguments on whole, whatever they were).
bool IsScopeSwitch(const std::string& argument) {
  // The whole argument is compared, so "/allusers=1" is no scope switch: IsSwitchName counts it
  // through the flag table, and TakeArgument then refuses its value.
  const std::string name = LowerCaseAscii(argument);
  return name == "/allusers" || name == "/currentuser" || name == "/elevated";
}

bool IsSwitchName(const std::string& argument) {
  if (IsScopeSwitch(argument)) return false;
  const std::string name = LowerCaseAscii(argument.substr(0, argument.find('=')));
  // These two have no table row, so they are named here.
  if (name == "/overwrite" || name == "/cpus") return true;
  for (const FlagSwitch& flag : kFlags)
    if (name == flag.name) return true;
  for (const ValueSwitch& v : kValues)
    if (name == v.name) return true;
  return false;
}

}  // namespace

SetupSwitches ParseSetupSwitches(const std::string& arguments) {
  SetupSwitches s;
  const std::vector<std::string> parts = SplitArguments(arguments);
  // Exact and case-sensitive, and only in the first position.
  s.Debug = !parts.empty() && parts[0] == "/debug";
  // Any is settled before any argument is taken, so one switch anywhere makes every argument,
  // earlier ones too, be checked.
  for (const std::string& part : parts) s.Any = s.Any || IsSwitchName(part);
  // Without a switch of ours the arguments are ignored, as they always were
  // (but for the scope's switches, which choose for whom, not how).
  for (size_t i = 0; i < parts.size(); ++i) {
    // A leading /debug is skipped, else it would be an unknown switch; without Any only the scope
    // switches are taken.
    if ((i == 0 && s.Debug) || (!s.Any && !IsScopeSwitch(parts[i]))) continue;
    const std::string reason = TakeArgument(parts[i], s);
    if (!reason.empty() && s.Error.empty()) s.Error = reason;
  }
  if (s.AllUsers && s.CurrentUser && s.Error.empty())
    s.Error = "/ALLUSERS and /CURRENTUSER: choose one of them";
  // Type is kept lower-cased, so its readers compare it in lower case.
  if (s.Type) {
    *s.Type = LowerCaseAscii(*s.Type);
    if (*s.Type != "typical" && *s.Type != "minimal" && *s.Type != "custom" && s.Error.empty())
      s.Error = "/TYPE=" + *s.Type + ": the value must be typical, minimal or custom";
  }
  return s;
}

}  // namespace zpk
