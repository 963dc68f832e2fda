// The composition root: the six windows of the setup, created once at
// start-up in their order, wired together and reachable process-wide through
// one object; and the program's run from the package check to the end.
#pragma once

#include <functional>
#include <memory>

namespace zpk {

class TfMain;
class TfWizard;
class TfProgress;
class TfSelectFolder;
class TfClose;
class TfExists;

struct SetupForms {
  TfMain* Main = nullptr;
  TfWizard* Wizard = nullptr;
  TfProgress* Progress = nullptr;
  TfSelectFolder* SelectFolder = nullptr;
  TfClose* Close = nullptr;
  TfExists* Exists = nullptr;
};

// The windows of the running setup (all null before SetupApplication exists).
const SetupForms& Forms();

// Owns the six windows: creates them in the order TfMain, TfWizard,
// TfProgress, TfSelectFolder, TfClose, TfExists (TfMain becomes the main
// form and owns the others), wires their events and destroys them in reverse.
// Starts a fresh Setup model.
class SetupApplication {
 public:
  explicit SetupApplication(bool debugMode);
  ~SetupApplication();
  SetupApplication(const SetupApplication&) = delete;
  SetupApplication& operator=(const SetupApplication&) = delete;

 private:
  std::unique_ptr<TfMain> main_;
  std::unique_ptr<TfWizard> wizard_;
  std::unique_ptr<TfProgress> progress_;
  std::unique_ptr<TfSelectFolder> selectFolder_;
  std::unique_ptr<TfClose> close_;
  std::unique_ptr<TfExists> exists_;
};

// The first command-line argument is exactly "/debug" (byte for byte).
bool IsDebugSwitch(int argc, char** argv);

// The whole program: reads the switches, checks the package beside it,
// creates the windows and runs the message loop until a window asks to end
// (or, unattended, installs without the wizard), then removes the private
// temporary folder (nothing reads it after the end). Answers the exit code
// (setup/exit_codes.h) and writes it last into the log.
int RunSetup(int argc, char** argv);

// The outermost handler: runs `body`; an exception that escapes it is shown
// by the general error box and the program ends with exit code 1.
int RunGuarded(const std::function<int()>& body);

}  // namespace zpk
