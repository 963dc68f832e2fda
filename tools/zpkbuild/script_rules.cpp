/*
 * Checks a setup script against the setup's own reading of it. StartUp packs the text alone and
 * runs the start-up reader, and the SetupModel it fills feeds the setup-type and path-variable
 * checks. The per-section checks read the script through `ini` for values and through ScriptLines
 * for the line of each finding, falling back to the section header when a key is absent. Every
 * finding goes through one Findings object, which appends "script:line: text" to the caller's
 * vectors.
 */
#include "zpkbuild/script_rules.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "common/errors.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/writer.h"
#include "script/path_variables.h"
#include "script/script_keys.h"
#include "script/setup_model.h"
#include "script/startup_reader.h"
#include "choices/wizard_rules.h"
#include "zpkbuild/package_tool.h"

namespace zpkbuild {

namespace {

using zpk::Format;

// The numbered sections read are never more than the script has sections;
// a count beyond them is reported by the text check.
constexpr int32_t kMostSections = 100000;

// Holds references to the script name and both output vectors, so it must not outlive the
// arguments it was built from.
class Findings {
 public:
  Findings(const std::string& script, std::vector<std::string>& errors, std::vector<std::string>& warnings)
      : script_(script), errors_(errors), warnings_(warnings) {}
  void Error(size_t line, const std::string& text) { errors_.push_back(Where(script_, line) + ": " + text); }
  void Warning(size_t line, const std::string& text) { warnings_.push_back(Where(script_, line) + ": " + text); }

