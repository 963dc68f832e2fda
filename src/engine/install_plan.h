// The installation plan: the expanded script and the user's choices read
// once into what the run will do, in its order. Applying walks it, and so
// does the read-ahead; nothing reads the script again. What can be refused
// before anything is written is refused while planning.
//
//   InstallPlan plan = PlanInstall(expanded, unexpanded, model.Chosen, startMenuFolder, noIcons);
//   for (const PlannedFile& file : plan.Files) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "script/setup_model.h"

namespace zpk {

// One key of a chosen component's section that is no attribute, in the
// section's order.
struct PlannedFile {
  size_t Component = 0;          // its section: InstallPlan::Components[Component]
  std::string Key = {};          // unquoted only: the key as the expanded script has it (for the messages)
  std::string EntryName = {};    // the entry in the package, spelt as its index spells it
  std::string Destination = {};  // where it goes
  bool Quoted = true;       // false: no quoted destination, skipped with a note
  bool SelfRegister = false;  // "SELF": registered after copying
  bool KeepOutOfLog = false;  // "COPY1": the uninstaller leaves it
  // Its place among the quoted files: the read-ahead's job number.
  size_t Job = 0;
};

// One [Reg<n>] section: how it sets the root, and what it writes.
struct PlannedRegistryEntry {
  int32_t Number = 0;  // n of [Reg<n>]
  bool LeftOut = false;  // Do=0: nothing of it is read or written
  // The root it names; none keeps the previous entry's root (any text that
  // names no root the run knows, "HKLM" too).
  std::optional<uint32_t> Root = {};
  // Not empty: the root is missing, and this is the error's box's first lines.
  std::string RootError = {};
  enum class Method { None, AddPath, AddKey } What = Method::None;
  std::string Path = {};
  std::string Name = {};  // "(default)" already the empty name
  uint32_t Type = 1;
  std::string Value = {};
};

// One [ini<n>] section.
struct PlannedIniValue {
  std::string File = {};
  std::string Section = {};
  std::string Name = {};
  std::string Value = {};
};

// One [sm<n>] section: made only when its target is there after copying.
struct PlannedShortcut {
  std::string Name = {};
  std::string Link = {};  // the shortcut file in the start-menu group
  std::string Target = {};
  std::string Arguments = {};
  std::string WorkFolder = {};
  std::string IconFile = {};  // the target when the script names none
  int32_t IconIndex = 0;
};

struct InstallPlan {
  // The gauge's total in bytes: the chosen components' sizes and a tenth
  // more for the registry, the INI values and the shortcuts.
  int64_t GaugeTotal = 0;
  std::vector<std::string> Components;  // the chosen components' sections, in install order
  std::vector<PlannedFile> Files;       // every file key of them, in order
  std::vector<std::string> Registrations;  // the files to self-register, in copying order
  // [Reg1] to [Reg<RegistryCount>], or to the first without a root (nothing
  // after it is ever written).
  std::vector<PlannedRegistryEntry> Registry;
  int32_t RegistryCount = 0;  // [Registry] Regs (the note of a step left names it)
  std::vector<PlannedIniValue> IniValues;
  std::string ProgramsFolder = {};   // the user's Programs folder as the run found it, or empty
  std::string StartMenuFolder = {};  // with its "\"
  std::vector<PlannedShortcut> Shortcuts;  // none without the group (/NOICONS, or no [Startmenu])
  std::string Billboard = {};  // the picture to show while installing, or empty
  std::string UndoFileName = {};
  // The uninstall entry's details from [General].
  std::string Publisher = {}, DisplayVersion = {}, URLInfoAbout = {};
};

// The most entries a numbered list of the script may have ([Registry] Regs,
// [ini] inis, [Startmenu] sms); a larger count is refused as damage.
constexpr int32_t kMaxScriptEntries = 100000;

// The gauge's total for the chosen components; EConvertError for a Size
// that is no whole number (the run ends before anything is installed).
int64_t GaugeTotal(const std::vector<ChosenComponent>& chosen);

// The plan of the expanded and the unexpanded script (the second one names
// the files in the package) for these components. Exception for a shortcut
// that would need a path longer than a shortcut holds, and for a numbered
// list longer than kMaxScriptEntries.
InstallPlan PlanInstall(const IniFile& expanded, const IniFile& unexpanded, const std::vector<ChosenComponent>& chosen,
                        const std::string& startMenuFolder, bool noIcons, const std::string& tempFolder);

// The first field of a file entry's key: the text inside the opening double
// quotes (after blanks), a doubled quote standing for one. False when the key
// does not begin with a quote or its quotation is not closed.
bool FileEntryPath(const std::string& key, std::string& path);

}  // namespace zpk
