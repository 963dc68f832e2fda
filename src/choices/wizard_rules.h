// The wizard's page rules that decide without a window: the password check,
// the user-information check, the destination, the space figures, the choice
// of components on arrival at Summary, the summary text, the start-menu
// groups and the order of the Finish actions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "script/folder_names.h"
#include "script/setup_model.h"

namespace zpk {

// Password page: the typed text must be the password exactly (case included).
bool PasswordAccepted(const std::string& setupPassword, const std::string& typed);

// VerifyUserInfo: every field holds text or is optional (shown or not).
bool UserInfoComplete(const SetupState& state, const std::string& name, const std::string& company,
                      const std::string& serial);

// The system's own folders, which no installation may take as its
// destination: the Windows folder and everything in it, and the roots of
// the program-files, users and program-data folders (empty where unknown).
struct SystemFolders {
  std::string Windows;
  std::vector<std::string> Roots;
};
// The system's folders of this computer (none off Windows).
SystemFolders CurrentSystemFolders();
// Empty when `folder` (canonical, as CanonicalFolder leaves it) may be a
// destination; else the message that refuses it.
std::string SystemFolderRefusal(const std::string& folder, const SystemFolders& system);
// The space figures, in whole megabytes. The available space is asked of the
// destination's own volume ("C:\", "\\server\share\"); the query answers
// the free bytes or -1 when it fails. An empty DestFolder has no volume.
using FreeSpaceQuery = std::function<int64_t(const std::string& root)>;
inline constexpr int64_t kMegabyte = 1048576;
// The root of the volume that holds the folder, with its "\"; empty when it
// is no full path.
std::string VolumeRoot(const std::string& destFolder);
// -1 when the volume cannot tell (a share that does not answer), 0 without a
// destination.
int64_t AvailableMegabytes(const std::string& destFolder, const FreeSpaceQuery& freeBytes);
// One more than the whole megabytes of the marked components among the first
// ComponentCount; EConvertError for a Size that is not a decimal integer.
int64_t NeededMegabytes(const std::vector<Component>& components, int32_t componentCount);
// The same for the chosen components.
int64_t NeededMegabytes(const std::vector<ChosenComponent>& chosen);
// The question before leaving the Custom page comes when available <= needed;
// never when the available space is unknown (-1).
inline bool SpaceQuestionNeeded(int64_t needed, int64_t available) { return available >= 0 && available < needed + 1; }
// "5 MB"; "unknown" for -1.
std::string MegabytesText(int64_t megabytes);

// Arrival on Summary: the chosen components rebuilt from the script for the
// chosen setup type (every component without the type pages; the marked ones
// for Custom). Answers the line for the Debug memo that Typical and Minimal
// write, if any. Exception above kMaxComponents (ReadComponentCount).
std::optional<std::string> ChooseComponents(const IniFile& script, SetupModel& model);

// The summary memo's additions in order (a text with "\r\n" in it makes lines
// of its own); `complete` is false when no component is chosen: the lines
// stop after "Components:" and the setup must end with kNoComponents.
struct SummaryText {
  std::vector<std::string> Lines;
  bool Complete = true;
};
SummaryText SummaryLines(const IniFile& script, const SetupModel& model);

// The existing start-menu groups: the sub-folders (and "*.dir" files) of the
// Programs folder, sorted by name; none when the folder is empty or missing.
std::vector<std::string> StartMenuGroups(const std::string& programsFolder);

// Finish, in order: the temporary folder removed (a failure stops here with
// the platform's error code), %appfolder% put into the finish texts, the
// program launched, then the readme opened (each as the signed-in user where
// the shell allows it, else elevated with a log line), then the restart when
// chosen and allowed. The window ends the program afterwards.
struct FinishChoices {
  bool LaunchProgram = false;
  bool OpenReadme = false;
  bool Restart = false;
};
class FinishActions {
 public:
  virtual ~FinishActions() = default;
  // 0 when the folder is gone, else the platform's error code.
  virtual int RemoveTempFolder(const std::string& folder) = 0;
  // Opens a file as the signed-in user, not elevated as the setup runs:
  // started by the desktop shell's own process. False when the shell cannot
  // be asked (no desktop shell, or it refuses).
  virtual bool ShellOpenAsUser(const std::string& file) = 0;
  // Opens a file from this process (elevated): the way left when the
  // shell cannot be asked.
  virtual void ShellOpen(const std::string& file) = 0;
  virtual void Reboot() = 0;
};
// Answers the error code of the temporary folder's removal (0: all done).
int RunFinish(SetupState& state, const FinishChoices& choices, FinishActions& actions);

// The texts of the messages these rules lead to.
extern const char* const kWrongPassword;
extern const char* const kNotEnoughSpace;
extern const char* const kFolderExists;
extern const char* const kNotAFullPath;
// Leaving the Start-menu page with a group that is no folder inside the
// Programs folder (IsStartMenuGroup).
extern const char* const kNotAStartMenuGroup;
extern const char* const kNoComponents;
// Leaving the destination page with another folder than the one the
// product is installed in: whether its installation there goes first.
std::string MovedInstallationQuestion(const SetupState& state);

}  // namespace zpk
