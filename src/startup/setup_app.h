// The six windows of the setup, created once at start-up in their order and
// reachable process-wide through one object.
#pragma once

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
// form) and destroys them in reverse.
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

}  // namespace zpk