 private:
  const std::string& script_;
  std::vector<std::string>& errors_;
  std::vector<std::string>& warnings_;
};

// The setup's start-up reading of the script, from a package of the script
// alone in a scratch folder, with fixed system folders and an empty
// registry. Answers the message of the exception that stopped it, or "".
std::string StartUp(const std::string& text, zpk::SetupModel& model) {
  // The package and temp subfolders are both created before the package is written and before the
  // reader is given TempDir.
  ScratchFolder scratch("-check");
  const std::string package = scratch.Path() + "package\\";
  zpk::ForceFolders(package);
  zpk::ForceFolders(scratch.Path() + "temp");
  // The package holds only the script text, so the reader runs without any of the files the script
  // names.
  zpk::WritePackage(package, {{"Setup.idx", "setup.zpk", text}});
  model.State.SourceFolder = package;
  zpk::StartupEnvironment env;
  env.TempDir = scratch.Path() + "temp\\";
  env.CurrentDir = "C:\\Setup";
  env.System.ProgramFiles = "C:\\Program Files";
  env.System.Windows = "C:\\Windows";
  env.System.WindowsSystem = "C:\\Windows\\System32";
  env.System.Temp = "C:\\Temp";
  // The callback ignores its arguments, never fills the output string and reports every lookup as
  // failed.
  env.ReadRegistry = [](uint32_t, const std::string&, const std::string&, std::string&) { return false; };
  try {
    // Any result other than kExtracted becomes this fixed message; an exception gives its own
    // message instead, and CheckScriptRules reports either one.
    if (zpk::RunStartupReader(model, env) != zpk::kExtracted) return "the script cannot be read from its package";
  } catch (const zpk::Exception& e) {
    return e.Message();
  }
  return "";
}

// The components as the setup reads them: [Files] C1 .. C<Components>.
struct Component {
  std::string Name;
  size_t Line;  // of its C<n> key
};

// Checks Groups, Size and Required of each listed component. A component whose section is missing
// is skipped here, and an absent key is checked against the same default the text shows, reported
// at the section header.
void CheckComponents(const zpk::IniFile& ini, const ScriptLines& lines, const std::vector<Component>& components,
                     Findings& findings) {
  for (const Component& c : components) {
    if (!ini.SectionExists(c.Name)) continue;  // reported by the text check
    const size_t section_line = lines.SectionLine(c.Name);
    const auto line_of = [&](const char* key) {
      const size_t line = lines.KeyLine(c.Name, key);
      return line ? line : section_line;
    };
    // Groups: the start-up converts the third character as a digit.
    const std::string groups = ini.ReadString(c.Name, "Groups", "111");
    // Only the third character decides the error: "10x" fails the conversion and is an error,
    // while "1x1" or "1011" convert and only get the warning.
    int32_t third = 0;
    if (!zpk::TryStrToInt(groups.size() >= 3 ? groups.substr(2, 1) : std::string(), third))
      findings.Error(line_of("Groups"),
                     Format("[%s] Groups is '%s': three digits 0 or 1; the setup stops reading the script here",
                            c.Name.c_str(), groups.c_str()));
    else if (groups.size() != 3 || groups.find_first_not_of("01") != std::string::npos)
      findings.Warning(line_of("Groups"), Format("[%s] Groups is '%s': three digits 0 or 1; the setup takes any "
                                                 "other character as 0",
                                                 c.Name.c_str(), groups.c_str()));
    // Size: the space figures and the run convert it, and stop on a bad one.
    const std::string size = ini.ReadString(c.Name, "Size", "0");
    try {
      // The byte count is discarded; the call is made only for the exception a bad Size throws.
      zpk::ComponentSize::FromText(size).Bytes();
    } catch (const zpk::Exception& e) {
      findings.Error(line_of("Size"), Format("[%s] Size is '%s': a whole number of bytes; the setup stops with "
                                             "\"%s\"",
                                             c.Name.c_str(), size.c_str(), e.Message().c_str()));
    }
    // A missing Required reads "0", so only a value that is present and is neither "0" nor "1" is
    // reported.
    const std::string required = ini.ReadString(c.Name, "Required", "0");
    if (required != "0" && required != "1")
      findings.Warning(line_of("Required"), Format("[%s] Required is '%s': the setup takes only 1 as required",
                                                   c.Name.c_str(), required.c_str()));
  }
}

// The page rules: what each setup type installs.
void CheckSetupTypes(const zpk::IniFile& ini, const ScriptLines& lines, zpk::SetupModel model, Findings& findings) {
  const char* const kFatal = "ends the setup with \"FATAL ERROR 095.K! NO COMPONENTS AVAILABLE\"";
  // The model is a copy, so setting Type and choosing components here leaves the caller's model
  // untouched. Without CustomSupported only the Custom choice is tried.
  if (!model.State.CustomSupported) {
    model.State.Type = zpk::SetupType::Custom;
    zpk::ChooseComponents(ini, model);
    if (model.Chosen.empty())
      findings.Warning(lines.KeyLine("Files", "Components"),
                       Format("[Files] Components is %d: no component to install %s",
                              ini.ReadInteger("Files", "Components", 1), kFatal));
    return;
  }
  // Each name leaves a parenthesis open that the message closes, giving "Typical (first character
  // of Groups)".
  const std::pair<zpk::SetupType, const char*> kTypes[] = {{zpk::SetupType::Typical, "Typical (first"},
                                                           {zpk::SetupType::Minimal, "Minimal (second"}};
  for (const auto& [type, name] : kTypes) {
    model.State.Type = type;
    zpk::ChooseComponents(ini, model);
    if (model.Chosen.empty())
      findings.Warning(lines.KeyLine("Files", "CustomSupported"),
                       Format("[Files] CustomSupported is on, but the setup type %s character of Groups) holds no "
                              "component: choosing it %s",
                              name, kFatal));
  }
  // Checks the key under the exact spelling that the message and its suggested line use.
  if (!ini.ValueExists("Setuptypes", "Typicial")) {
    const size_t line = lines.SectionLine("Setuptypes");
    findings.Warning(line ? line : lines.KeyLine("Files", "CustomSupported"),
                     "[Setuptypes] Typicial is missing: the setup type page shows the caption 'Typicial'; set "
                     "[Setuptypes] Typicial=Typical");
  }
}

// Keys that the table types as numbers: a value that is no number reads as
// the fallback. The counts are checked by the text check.
void CheckNumbers(const zpk::IniFile& ini, const ScriptLines& lines, const std::string& section, int32_t number,
                  Findings& findings) {
  // Numbered table sections end in '#', replaced by the number: "Reg#" with 3 gives "Reg3"; number
  // 0 keeps the section name as it is.
  const std::string name = number ? section.substr(0, section.size() - 1) + std::to_string(number) : section;
  for (const zpk::ScriptKey& row : zpk::ScriptKeys()) {
    if (row.Section != section) continue;
    const std::string key = row.Key;
    if (key == "Components" || key == "Regs" || key == "inis" || key == "sms") continue;
    if (row.Type != zpk::KeyType::Number && row.Type != zpk::KeyType::Flag && row.Type != zpk::KeyType::Colour)
      continue;
    // A value that parses reads the same with fallback 0 and fallback 1, so the two reads differ
    // only when the fallback was used: "abc" gives 0 and 1 and is reported, while "5" gives 5
    // twice and is not.
    if (!ini.ValueExists(name, key) || ini.ReadInteger(name, key, 0) == ini.ReadInteger(name, key, 1)) continue;
    findings.Warning(lines.KeyLine(name, key),
                     Format("[%s] %s is '%s', not a number: the setup reads %s", name.c_str(), key.c_str(),
                            ini.ReadString(name, key, "").c_str(), zpk::FallbacksOf(row).front().c_str()));
  }
}

void CheckRegistry(const zpk::IniFile& ini, const ScriptLines& lines, Findings& findings) {
  // The count is clamped so that a huge Regs value cannot drive the loop past kMostSections.
  const int32_t count = std::min(ini.ReadInteger("Registry", "Regs", 0), kMostSections);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string section = "Reg" + std::to_string(n);
    if (!ini.SectionExists(section)) continue;  // reported by the text check
    // Number checks run before the Do test, so they cover disabled entries too.
    CheckNumbers(ini, lines, "Reg#", n, findings);
    // A missing Do reads 1, so only an explicit 0 skips the Root and Method checks.
    if (ini.ReadInteger(section, "Do", 1) == 0) continue;
    const auto line_of = [&](const char* key) {
      const size_t line = lines.KeyLine(section, key);
      return line ? line : lines.SectionLine(section);
    };
    // The fallback "error" makes a missing Root and a literal "error" in any case the same error;
    // the message tells them apart with ValueExists.
    const std::string root = ini.ReadString(section, "Root", "error");
    const std::string upper = zpk::UpperCaseAscii(root);
    const char* const kRoots = "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE";
    if (upper == "ERROR")
      findings.Error(line_of("Root"),
                     Format("[%s] Root is %s: the setup stops with \"SETUP.ZPK ERROR 109 [Script Error: Unknown "
                            "Rootkey]\"; give %s",
                            section.c_str(),
                            ini.ValueExists(section, "Root") ? ("'" + root + "'").c_str() : "missing", kRoots));
    else if (upper != "HKEY_CLASSES_ROOT" && upper != "HKEY_CURRENT_USER" && upper != "HKEY_LOCAL_MACHINE")
      findings.Warning(line_of("Root"), Format("[%s] Root is '%s', not %s: the setup writes the entry under the "
                                               "previous entry's root",
                                               section.c_str(), root.c_str(), kRoots));
    // The comparison is made upper-cased, so "addkey" passes, and a missing Method reads "" and is
    // reported.
    const std::string method = zpk::UpperCaseAscii(ini.ReadString(section, "Method", ""));
    if (method != "ADDPATH" && method != "ADDKEY")
      findings.Warning(line_of("Method"),
                       Format("[%s] Method is '%s', not ADDPATH or ADDKEY: the setup does nothing with the entry",
                              section.c_str(), ini.ReadString(section, "Method", "").c_str()));
  }
}

// Path variables: each %name% of a value (of a file entry's key) against
// the variables that the setup replaces there.
class VariableCheck {
 public:
  VariableCheck(const zpk::IniFile& ini, const zpk::SetupState& state, const std::set<std::string>& components,
                Findings& findings)
      : ini_(ini), state_(state), components_(components), findings_(findings) {}

