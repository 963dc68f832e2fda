/*
 * Holds the wizard's decisions that need no window, each a free function over the model's
 * SetupState, the script and small interfaces. The system-folder check, the volume root and the
 * space figures judge a destination. ChooseComponents rebuilds model.Chosen from the script for
 * the chosen setup type, and SummaryLines reads that list back, so it must run first. RunFinish
 * drives the FinishActions interface in a fixed order.
 */
#include "choices/wizard_rules.h"

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/system.h"
#include "engine/setup_log.h"
#include "script/startup_reader.h"

namespace zpk {

const char* const kWrongPassword =
    "The entered password is incorrect.\r\nPlease retype it and press Next or click Cancel to abort Setup.";
const char* const kNotEnoughSpace =
    "Setup has detected that there is not enough disk space available.\r\n\r\nYou can change the drive letter by "
    "click Back until you can modify the Destination Folder.\r\nChange this folder by clicking Browse.\r\nOr you can "
    "leave the actual folder and start the installation.\r\n\r\nDo you want to continue anyway?";
const char* const kFolderExists =
    "The selected folder exists.\r\n\r\nIt is not recommended to install the application to an existing "
    "folder.\r\nDo you want to use this folder anyway?";
// The question names the installed folder and the new destination as SetupState holds them.
std::string MovedInstallationQuestion(const SetupState& state) {
  return state.AppName + " is installed in " + state.InstalledFolder + ".\r\n\r\nSetup removes that installation "
         "before it installs into " + state.DestFolder + ". Do you want to install into the new folder?\r\n\r\n"
         "Click No to install into the folder it is in.";
}

const char* const kNotAFullPath =
    "Please enter the full path of the destination folder: a drive letter with a colon and a backslash "
    "(C:\\Programs\\Application) or a network share (\\\\server\\share\\Application).";
const char* const kNotAStartMenuGroup =
    "Please enter a program group inside the Programs folder: no drive, no \"..\", no \"\\\" at its start.";
const char* const kNoComponents = "FATAL ERROR 095.K! NO COMPONENTS AVAILABLE";

namespace {


// For example, component 3 gives the key "C3", under which the Files section names the component's
// own section.
std::string ComponentKey(int32_t i) { return "C" + std::to_string(i); }

}  // namespace

bool PasswordAccepted(const std::string& setupPassword, const std::string& typed) {
  // An empty setup password accepts any typed text, even empty text.
  return setupPassword.empty() || typed == setupPassword;
}

bool UserInfoComplete(const SetupState& state, const std::string& name, const std::string& company,
                      const std::string& serial) {
  // Each field passes when it has text or its Optional flag is set. So three empty fields pass
  // only when all three are optional.
  return (!name.empty() || state.NameOptional) && (!company.empty() || state.CompanyOptional) &&
         (!serial.empty() || state.SerialOptional);
}

SystemFolders CurrentSystemFolders() {
  SystemFolders folders;
  folders.Windows = GetWindowsDir();
  // Unset variables are skipped, and the same folder may be added more than once, which the
  // matching tolerates.
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData", "ALLUSERSPROFILE"}) {
    const std::string value = EnvironmentValue(name);
    if (!value.empty()) folders.Roots.push_back(value);
  }
  const std::string programFiles = GetProgramFilesDir();
  if (!programFiles.empty()) folders.Roots.push_back(programFiles);
  // The users' folder holds the public profile ("C:\\Users\\Public").
  const std::string publicProfile = EnvironmentValue("PUBLIC");
  // RemoveBackslash first makes ExtractFilePath take the parent of the public profile rather than
  // the profile itself.
  if (!publicProfile.empty()) folders.Roots.push_back(ExtractFilePath(RemoveBackslash(publicProfile)));
  return folders;
}

