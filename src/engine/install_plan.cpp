// Reading the expanded script and the choices into the run's plan.
#include "engine/install_plan.h"

#include <algorithm>
#include <string_view>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/unicode.h"
#include "script/install_scope.h"
#include "script/startup_reader.h"

namespace zpk {

namespace {

// One text of the script into a field of the plan (out of line: the plan
// reads some twenty of them).
[[gnu::noinline]] void Read(const IniFile& script, std::string_view section, std::string_view key,
                            std::string_view fallback, std::string& into) {
  into = script.ReadString(section, key, fallback);
}

// The count of a numbered list ([Reg<n>], [ini<n>], [sm<n>]), none below 1.
// Each entry is planned, also one whose section is missing: a damaged count
// is refused before anything is written, not followed until memory runs out.
size_t ReadCount(const IniFile& script, const char* section, const char* key) {
  const int32_t count = script.ReadInteger(section, key, 0);
  if (count > kMaxScriptEntries)
    throw Exception(Format("The setup script is damaged: [%s] %s is %d, more than %d", section, key, count,
                           kMaxScriptEntries));
  return count < 1 ? 0 : static_cast<size_t>(count);
}

// Keys of a component section that are its attributes, not file entries.
bool IsAttributeKey(const std::string& key) {
  const std::string lower = LowerCaseAscii(key);
  return lower == "desc" || lower == "groups" || lower == "required" || lower == "size" || lower == "defaultdir";
}

// The section's keys in the expanded and in the unexpanded script: key i of
// one is key i of the other, which names the file in the package.
void PlanComponent(const IniFile& expanded, const IniFile& unexpanded, size_t component, InstallPlan& plan,
                   size_t& jobs) {
  const std::string& section = plan.Components[component];
  const std::vector<std::string> keys = expanded.ReadSectionKeys(section);
  const std::vector<std::string> packedKeys = unexpanded.ReadSectionKeys(section);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (IsAttributeKey(keys[i])) continue;
    const std::string value = expanded.ReadString(section, keys[i], "NOT");
    if (value == "NOT") continue;
    PlannedFile& file = plan.Files.emplace_back();
    file.Component = component;
    const std::string packedKey = i < packedKeys.size() ? packedKeys[i] : std::string();
    file.Quoted = FileEntryPath(keys[i], file.Destination) && FileEntryPath(packedKey, file.EntryName);
    if (!file.Quoted) {
      file.Key = keys[i];
      continue;
    }
    // The index spells names as the packed script did: an old script
    // without the UTF-8 mark, and its index, in the ANSI code page.
    if (!unexpanded.IsUtf8()) file.EntryName = Utf8ToCodePage(file.EntryName, 0);
    file.SelfRegister = value == "SELF";
    file.KeepOutOfLog = value == "COPY1";
    file.Job = jobs++;
    if (file.SelfRegister) plan.Registrations.push_back(file.Destination);
  }
}

// Nothing after an entry without a root is ever written (the run leaves the
// step there, or aborts): the plan ends with it.
void PlanRegistry(const IniFile& script, InstallPlan& plan) {
  plan.Registry.resize(ReadCount(script, "Registry", "Regs"));
  plan.RegistryCount = static_cast<int32_t>(plan.Registry.size());
  for (size_t at = 0; at < plan.Registry.size(); ++at) {
    const int32_t n = static_cast<int32_t>(at) + 1;
    const std::string section = "Reg" + std::to_string(n);
    PlannedRegistryEntry& entry = plan.Registry[at];
    entry.Number = n;
    entry.LeftOut = script.ReadInteger(section, "Do", 1) == 0;
    if (entry.LeftOut) continue;
    const std::string root = UpperCaseAscii(script.ReadString(section, "Root", "error"));
    entry.Root = RegistryRootNamed(root);
    if (root == "ERROR") {
      // The box names the key below the error's own line.
      const bool named = script.ValueExists(section, "Root");
      entry.RootError = Format("[%s] Root is %s%s%s: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE",
                               section.c_str(), named ? "'" : "",
                               named ? script.ReadString(section, "Root", "").c_str() : "missing", named ? "'" : "");
      plan.Registry.resize(at + 1);
      return;
    }
    const std::string method = UpperCaseAscii(script.ReadString(section, "Method", "ERROR"));
    if (method == "ADDPATH") {
      entry.What = PlannedRegistryEntry::Method::AddPath;
      Read(script, section, "path", "error409a", entry.Path);
    } else if (method == "ADDKEY") {
      entry.What = PlannedRegistryEntry::Method::AddKey;
      Read(script, section, "NAME", "", entry.Name);
      if (SameTextAscii(entry.Name, "(default)")) entry.Name.clear();
      entry.Type = static_cast<uint32_t>(script.ReadInteger(section, "TYPE", 1));
      Read(script, section, "PATH", "error410a", entry.Path);
      Read(script, section, "VALUE", "error410c", entry.Value);
    }
  }
}

void PlanIniValues(const IniFile& script, InstallPlan& plan) {
  plan.IniValues.resize(ReadCount(script, "ini", "inis"));
  for (size_t at = 0; at < plan.IniValues.size(); ++at) {
    const std::string section = "ini" + std::to_string(at + 1);
    PlannedIniValue& ini = plan.IniValues[at];
    Read(script, section, "file", "error99t", ini.File);
    Read(script, section, "section", "error99s", ini.Section);
    Read(script, section, "name", "error99s", ini.Name);
    Read(script, section, "value", "error99s", ini.Value);
  }
}

// Files take paths up to the system's limit, but a shortcut holds its
// target, working folder and icon file in 259 characters at most: a run
// that would need a longer one is refused before it changes anything.
void PlanShortcuts(const IniFile& script, bool noIcons, InstallPlan& plan) {
  constexpr size_t kShortcutPathLimit = 259;
  const size_t count = ReadCount(script, "Startmenu", "sms");
  if (noIcons) return;
  plan.Shortcuts.resize(count);
  for (size_t at = 0; at < count; ++at) {
    const std::string section = "sm" + std::to_string(at + 1);
    PlannedShortcut& shortcut = plan.Shortcuts[at];
    Read(script, section, "name", "error08a", shortcut.Name);
    Read(script, section, "to", "error08b", shortcut.Target);
    Read(script, section, "parameter", "", shortcut.Arguments);
    Read(script, section, "workdir", "", shortcut.WorkFolder);
    shortcut.IconIndex = script.ReadInteger(section, "iconindex", 0);
    shortcut.IconFile = script.ReadString(section, "iconfile", shortcut.Target);
    shortcut.Link = plan.StartMenuFolder + shortcut.Name + ".lnk";
    for (const std::string* path : {&shortcut.Target, &shortcut.WorkFolder, &shortcut.IconFile}) {
      if (Utf8ToUtf16(*path).size() > kShortcutPathLimit)
        throw Exception(Format("The shortcut \"%s\" cannot be made: its path %s has more than %u characters, the most "
                               "a shortcut holds. Please choose a shorter destination folder",
                               shortcut.Name.c_str(), path->c_str(), static_cast<unsigned>(kShortcutPathLimit)));
    }
  }
}

}  // namespace