  // Looks up the key's table row, treated as a component key when the folded section name is a
  // listed component. Entry rows, whose table key begins with a quote, carry their variables in
  // the key; other rows carry them in the value.
  void Line(size_t number, const std::string& section, const std::string& key, const std::string& value) {
    const bool component = components_.count(zpk::LowerCaseAscii(section)) != 0;
    const zpk::ScriptKey* row = zpk::FindScriptKey(section, key, component);
    if (!row) return;  // a key the setup does not read: reported by the text check
    const bool entry = row->Key[0] == '"';
    const std::string& text = entry ? key : value;
    // An expandable registry value keeps the system's own %variables%.
    const bool expandable = std::string_view(row->Section) == "Reg#" && zpk::SameTextAscii(key, "VALUE") &&
                            ini_.ReadInteger(section, "TYPE", 1) == 2;
    // Scans for %name% pairs. A match is consumed whole; otherwise the scan resumes at the closing
    // '%', so in "50%%windir%" the empty "%%" is passed over and "%windir%" is still found.
    for (size_t from = 0; (from = text.find('%', from)) != std::string::npos;) {
      const size_t to = text.find('%', from + 1);
      if (to == std::string::npos) break;
      const std::string name = text.substr(from, to - from + 1);
      // The first character that is not a letter, digit or underscore after the opening '%' must
      // be the closing one, and at least one name character must come before it.
      if (name.size() > 2 && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_",
                                                    1) == name.size() - 1) {
        Variable(number, "[" + section + "] " + key, name, row->Variables, expandable);
        from = to + 1;
      } else {
        from = to;
      }
    }
  }