std::string SystemFolderRefusal(const std::string& folder, const SystemFolders& system) {
  const auto canonical = [](const std::string& path) {
    std::string out;
    // A path that CanonicalFolder cannot resolve canonicalises to empty text, and an empty text
    // never matches.
    return CanonicalFolder(path, out) ? LowerCaseAscii(out) : std::string();
  };
  const std::string asked = canonical(folder);
  // An unresolvable destination is not refused here.
  if (asked.empty()) return std::string();
  const std::string windows = canonical(system.Windows);
  std::string which;
  // The Windows folder refuses itself and anything below it: "c:\windows\temp" matches, but
  // "c:\windows2" does not, because of the added backslash.
  if (!windows.empty() && (asked == windows || asked.rfind(windows + "\\", 0) == 0)) which = system.Windows;
  for (const std::string& root : system.Roots)
    if (which.empty() && !canonical(root).empty() && asked == canonical(root)) which = root;
  if (which.empty()) return std::string();
  return Format("%s is a folder of the system (%s). Setup does not install into the Windows folder or into the "
                "Program Files, Users or ProgramData folder itself. Please choose another folder, for example one "
                "inside the Program Files folder.",
                folder.c_str(), which.c_str());
}

std::string VolumeRoot(const std::string& destFolder) {
  if (!IsFullPath(destFolder)) return std::string();
  // For a drive path, the first three characters are the root: "D:\Apps\X" gives "D:\".
  if (destFolder[0] != '\\') return destFolder.substr(0, 3);
  const size_t share = destFolder.find('\\', 2);
  const size_t end = destFolder.find('\\', share + 1);
  // For a share, the root runs up to the backslash after the share name. "\\srv\pub\App" gives
  // "\\srv\pub\", and "\\srv\pub" gives the whole text plus a backslash.
  return AddBackslash(destFolder.substr(0, end));
}

int64_t AvailableMegabytes(const std::string& destFolder, const FreeSpaceQuery& freeBytes) {
  if (destFolder.empty()) return 0;
  // Without a query the space counts as unknown (-1), as does a failed query.
  const int64_t bytes = freeBytes ? freeBytes(VolumeRoot(destFolder)) : -1;
  // Division truncates: 5.9 MB free counts as 5.
  return bytes < 0 ? -1 : bytes / kMegabyte;
}

int64_t NeededMegabytes(const std::vector<Component>& components, int32_t componentCount) {
  int64_t bytes = 0;
  // Walks the vector by index, stopping at whichever ends first, the count or the vector.
  for (int32_t i = 0; i < componentCount && static_cast<size_t>(i) < components.size(); ++i)
    if (components[static_cast<size_t>(i)].Checked) bytes += components[static_cast<size_t>(i)].Size.Bytes();
  // Always adds one whole megabyte: 0 bytes need 1 MB, and exactly 3 MB need 4.
  return bytes / kMegabyte + 1;
}

int64_t NeededMegabytes(const std::vector<ChosenComponent>& chosen) {
  int64_t bytes = 0;
  for (const ChosenComponent& component : chosen) bytes += component.Size.Bytes();
  return bytes / kMegabyte + 1;
}

std::string MegabytesText(int64_t megabytes) {
  return megabytes < 0 ? std::string("unknown") : std::to_string(megabytes) + " MB";
}

std::optional<std::string> ChooseComponents(const IniFile& script, SetupModel& model) {
  model.Chosen.clear();
  const SetupState& state = model.State;
  const int32_t count = ReadComponentCount(script, 1);
  // Reads the component's section from Files, then its Size. When the Files key is absent, the
  // `missing` text itself becomes the section name.
  const auto choose = [&](int32_t number, const char* missing) {
    model.Chosen.push_back(
        {number, ComponentSize::FromText(
                     script.ReadString(script.ReadString("Files", ComponentKey(number), missing), "Size", "0"))});
  };
  std::optional<std::string> debug_line;
  if (!state.CustomSupported) {
    // Without setup-type pages every component from 1 to the count is chosen.
    for (int32_t i = 1; i <= count; ++i) choose(i, "ERROR D4c");
  } else if (state.Type == SetupType::Custom) {
    const std::vector<Component>& components = model.Components;
    for (int32_t j = 0; j < count && static_cast<size_t>(j) < components.size(); ++j)
      if (components[static_cast<size_t>(j)].Checked) choose(j + 1, "ERROR D4b");
  } else {
    debug_line = script.ReadString("Application Files", "desc", "ohoh");
    // Typical reads the first character of Groups, and every other non-Custom type reads the
    // second.
    const size_t type_index = state.Type == SetupType::Typical ? 0 : 1;
    for (int32_t i = 1; i <= count; ++i) {
      const std::string groups =
          script.ReadString(script.ReadString("Files", ComponentKey(i), "ERROR D3"), "Groups", "000");
      // A short or absent Groups text skips the component. With "10", for example, it goes into
      // Typical only.
      if (groups.size() <= type_index || groups[type_index] != '1') continue;
      choose(i, "ERROR D4a");
    }
  }
  // Only the Typical and other non-Custom branch sets this line.
  return debug_line;
}