bool FileEntryPath(const std::string& key, std::string& path) {
  size_t i = 0;
  while (i < key.size() && (key[i] == ' ' || key[i] == '\t')) ++i;
  if (i == key.size() || key[i] != '"') return false;
  std::string text;
  for (++i; i < key.size(); ++i) {
    if (key[i] != '"') {
      text += key[i];
    } else if (i + 1 < key.size() && key[i + 1] == '"') {
      text += '"';
      ++i;
    } else {
      path = text;
      return true;
    }
  }
  return false;  // the quotation is not closed
}

int64_t GaugeTotal(const std::vector<ChosenComponent>& chosen) {
  int64_t total = 0;
  for (const ChosenComponent& component : chosen) total += component.Size.Bytes();
  total += total / 10;  // the reserve for the registry, the INI values and the shortcuts
  return std::max<int64_t>(total, 0);
}

InstallPlan PlanInstall(const IniFile& expanded, const IniFile& unexpanded, const std::vector<ChosenComponent>& chosen,
                        const std::string& startMenuFolder, bool noIcons, const std::string& tempFolder) {
  InstallPlan plan;
  plan.GaugeTotal = GaugeTotal(chosen);
  plan.StartMenuFolder = startMenuFolder;
  PlanShortcuts(expanded, noIcons, plan);
  for (const ChosenComponent& component : chosen)
    plan.Components.push_back(expanded.ReadString("Files", "C" + std::to_string(component.Number), "Error 1L9"));
  size_t jobs = 0;
  for (size_t component = 0; component < plan.Components.size(); ++component)
    PlanComponent(expanded, unexpanded, component, plan, jobs);
  PlanRegistry(expanded, plan);
  PlanIniValues(expanded, plan);
  // The billboard: a picture inside the TempFolder only, as at start-up.
  if (expanded.ReadInteger("Background", "ShowBill", 0) != 0) {
    const std::string bill = PictureFile(tempFolder, expanded.ReadString("Background", "Bill", ""));
    if (!bill.empty() && FileExists(bill)) plan.Billboard = bill;
  }
  Read(expanded, "General", "UndoFileName", "uninstall.uni", plan.UndoFileName);
  Read(expanded, "General", "Publisher", "", plan.Publisher);
  Read(expanded, "General", "DisplayVersion", "", plan.DisplayVersion);
  Read(expanded, "General", "URLInfoAbout", "", plan.URLInfoAbout);
  return plan;
}

}  // namespace zpk