 private:
  // Matches the name against kPathVariableNames both exactly and case-folded. An unknown name is
  // reported only for keys that take variables and that are not expandable registry values.
  void Variable(size_t line, const std::string& where, const std::string& name, zpk::KeyVariables variables,
                bool expandable) {
    using enum zpk::KeyVariables;
    const auto* const begin = std::begin(zpk::kPathVariableNames);
    const auto* const end = std::end(zpk::kPathVariableNames);
    const auto* exact = std::find(begin, end, name);
    const auto* folded = std::find_if(begin, end, [&](const char* v) { return zpk::SameTextAscii(v, name); });
    if (folded == end) {
      if (variables != None && !expandable)
        findings_.Warning(line, Format("%s uses %s, which is no path variable: the setup leaves it as written",
                                       where.c_str(), name.c_str()));
      return;
    }
    // The finish files are lower-cased before they are expanded.
    if (variables == StartupApp) exact = folded;
    if (exact == end) {
      findings_.Warning(line, Format("%s uses %s: the setup replaces path variables only as written, in lower "
                                     "case; write %s",
                                     where.c_str(), name.c_str(), *folded));
      return;
    }
    // The position in kPathVariableNames decides replacement: Startup keys replace the first four
    // names, StartupApp keys the first five, and All keys every one.
    const size_t index = static_cast<size_t>(exact - begin);
    const bool replaced = variables == All || (variables == Startup && index < 4) ||
                          (variables == StartupApp && index < 5);
    if (!replaced) {
      findings_.Warning(line, Format("%s uses %s, which the setup does not replace in this key (%s)", where.c_str(),
                                     name.c_str(), zpk::KeyVariablesText(variables)));
      return;
    }
    const std::pair<const char*, bool> kAsked[] = {{"name", state_.AskName},
                                                   {"company", state_.AskCompany},
                                                   {"serial number", state_.AskSerial}};
    // Positions 5 to 7 pair in order with the kAsked and kKeys rows; for position 6 the message
    // names "company" and "Company" and depends on AskCompany together with ShowUserdata.
    if (index >= 5 && index <= 7 && !(state_.ShowUserdata && kAsked[index - 5].second)) {
      const char* const kKeys[] = {"Name", "Company", "Serial"};
      findings_.Warning(line, Format("%s uses %s, but the user information page does not ask for the %s "
                                     "([Userdata] Show=1 and %s=1): it is replaced by nothing",
                                     where.c_str(), name.c_str(), kAsked[index - 5].first, kKeys[index - 5]));
    }
  }

  // Reference members; the check must not outlive the ini, state, name set and findings it was
  // given.
  const zpk::IniFile& ini_;
  const zpk::SetupState& state_;
  const std::set<std::string>& components_;
  Findings& findings_;
};

// Only blanks count around the names here, as in the script reader.
std::string Trimmed(const std::string& text) {
  // Strips space, tab, CR and 0x1A at both ends; text made only of these gives "".
  const size_t from = text.find_first_not_of(" \t\r\x1a");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t\r\x1a") - from + 1);
}

// Walks the raw lines rather than the ini, so that each key is reported at the line where it
// stands, and passes the value as the ini reads it.
void CheckVariables(const zpk::IniFile& ini, const ScriptLines& lines, const zpk::SetupState& state,
                    const std::set<std::string>& components, Findings& findings) {
  VariableCheck check(ini, state, components, findings);
  std::string section;
  std::set<std::string> seen;
  bool first = true;  // the first of repeated sections is the one read
  for (size_t i = 0; i < lines.Lines().size(); ++i) {
    const std::string line = Trimmed(lines.Lines()[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Without a ']', rfind gives npos and the name runs to the end of the line.
      section = Trimmed(line.substr(1, line.rfind(']') - 1));
      first = seen.insert(zpk::LowerCaseAscii(section)).second;
      continue;
    }
    const size_t equals = line.find('=');
    // Lines without '=', keys of later repeats of a section and every key of [Build] are not
    // checked.
    if (!first || equals == std::string::npos || zpk::SameTextAscii(section, "Build")) continue;
    const std::string key = Trimmed(line.substr(0, equals));
    check.Line(i + 1, section, key, ini.ReadString(section, key, ""));
  }
}

}  // namespace