SummaryText SummaryLines(const IniFile& script, const SetupModel& model) {
  const SetupState& state = model.State;
  SummaryText text;
  std::vector<std::string>& lines = text.Lines;
  lines.push_back("Destination Path: \r\n " + state.DestFolder + "\r\n");
  // The Start-menu line is left out when no icons are made.
  if (!state.NoIcons) lines.push_back("StartMenu Path: \r\n " + state.StartMenuGroup + "\r\n");
  const bool user = !state.UserName.empty() || !state.UserCompany.empty() || !state.UserSerial.empty();
  if (user) lines.push_back("User information:");
  if (!state.UserName.empty()) lines.push_back(" Name: " + state.UserName);
  if (!state.UserCompany.empty()) lines.push_back(" Company: " + state.UserCompany);
  if (!state.UserSerial.empty()) lines.push_back(" Serial Number: " + state.UserSerial);
  // The user block appears, closed by this line, only when at least one user field has text.
  if (user) lines.push_back("\r");
  lines.push_back("Components:");
  if (model.Chosen.empty()) {
    text.Complete = false;
    return text;
  }
  for (const ChosenComponent& component : model.Chosen)
    lines.push_back(" " + script.ReadString("files", "c" + std::to_string(component.Number), "Error139"));
  return text;
}

std::vector<std::string> StartMenuGroups(const std::string& programsFolder) {
  std::vector<std::string> groups;
  if (programsFolder.empty()) return groups;
  for (const FolderEntry& entry : ListFolder(programsFolder)) {
    const std::string lower = LowerCaseAscii(entry.Name);
    // Besides folders, a name with at least one character before ".dir" counts, in any case;
    // ".dir" alone does not.
    if (entry.IsFolder || (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dir") == 0))
      groups.push_back(entry.Name);
  }
  std::sort(groups.begin(), groups.end(),
            [](const std::string& a, const std::string& b) { return LessTextAscii(a, b); });
  return groups;
}

int RunFinish(SetupState& state, const FinishChoices& choices, FinishActions& actions) {
  // Any nonzero code returns before the texts are changed or anything is opened.
  if (const int error = actions.RemoveTempFolder(state.TempFolder)) return error;
  // %appfolder% is replaced by the destination without its trailing backslash. State is changed in
  // place, so later readers see the expanded paths.
  const std::string app_folder = RemoveBackslash(state.DestFolder);
  state.ReadmeFile = ReplaceAll(state.ReadmeFile, "%appfolder%", app_folder);
  state.ProgramFile = ReplaceAll(state.ProgramFile, "%appfolder%", app_folder);
  const auto open = [&actions](const std::string& file) {
    // The open as the signed-in user is tried first; only its failure leads to the open from this
    // process, with a log line.
    if (actions.ShellOpenAsUser(file)) {
      LogFormat("Opened %s as the signed-in user", file.c_str());
      return;
    }
    LogFormat("Opened %s as administrator: the desktop shell could not open it as the signed-in user", file.c_str());
    actions.ShellOpen(file);
  };
  if (choices.LaunchProgram) open(state.ProgramFile);
  if (choices.OpenReadme) open(state.ReadmeFile);
  // The restart needs both the user's choice and the state's AllowRestart.
  if (choices.Restart && state.AllowRestart) actions.Reboot();
  return 0;
}

}  // namespace zpk
