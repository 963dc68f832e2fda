// The Setup model: the process-wide record of one setup run (the Setup
// state), the looks that the start-up reader takes from the script, and the
// lists that the windows show and the run reads. The windows read and write
// it; their list controls only show it. Portable: no window in here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zpk {

enum class SetupType { Typical, Minimal, Custom };

struct SetupState {
  std::string TempFolder;    // private temporary folder, ending in "\"
  std::string SourceFolder;  // the program's own folder, ending in "\"
  bool DebugMode = false;

  std::string AppName;
  std::string SetupPassword;
  bool ShowReadme = false;
  bool ShowLicense = false;
  bool ShowDestination = false;
  bool ShowUserdata = false;
  bool ShowFinish = false;
  bool AllowRestart = false;
  bool AskName = false;
  bool AskCompany = false;
  bool AskSerial = false;
  bool NameOptional = false;
  bool CompanyOptional = false;
  bool SerialOptional = false;
  std::string ReadmeFile;
  std::string ProgramFile;
  std::string DefaultFolder;
  std::string DestFolder;
  std::string ShortFolderName;
  bool CustomSupported = false;
  int32_t ComponentCount = 0;
  std::string StartMenuGroup;
  std::string UninstallString;

  bool NoIcons = false;
  std::string UserName;
  std::string UserCompany;
  std::string UserSerial;
  SetupType Type = SetupType::Typical;
};

// One caption of the background: text, font and style flags as the script gives them.
struct CaptionLook {
  std::string Text;
  std::string Font = "Arial";
  int32_t FontSize = 10;
  int32_t FontColor = 0;
  std::string FontStyle = "0000";  // "1" at 1..4: bold, italic, underline, strike-out
};

// The main window's look as the script sets it.
struct BackgroundLook {
  std::string Caption;
  int32_t Color1 = 0x808000, Color2 = 0x808000, Color3 = 0x808000;
  std::string Bill;
  bool Show = true;
  bool ShowCaption = true;
  CaptionLook Title{"", "Arial", 16, 0, "0000"};
  int32_t TitleShadowColor = static_cast<int32_t>(0x80000005u);
  CaptionLook Line2;
  CaptionLook Copyright;
  std::string Logo;
};

// The wizard's texts and component lists that start-up fills.
struct SetupTypeTexts {
  std::string Typical = "Typicial";
  std::string TypicalDesc = "Recommended for most computers.";
  std::string Minimal = "Minimal";
  std::string MinimalDesc = "To save disk space, none of the optional components will be installed.";
};

// One entry per component, in component order: the names and check marks
// that the Custom page's check list shows, and the parallel lists of
// descriptions, size texts and required flags. The three parallel lists
// start with placeholders that the start-up reading clears before filling.
struct ComponentLists {
  std::vector<std::string> Names;  // lbCps
  std::vector<bool> Checked;       // its check marks
  std::vector<std::string> lbDesc{"DESCS"};
  std::vector<std::string> lbSize{"SIZES"};
  std::vector<std::string> lbReq{"REQUI"};
};

struct SetupModel {
  SetupState State;
  BackgroundLook Look;
  SetupTypeTexts Types;
  ComponentLists Components;
  // The chosen components (numbers as decimal text, in install order) and
  // their Size texts, fixed on arrival at the Summary page; read by the run.
  std::vector<std::string> lbComps;
  std::vector<std::string> lbCS;
  // Destination paths of the files to self-register, filled while copying.
  std::vector<std::string> RegSvrList;
  // Diagnostic lines for the main window's Debug memo.
  std::vector<std::string> DebugLines;
  // How the setup ends as far as known (setup/exit_codes.h); -1: nothing
  // noted yet, which ends as cancelled.
  int ExitCode = -1;
};

// Notes how the setup ends: a completed installation (0, or 10 with work
// left undone) replaces anything noted before; otherwise the first code
// noted stays.
void NoteExit(SetupModel& model, int code);
// The exit code to return: the one noted, or cancelled.
int FinalExitCode(const SetupModel& model);

// The model of the running setup: one per process.
SetupModel& TheSetup();
// Back to a fresh model (tests; a new run in the same process).
void ResetSetup();

}  // namespace zpk
