// The Setup model: the process-wide record of one setup run (the Setup
// state), the looks that the start-up reader takes from the script, and the
// lists that the windows show and the run reads. The windows read and write
// it; their list controls only show it. Portable: no window in here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/system.h"

namespace zpk {

enum class SetupType { Typical, Minimal, Custom };

struct SetupState {
  std::string TempFolder;    // private temporary folder, ending in "\"
  std::string SourceFolder;  // the program's own folder, ending in "\"
  bool DebugMode = false;

  std::string AppName;
  InstallScope Scope = InstallScope::Machine;  // decided before the windows, by the script, a switch or the user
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
  std::string InstalledFolder;  // where the product is installed already (its entry's InstallLocation); empty: nowhere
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

// The setup types' texts that start-up fills.
struct SetupTypeTexts {
  std::string Typical = "Typicial";
  std::string TypicalDesc = "Recommended for most computers.";
  std::string Minimal = "Minimal";
  std::string MinimalDesc = "To save disk space, none of the optional components will be installed.";
};

// A component's Size as the script gives it: whole bytes, or a text that is
// no whole number, which stops the setup (EConvertError) where the size is
// needed (the space question, the run's gauge), not where it is read.
class ComponentSize {
 public:
  ComponentSize() = default;
  explicit ComponentSize(int64_t bytes) : bytes_(bytes) {}
  static ComponentSize FromText(const std::string& text);
  // EConvertError for a text that is no whole number.
  int64_t Bytes() const;
  bool operator==(const ComponentSize&) const = default;

 private:
  int64_t bytes_ = 0;
  bool valid_ = true;
  std::string text_;  // the text, when it is no whole number
};

// One component as the Custom page shows it, in component order.
struct Component {
  std::string Name = {};  // its section, as [Files] C<n> names it
  bool Checked = false;
  std::string Description = {};
  ComponentSize Size = {};
  bool Required = false;  // Required=1: always installed, its check mark fixed
};

// A component chosen for the run: its number (n of [Files] C<n>) and its size.
struct ChosenComponent {
  int32_t Number = 0;
  ComponentSize Size = {};
  bool operator==(const ChosenComponent&) const = default;
};

struct SetupModel {
  SetupState State;
  BackgroundLook Look;
  SetupTypeTexts Types;
  std::vector<Component> Components;
  // The chosen components in install order, fixed on arrival at the Summary
  // page; read by the run.
  std::vector<ChosenComponent> Chosen;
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
