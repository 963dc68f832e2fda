/*
 * Holds the table of every key a script may carry, with its section, type, fallback text and which
 * path variables its value takes. Lookups fold numbered sections and keys such as "Reg12" or "C3"
 * to a "#" pattern and compare case-free. In a component section, any key not listed maps to the
 * file-entry row, the one whose key starts with a quote. FallbacksOf splits a row's "|"-separated
 * fallback text.
 */
#include "script/script_keys.h"

#include "common/strings.h"

namespace zpk {

namespace {

using enum KeyType;
using enum KeyVariables;

// In the order of the guide's sections.
const std::vector<ScriptKey> kKeys = {
    {"General", "Appname", Text, ""},
    {"General", "Password", Text, ""},
    {"General", "ShowReadme", Flag, "0"},
    {"General", "ShowLicense", Flag, "0"},
    {"General", "ShowDestination", Flag, "1"},
    {"General", "DefaultStartMenu", Text, ""},
    {"General", "UninstallString", Text, "(Appname)"},
    {"General", "UndoFileName", Text, "uninstall.uni", All},
    {"General", "Publisher", Text, "", All},
    {"General", "DisplayVersion", Text, "", All},
    {"General", "URLInfoAbout", Text, "", All},
    {"General", "InstallScope", Text, "machine"},
    {"Background", "Caption", Text, ""},
    {"Background", "Color1", Colour, "0x808000"},
    {"Background", "Color2", Colour, "0x808000"},
    {"Background", "Color3", Colour, "0x808000"},
    {"Background", "Show", Flag, "1"},
    {"Background", "ShowCaption", Flag, "1"},
    {"Background", "lbl", Text, ""},
    {"Background", "lblFont", Text, "Arial"},
    {"Background", "lblFontSize", Number, "16"},
    {"Background", "lblFontColor", Colour, "0"},
    {"Background", "lblShadowColor", Colour, "0x80000005"},
    {"Background", "lblFontStyle", Text, "0000"},
    {"Background", "lbl2", Text, ""},
    {"Background", "lbl2Font", Text, "Arial"},
    {"Background", "lbl2FontSize", Number, "10"},
    {"Background", "lbl2FontColor", Colour, "0"},
    {"Background", "lbl2FontStyle", Text, "0000"},
    {"Background", "lblCr", Text, ""},
    {"Background", "lblCrFont", Text, "Arial"},
    {"Background", "lblCrFontSize", Number, "10"},
    {"Background", "lblCrFontColor", Colour, "0"},
    {"Background", "lblCrFontStyle", Text, "0000"},
    {"Background", "logo", Text, ""},
    {"Background", "Bill", Text, ""},
    {"Background", "ShowBill", Flag, "0", All},
    {"Userdata", "Show", Flag, "0"},
    {"Userdata", "Name", Flag, "0"},
    {"Userdata", "Company", Flag, "0"},
    {"Userdata", "Serial", Flag, "0"},
    {"Userdata", "NameOpt", Flag, "1"},
    {"Userdata", "CompanyOpt", Flag, "1"},
    {"Userdata", "SerialOpt", Flag, "1"},
    {"Files", "DefaultFolder", Path, "", Startup},
    {"Files", "DF_ROOT", Number, "0"},
    {"Files", "DF_PATH", Text, ""},
    {"Files", "DF_VALUE", Text, ""},
    {"Files", "DF_ERSATZ", Path, "(the current folder)", Startup},
    {"Files", "ShortFolderName", Text, ""},
    {"Files", "CustomSupported", Flag, "0"},
    {"Files", "Components", Number, "0|1"},
    {"Files", "C#", Text, "|ERROR D3|ERROR D4a|ERROR D4b|ERROR D4c|Error 1L9|Error139", All},
    {"Setuptypes", "Typicial", Text, "Typicial", None, "the setup-type page's first option, spelt so"},
    {"Setuptypes", "TypicialDesc", Text, "Recommended for most computers.", None, "the setup-type page"},
    {"Setuptypes", "Minimal", Text, "Minimal", None, "the setup-type page"},
    {"Setuptypes", "MinimalDesc", Text, "To save disk space, none of the optional components will be installed.", None,
     "the setup-type page"},
    {"Application Files", "desc", Text, "ohoh", None, "the Debug memo's line for Typical and Minimal"},
    {"(component)", "Desc", Text, "No Description available.", None, "the Custom page's description box"},
    {"(component)", "Size", Size, "0"},
    {"(component)", "Required", Keyword, "0"},
    {"(component)", "Groups", Groups, "111|000"},
    {"(component)", "\"destination\",source", Keyword, "NOT", All},
    {"Registry", "Regs", Number, "0"},
    {"Reg#", "Do", Flag, "1", All},
    {"Reg#", "Root", Keyword, "error", All},
    {"Reg#", "Method", Keyword, "ERROR", All},
    {"Reg#", "PATH", Text, "error409a|error410a", All},
    {"Reg#", "NAME", Text, "", All},
    {"Reg#", "VALUE", Text, "error410c", All},
    {"Reg#", "TYPE", Number, "1", All},
    {"ini", "inis", Number, "0"},
    {"ini#", "file", Path, "error99t", All},
    {"ini#", "section", Text, "error99s", All},
    {"ini#", "name", Text, "error99s", All},
    {"ini#", "value", Text, "error99s", All},
    {"Startmenu", "sms", Number, "0"},
    {"sm#", "to", Path, "error08b", All},
    {"sm#", "name", Text, "error08a", All},
    {"sm#", "parameter", Text, "", All},
    {"sm#", "workdir", Path, "", All},
    {"sm#", "iconfile", Path, "(to)", All},
    {"sm#", "iconindex", Number, "0", All},
    {"Finish", "Show", Flag, "1"},
    {"Finish", "Restart", Flag, "0"},
    {"Finish", "ReadmeFile", Path, "", StartupApp},
    {"Finish", "ProgramFile", Path, "", StartupApp},
};

// This is the index of the first row whose key begins with a quote. The scan has no end bound, so
// the table has to hold such a row.
const size_t kFileEntryRow = [] {
  size_t row = 0;
  while (kKeys[row].Key[0] != '"') ++row;
  return row;
}();

// "Reg12" -> "Reg#" for the numbered sections; other names as they are.
std::string SectionPattern(const std::string& section) {
  // Prefixes are tried in this order. "Reg12" gives "Reg#", "sm3" gives "sm#" and "C5" gives "C#".
  // "Reg", "reg0" and "Reg1a" stay as they are, because the digits must follow the prefix, must
  // not be followed by anything else, and must not start with 0.
  for (const char* prefix : {"reg", "ini", "sm", "c"}) {
    const std::string folded = LowerCaseAscii(section);
    const size_t length = std::char_traits<char>::length(prefix);
    if (folded.size() > length && folded.compare(0, length, prefix) == 0 &&
        folded.find_first_not_of("0123456789", length) == std::string::npos && folded[length] != '0')
      return section.substr(0, length) + "#";
  }
  return section;
}

}  // namespace

const std::vector<ScriptKey>& ScriptKeys() { return kKeys; }

const ScriptKey* FindScriptKey(const std::string& section, const std::string& key, bool component) {
  // In a component section the real section name is ignored, and lookup goes to the "(component)"
  // rows. Keys are folded too, so "C3" in Files finds the "C#" row.
  const std::string wanted_section = component ? std::string("(component)") : SectionPattern(section);
  const std::string wanted_key = SectionPattern(key);
  // The first matching row in table order wins.
  for (const ScriptKey& row : kKeys)
    if (SameTextAscii(row.Section, wanted_section) && SameTextAscii(row.Key, wanted_key)) return &row;
  // Every other key of a component section is a file entry.
  return component ? &kKeys[kFileEntryRow] : nullptr;
}

std::vector<std::string> FallbacksOf(const ScriptKey& row) {
  std::vector<std::string> fallbacks;
  // A trailing "|" is added so that the last part is found as well. For example, "0|1" gives "0"
  // and "1", and an empty text gives one empty fallback.
  const std::string all = std::string(row.Fallbacks) + "|";
  for (size_t from = 0, to; (to = all.find('|', from)) != std::string::npos; from = to + 1)
    fallbacks.push_back(all.substr(from, to - from));
  return fallbacks;
}

const char* KeyVariablesText(KeyVariables variables) {
  switch (variables) {
    case None:
      return "none";
    case Startup:
      return "the first four";
    case StartupApp:
      return "the first four, and %appfolder%";
    case All:
      return "all";
  }
  // This is reached only for a value outside the four enumerators.
  return "none";
}

const char* KeyTypeName(KeyType type) {
  switch (type) {
    case Text:
      return "text";
    case Number:
      return "number";
    case Flag:
      return "flag";
    case Colour:
      return "colour";
    case Size:
      return "size";
    case Groups:
      return "groups";
    case Keyword:
      return "keyword";
    case Path:
      return "path";
  }
  // This is reached only for a value outside the eight enumerators.
  return "text";
}

}  // namespace zpk