// StartUp runs first because its model feeds the setup-type and variable checks.
void CheckScriptRules(const std::string& script, const std::string& text, const zpk::IniFile& ini,
                      const ScriptLines& lines, std::vector<std::string>& errors, std::vector<std::string>& warnings) {
  Findings findings(script, errors, warnings);
  zpk::SetupModel model;
  const std::string failure = StartUp(text, model);
  // A bad Groups value is reported at its line below.
  if (!failure.empty() && failure.find("] Groups is '") == std::string::npos)
    findings.Error(0, "the setup cannot start with this script: " + zpk::ReplaceAll(failure, "\r\n", " "));

  std::vector<Component> components;
  std::set<std::string> component_names;  // folded
  // Missing C<n> keys inside the walked range are skipped here, not reported.
  const int32_t count = ComponentsToWalk(ini, lines);
  for (int32_t i = 1; i <= count; ++i) {
    const std::string key = "C" + std::to_string(i);
    if (!ini.ValueExists("Files", key)) continue;
    components.push_back({ini.ReadString("Files", key, ""), lines.KeyLine("Files", key)});
    // Names are folded so that VariableCheck can match sections case-insensitively.
    component_names.insert(zpk::LowerCaseAscii(components.back().Name));
  }
  CheckComponents(ini, lines, components, findings);
  // Setup types are checked only when StartUp read the script through, since they use the model it
  // filled.
  if (failure.empty()) CheckSetupTypes(ini, lines, model, findings);

  // The unnumbered sections are checked with number 0, so their own names are used.
  for (const char* section : {"General", "Background", "Userdata", "Files", "Finish"})
    CheckNumbers(ini, lines, section, 0, findings);
  // The ini# and sm# sections are counted by [ini] inis and [Startmenu] sms, clamped like Regs:
  // sms=2 checks sm1 and sm2.
  for (const auto& [section, prefix] : {std::pair{"ini", "ini#"}, std::pair{"Startmenu", "sm#"}}) {
    const int32_t n = std::min(ini.ReadInteger(section, section == std::string("ini") ? "inis" : "sms", 0),
                               kMostSections);
    for (int32_t i = 1; i <= n; ++i) CheckNumbers(ini, lines, prefix, i, findings);
  }
  CheckRegistry(ini, lines, findings);
  // Runs whether or not the start-up finished, with whatever State the model holds.
  CheckVariables(ini, lines, model.State, component_names, findings);

  // What the wizard starts with.
  if (!ini.ValueExists("Files", "DefaultFolder")) {
    // Without a [Files] section the line is 0 and the finding names the script alone.
    const size_t line = lines.SectionLine("Files");
    findings.Warning(line, "[Files] DefaultFolder is missing: the wizard starts with an empty destination, and "
                           "unattended installs need /DIR");
  }
  // Each page flag is paired with the [Build] key that must name its file.
  const std::pair<const char*, const char*> kPages[] = {{"ShowReadme", "Readme"}, {"ShowLicense", "License"}};
  for (const auto& [flag, file] : kPages)
    if (ini.ReadBool("General", flag, false) && ini.ReadString("Build", file, "").empty())
      findings.Warning(lines.KeyLine("General", flag),
                       Format("[General] %s is on, but [Build] %s packs no file: the setup does not show the page",
                              flag, file));
  // Each picture key is paired with the [Build] key that must pack its picture.
  const std::pair<const char*, const char*> kPictures[] = {{"logo", "Logo"}, {"Bill", "Billboard"}};
  for (const auto& [name, file] : kPictures)
    if (!ini.ReadString("Background", name, "").empty() && ini.ReadString("Build", file, "").empty())
      findings.Warning(lines.KeyLine("Background", name),
                       Format("[Background] %s names a picture, but [Build] %s packs none: the setup shows nothing "
                              "there",
                              name, file));
}

}  // namespace zpkbuild
