// Reading the expanded script and the choices into the run's plan.
#include "engine/install_plan.h"

#include <algorithm>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/unicode.h"
#include "script/startup_reader.h"

namespace zpk {

namespace {

// Keys of a component section that are its attributes, not file entries.
bool IsAttributeKey(const std::string& key) {
  const std::string lower = LowerCaseAscii(key);
  return lower == "desc" || lower == "groups" || lower == "required" || lower == "size" || lower == "defaultdir";
}

// The section's keys in the expanded and in the unexpanded script: key i of
// one is key i of the other, which names the file in the package.
void PlanComponent(const IniFile& expanded, const IniFile& unexpanded, const std::string& section,
                   InstallPlan& plan, size_t& jobs) {
  const std::vector<std::string> keys = expanded.ReadSectionKeys(section);
  const std::vector<std::string> packedKeys = unexpanded.ReadSectionKeys(section);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (IsAttributeKey(keys[i])) continue;
    const std::string value = expanded.ReadString(section, keys[i], "NOT");
    if (value == "NOT") continue;
    PlannedFile file{.Section = section, .Key = keys[i]};
    const std::string packedKey = i < packedKeys.size() ? packedKeys[i] : std::string();
    file.Quoted = FileEntryPath(keys[i], file.Destination) && FileEntryPath(packedKey, file.EntryName);
    if (file.Quoted) {
      // The index spells names as the packed script did: an old script
      // without the UTF-8 mark, and its index, in the ANSI code page.
      if (!unexpanded.IsUtf8()) file.EntryName = Utf8ToCodePage(file.EntryName, 0);
      file.SelfRegister = value == "SELF";
      file.KeepOutOfLog = value == "COPY1";
      file.Job = jobs++;
      if (file.SelfRegister) plan.Registrations.push_back(file.Destination);
    }
    plan.Files.push_back(std::move(file));
  }
}

void PlanRegistry(const IniFile& script, InstallPlan& plan) {
  plan.RegistryCount = script.ReadInteger("Registry", "Regs", 0);
  for (int32_t n = 1; n <= plan.RegistryCount; ++n) {
    const std::string section = "Reg" + std::to_string(n);
    PlannedRegistryEntry entry{.Number = n, .LeftOut = script.ReadInteger(section, "Do", 1) == 0};
    if (entry.LeftOut) {
      plan.Registry.push_back(std::move(entry));
      continue;
    }
    const std::string root = UpperCaseAscii(script.ReadString(section, "Root", "error"));
    if (root == "HKEY_CLASSES_ROOT") {
      entry.Root = kHkeyClassesRoot;
    } else if (root == "HKEY_CURRENT_USER") {
      entry.Root = kHkeyCurrentUser;
    } else if (root == "HKEY_LOCAL_MACHINE") {
      entry.Root = kHkeyLocalMachine;
    } else if (root == "ERROR") {
      // The box names the key below the error's own line.
      entry.RootError = "[" + section + "] Root is " +
                        (script.ValueExists(section, "Root") ? "'" + script.ReadString(section, "Root", "") + "'"
                                                             : std::string("missing")) +
                        ": HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE";
      plan.Registry.push_back(std::move(entry));
      continue;
    }
    const std::string method = UpperCaseAscii(script.ReadString(section, "Method", "ERROR"));
    if (method == "ADDPATH") {
      entry.What = PlannedRegistryEntry::Method::AddPath;
      entry.Path = script.ReadString(section, "path", "error409a");
    } else if (method == "ADDKEY") {
      entry.What = PlannedRegistryEntry::Method::AddKey;
      entry.Name = script.ReadString(section, "NAME", "");
      if (SameTextAscii(entry.Name, "(default)")) entry.Name.clear();
      entry.Type = static_cast<uint32_t>(script.ReadInteger(section, "TYPE", 1));
      entry.Path = script.ReadString(section, "PATH", "error410a");
      entry.Value = script.ReadString(section, "VALUE", "error410c");
    }
    plan.Registry.push_back(std::move(entry));
  }
}

void PlanIniValues(const IniFile& script, InstallPlan& plan) {
  const int32_t count = script.ReadInteger("ini", "inis", 0);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string section = "ini" + std::to_string(n);
    plan.IniValues.push_back({.File = script.ReadString(section, "file", "error99t"),
                              .Section = script.ReadString(section, "section", "error99s"),
                              .Name = script.ReadString(section, "name", "error99s"),
                              .Value = script.ReadString(section, "value", "error99s")});
  }
}

// Files take paths up to the system's limit, but a shortcut holds its
// target, working folder and icon file in 259 characters at most: a run
// that would need a longer one is refused before it changes anything.
void PlanShortcuts(const IniFile& script, bool noIcons, InstallPlan& plan) {
  constexpr size_t kShortcutPathLimit = 259;
  const int32_t count = script.ReadInteger("Startmenu", "sms", 0);
  if (noIcons) return;
  for (int32_t n = 1; n <= count; ++n) {
    const std::string section = "sm" + std::to_string(n);
    PlannedShortcut shortcut{.Name = script.ReadString(section, "name", "error08a"),
                             .Target = script.ReadString(section, "to", "error08b"),
                             .Arguments = script.ReadString(section, "parameter", ""),
                             .WorkFolder = script.ReadString(section, "workdir", ""),
                             .IconIndex = script.ReadInteger(section, "iconindex", 0)};
    shortcut.IconFile = script.ReadString(section, "iconfile", shortcut.Target);
    shortcut.Link = plan.StartMenuFolder + shortcut.Name + ".lnk";
    for (const std::string* path : {&shortcut.Target, &shortcut.WorkFolder, &shortcut.IconFile}) {
      if (Utf8ToUtf16(*path).size() > kShortcutPathLimit)
        throw Exception(Format("The shortcut \"%s\" cannot be made: its path %s has more than %u characters, the most "
                               "a shortcut holds. Please choose a shorter destination folder",
                               shortcut.Name.c_str(), path->c_str(), static_cast<unsigned>(kShortcutPathLimit)));
    }
    plan.Shortcuts.push_back(std::move(shortcut));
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
  for (const std::string& section : plan.Components) PlanComponent(expanded, unexpanded, section, plan, jobs);
  PlanRegistry(expanded, plan);
  PlanIniValues(expanded, plan);
  // The billboard: a picture inside the TempFolder only, as at start-up.
  if (expanded.ReadInteger("Background", "ShowBill", 0) != 0) {
    const std::string bill = PictureFile(tempFolder, expanded.ReadString("Background", "Bill", ""));
    if (!bill.empty() && FileExists(bill)) plan.Billboard = bill;
  }
  plan.UndoFileName = expanded.ReadString("General", "UndoFileName", "uninstall.uni");
  plan.Publisher = expanded.ReadString("General", "Publisher", "");
  plan.DisplayVersion = expanded.ReadString("General", "DisplayVersion", "");
  plan.URLInfoAbout = expanded.ReadString("General", "URLInfoAbout", "");
  return plan;
}

}  // namespace zpk
