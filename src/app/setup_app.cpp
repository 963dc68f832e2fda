#include "app/setup_app.h"

#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <exception>

#include "app/carried_uninstaller.h"
#include "app/earlier_installation.h"
#include "app/unattended_app.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "common/ini_file.h"
#include "platform/windows_elevation.h"
#include "script/install_scope.h"
#include "script/startup_reader.h"
#include "progress/exists_form.h"
#include "progress/progress_form.h"
#include "package/package_source.h"
#include "package/read_ahead.h"
#include "script/exit_codes.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "script/setup_model.h"
#include "script/setup_switches.h"
#include "choices/unattended.h"
#include "engine/uninstall_plan.h"
#include "background/close_form.h"
#include "background/main_form.h"
#include "ui/app.h"
#include "ui/form.h"
#include "ui/message_box.h"
#include "wizard/select_folder_form.h"
#include "wizard/wizard_form.h"

namespace zpk {

namespace {

SetupForms g_forms;

constexpr const char* kPackageMissing =
    "The files SETUP.ZYZ and SETUP.IDX could not be found. Thees files are required to start the "
    "installation.\r\n\r\nPlease obtain a new copy of the installation package.";

// COM for the thread, for as long as the windows live.
class ComApartment {
 public:
  ComApartment() { CoInitialize(nullptr); }  // a failure shows later, where shell objects are used
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// Every message box goes into the log with its answer; with
// /SUPPRESSMSGBOXES (or /VERYSILENT) none is shown and each takes its
// default button. The general error box marks the setup as failed.
void WatchMessageBoxes(const SetupSwitches& switches) {
  ui::MessageBoxHooks hooks;
  if (switches.AnswerQuestions()) hooks.Answer = [](const std::string&, const std::string&, UINT flags) {
    return ui::DefaultAnswer(flags);
  };
  hooks.Seen = [](const std::string& text, const std::string& caption, int answer, bool shown) {
    LogMessage(caption, text, answer, shown);
  };
  hooks.GeneralError = [](const std::string& text) {
    LogFormat("Error: %s", text.c_str());
    NoteExit(TheSetup(), kExitFailed);
  };
  ui::SetMessageBoxHooks(std::move(hooks));
}

}  // namespace

const SetupForms& Forms() { return g_forms; }

SetupApplication::SetupApplication(bool debugMode) {
  ResetSetup();
  main_ = std::make_unique<TfMain>(debugMode);
  g_forms.Main = main_.get();
  ui::Form::SetMainForm(main_.get());
  wizard_ = std::make_unique<TfWizard>();
  g_forms.Wizard = wizard_.get();
  progress_ = std::make_unique<TfProgress>();
  g_forms.Progress = progress_.get();
  selectFolder_ = std::make_unique<TfSelectFolder>();
  g_forms.SelectFolder = selectFolder_.get();
  close_ = std::make_unique<TfClose>();
  g_forms.Close = close_.get();
  exists_ = std::make_unique<TfExists>();
  g_forms.Exists = exists_.get();

  main_->CloseDialog = close_.get();
  main_->OnStartupDone = [this] { wizard_->Show(); };
  wizard_->SelectFolder = selectFolder_.get();
  wizard_->OnDebugLine = [this](const std::string& line) { main_->MD.AddLine(line); };
  // The installation run: the progress window runs it and reaches the main
  // window's billboard and Debug memo through these.
  progress_->ExistsDialog = exists_.get();
  progress_->OnShowBillboard = [this](const std::string& path) { main_->ShowBillboard(path); };
  progress_->OnHideBillboard = [this] { main_->HideBillboard(); };
  progress_->OnDebugLine = [this](const std::string& line) { main_->MD.AddLine(line); };
  wizard_->OnInstall = [this] {
    LogChoices(TheSetup());
    // The user chose another folder on the destination page and agreed to
    // the earlier installation's removal.
    if (!RemoveEarlierInstallationFirst(TheSetup().State)) {
      NoteExit(TheSetup(), kExitFailed);
      return true;
    }
    progress_->ShowForRun();
    progress_->Install();
    NoteExit(TheSetup(), ExitCodeOf(progress_->Outcome));
    return progress_->RunEndedSetup();
  };
}

SetupApplication::~SetupApplication() {
  exists_.reset();
  close_.reset();
  selectFolder_.reset();
  progress_.reset();
  wizard_.reset();
  ui::Form::SetMainForm(nullptr);
  main_.reset();
  g_forms = SetupForms{};
}

bool IsDebugSwitch(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "/debug") == 0; }

namespace {

// Two setups at once would write over each other's files, entry and
// journal: an unattended one ends; a windowed one lets the user wait.
bool HoldSetupLockOrAsk(const SetupSwitches& switches) {
  while (!HoldSetupLock()) {
    LogFormat("Another setup is running on this computer");
    if (switches.Unattended() ||
        ui::ShowUnownedMessageBox("Another setup is running on this computer. Click Retry when it has finished, or "
                                  "Cancel to quit.",
                                  "Setup", MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
      return false;
  }
  return true;
}

// Where the script allows both and no switch chose: the user answers
// before any window (none: cancelled).
std::optional<InstallScope> AskScope(const std::string& product) {
  switch (ui::ShowUnownedMessageBox("Install " + product + " for all users of this computer?\r\n\r\n"
                                    "Yes: for all users (Setup asks for administrator rights).\r\n"
                                    "No: only for you.",
                                    "Setup", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      return InstallScope::Machine;
    case IDNO:
      return InstallScope::User;
    default:
      return std::nullopt;
  }
}

// For whom the product is installed, and with which rights: the script,
// the switches or the user decide; an install for all users that has no
// administrator rights starts again with them (and this process ends with
// that run's exit code). Taken before the lock, which the elevated run
// holds itself, and before any window.
struct ScopeStep {
  std::optional<InstallScope> Scope;  // none: ExitCode ends the program
  int ExitCode = kExitInstalled;
};
ScopeStep DecideScopeAndRights(const SetupSwitches& switches, const std::string& arguments,
                               const std::string& source) {
  const IniFile script = ReadPackedScript(source, GetTempDir());
  const std::string appName = script.ReadString("General", "Appname", "");
  const std::string product = appName.empty() ? std::string("the application") : appName;
  WindowsElevation elevation;
  const ScopeDecision decision =
      DecideScope(ReadScopeSetting(script), switches, elevation.Elevated(), [&] { return AskScope(product); });
  if (!decision.Error.empty()) {
    LogFormat("Bad switch: %s", decision.Error.c_str());
    ui::ShowUnownedMessageBox(decision.Error + "\r\n\r\nSetup /? lists the switches.", "Setup",
                              MB_OK | MB_ICONERROR);
    return {std::nullopt, kExitBadSwitches};
  }
  if (!decision.Scope) {
    LogLine("Cancelled: for whom to install was not answered");
    return {std::nullopt, kExitCancelled};
  }
  const bool machine = *decision.Scope == InstallScope::Machine;
  LogFormat("Installing for %s", machine ? "all users" : "the current user");
  // The restart takes the scope chosen here, whoever chose it.
  const std::string passed = machine && !switches.AllUsers ? Trim(arguments + " /ALLUSERS") : arguments;
  const ElevationStep step =
      ElevateIfNeeded(machine, switches.Elevated, passed, kExitNotElevated,
                      "install " + product + " for all users of this computer", elevation);
  if (step.GoOn) return {decision.Scope, kExitInstalled};
  if (!step.Refusal.empty()) {
    LogLine(step.Refusal);
    ui::ShowUnownedMessageBox(step.Refusal, "Setup", MB_OK | MB_ICONERROR);
  }
  return {std::nullopt, step.ExitCode};
}

int RunSetupWith(const SetupSwitches& switches, const std::string& arguments, bool debugMode) {
  if (!switches.Error.empty()) {
    LogFormat("Bad switch: %s", switches.Error.c_str());
    ui::ShowUnownedMessageBox(switches.Error + "\r\n\r\nSetup /? lists the switches.", "Setup",
                              MB_OK | MB_ICONERROR);
    return kExitBadSwitches;
  }
  if (switches.Help) {
    ui::ShowUnownedMessageBox(kSwitchesHelp, "Setup", MB_OK | MB_ICONINFORMATION);
    return kExitBadSwitches;
  }
  const std::string source = ui::SourceFolder();
  // A setup program its builder stamped names the package files it came
  // with (or carries them): nothing is read from one that differs.
  try {
    const std::string record = OwnDataResource("ZPKPACKAGE");
    if (!record.empty()) {
      std::vector<PackageFileRecord> files = ParsePackageRecord(record);
      const ProgramBytes uninstaller = UninstallerBytes(files);
      SetOwnProgramCopy(uninstaller.Offset, uninstaller.Size);
      UsePackageRecord(source, GetProgramPath(), std::move(files));
      CheckPresentPackageFiles();
    }
  } catch (const EPackageAltered& e) {
    LogFormat("Package refused: %s", e.Message().c_str());
    ui::ShowUnownedMessageBox(e.Message() + ".", "Fatal Error", MB_OK | MB_ICONERROR);
    return kExitPackageAltered;
  }
  if (!PackageFileExists(source + "Setup.idx") || !PackageFileExists(source + "Setup.zyz")) {
    ui::ShowUnownedMessageBox(kPackageMissing, "Fatal Error", MB_OK | MB_ICONERROR);
    return kExitPackageDamaged;
  }
  const ScopeStep scope = DecideScopeAndRights(switches, arguments, source);
  if (!scope.Scope) return scope.ExitCode;
  if (!HoldSetupLockOrAsk(switches)) return kExitAlreadyRunning;
  ResetSetup();
  // Without windows COM waits until a shortcut needs it: starting it asks
  // for the desktop, which may take a while to come (under Wine the
  // desktop process starts then).
  if (switches.VerySilent) return RunUnattended(switches, *scope.Scope);
  const ComApartment com;
  if (switches.Unattended()) return RunUnattended(switches, *scope.Scope);
  ui::SetApplicationTitle("Setup");
  {
    SetupApplication app(debugMode);
    TheSetup().State.Scope = *scope.Scope;
    Forms().Progress->Switches = switches;
    Forms().Main->Show();
    ui::RunMessageLoop();
  }
  return FinalExitCode(TheSetup());
}

}  // namespace

int RunSetup(int argc, char** argv) {
  if (RunsAsUninstaller()) return RunCarriedUninstaller();
  // What the run installs as the uninstaller is written from this file, held
  // from now on so that nobody can swap it.
  HoldOwnProgram();
  const std::string line = Narrow(GetCommandLineW());
  const SetupSwitches switches = ParseSetupSwitches(CommandLineArguments(line));
  if (switches.Log && !OpenSetupLog(*switches.Log)) {
    if (!switches.AnswerQuestions())
      ui::ShowUnownedMessageBox("The log " + *switches.Log + " cannot be written.", "Setup", MB_OK | MB_ICONERROR);
    return kExitBadSwitches;
  }
  // The log may be read by others: the password and the serial number never go into it.
  AddLogSecret(switches.Password.value_or(""));
  AddLogSecret(switches.Serial.value_or(""));
  LogFormat("Command line: %s", MaskedCommandLine(line).c_str());
  if (switches.Cpus != 0) LimitCpus(switches.Cpus);
  WatchMessageBoxes(switches);
  const int code = RunSetupWith(switches, CommandLineArguments(line), IsDebugSwitch(argc, argv));
  // After the windows are gone, so that no picture holds a file open.
  if (!TheSetup().State.TempFolder.empty()) RemoveTree(TheSetup().State.TempFolder);
  LogFormat("Exit code %d", code);
  CloseSetupLog();
  ClearLogSecrets();
  ui::SetMessageBoxHooks({});
  return code;
}

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    ui::ShowExceptionBox(e);
  } catch (...) {
    ui::ShowExceptionBox(std::exception());  // no message of its own
  }
  return 1;
}

}  // namespace zpk
