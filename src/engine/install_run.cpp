// The frame of the run: its phases in order (plan, prepare, apply, commit,
// or roll back), the gauge, the end, and the helpers of the steps. The
// steps are in install_files.cpp, install_registry.cpp, install_shell.cpp
// and install_finish.cpp; the commit in install_commit.cpp.
#include "engine/install_run.h"

#include <algorithm>
#include <cstdarg>
#include <limits>

#include "common/errors.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "common/system.h"
#include "engine/setup_log.h"
#include "script/folder_names.h"
#include "script/install_scope.h"
#include "script/startup_reader.h"

namespace zpk {

std::string RegistryValueBytes(uint32_t type, const std::string& text) {
  constexpr uint32_t kRegSz = 1, kRegExpandSz = 2;
  if (type == kRegSz || type == kRegExpandSz) return text + '\0';
  return text;
}

const char* RegistryRootName(uint32_t root) {
  switch (root) {
    case kHkeyClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case kHkeyCurrentUser:
      return "HKEY_CURRENT_USER";
    case kHkeyLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    default:
      return "HKEY_USERS";
  }
}

std::string SelfRegistrationCommand(const std::string& systemFolder, const std::string& path) {
  return "\"" + AddBackslash(systemFolder) + "regsvr32.exe\" /s \"" + path + "\"";
}

InstallRun::InstallRun(SetupModel& model, InstallReporter& ui, InstallSystem& system)
    : model_(model), state_(model.State), ui_(ui), machine_(system), system_(system, journal_) {}

RunOutcome InstallRun::Run() {
  // The gauge's total: a Size that is no whole number ends the run here
  // (EConvertError), before anything is installed.
  RunPending = true;
  ui_.SetGaugeMax(0);
  plan_.GaugeTotal = GaugeTotal(model_.Chosen);
  // The window's gauge holds a 32-bit range: beyond 2 GiB it counts larger units.
  gaugeShift_ = 0;
  while ((plan_.GaugeTotal >> gaugeShift_) > std::numeric_limits<int32_t>::max()) ++gaugeShift_;
  ui_.SetGaugeMax(static_cast<int32_t>(plan_.GaugeTotal >> gaugeShift_));
  ui_.SetStatus(run_text::kInitializing);
  ui_.SetDetail("");
  SetGauge(0);
  Flow flow = Flow::Go;
  try {
    MakePlan();
    Prepare();
    flow = Apply();
    if (flow == Flow::Go) flow = Commit();
  } catch (...) {
    RollBack();
    throw;
  }
  // A run that ends early leaves the machine as it found it: a confirmed
  // cancel too (a partial installation would keep the user's overwritten
  // files lost, and could not be uninstalled).
  if (flow == Flow::Stop || flow == Flow::Abort) RollBack();
  return End(flow);
}

// The expanded script (written into the TempFolder only), read with the
// unexpanded one into the plan; a destination reached through a link is
// refused with the rest.
void InstallRun::MakePlan() {
  // The group as the Start-menu page or /GROUP gave it: a folder inside the
  // Programs folder, never a path that leads elsewhere.
  if (!state_.NoIcons && !IsStartMenuGroup(state_.StartMenuGroup))
    throw Exception(Format("The program group %s lies outside the Programs folder", state_.StartMenuGroup.c_str()));
  const std::string programs = system_.ProgramsFolder(state_.Scope);
  const std::string unexpanded = state_.TempFolder + "Setup.zpk";
  const std::string expanded = state_.TempFolder + "Setup.zp2";
  ExpandScriptFile(unexpanded, expanded,
                   CompletePathValues(system_.SystemPathValues(), state_.DestFolder, state_.UserName,
                                      state_.UserCompany, state_.UserSerial, state_.SourceFolder));
  const IniFile script = IniFile::FromFile(expanded);
  plan_ = PlanInstall(script, IniFile::FromFile(unexpanded), model_.Chosen, AddBackslash(programs + state_.StartMenuGroup),
                      state_.NoIcons, state_.TempFolder);
  plan_.ProgramsFolder = programs;
  // Installed for one user, the run has that user's rights: a registry
  // line for the machine's keys would fail half-way, so none is written.
  if (state_.Scope == InstallScope::User) {
    if (const int32_t entry = FirstMachineRegistryEntry(script); entry != 0)
      throw Exception(Format("This package cannot be installed for one user: its registry entry [Reg%d] writes to "
                             "the computer's keys (HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT), which only "
                             "administrators may change. Nothing was installed",
                             entry));
  }
  CheckDestinationReached(state_.DestFolder);
}

void InstallRun::Prepare() {
  // What a killed run left in this folder is undone (or, had it completed,
  // finished) before this run changes anything.
  if (system_.DirExists(state_.DestFolder)) FinishStaleJournals(state_.DestFolder, machine_, EntryRoot());
  // The destination, held from here on: nobody swaps it for a link while
  // the run writes into it.
  if (!system_.DirExists(state_.DestFolder)) MakeFolders(state_.DestFolder);
  HoldFolder(state_.DestFolder);
  journal_.Open(state_.DestFolder, machine_, EntryRoot());
  if (!plan_.Billboard.empty()) ui_.ShowBillboard(plan_.Billboard);
  // The undo log, written when the run commits.
  ChooseUndoLog();
  ui_.MoveToWorkingPlace();
  OverwriteAll = false;
  SkipAll = false;
}

// The steps, in their fixed order; each one's Flow says whether the next comes.
InstallRun::Flow InstallRun::Apply() {
  Flow flow = CopyFiles();
  journal_.Seal();  // every file made so far is the next run's to undo
  if (flow == Flow::Go) flow = WriteRegistry();
  if (flow == Flow::Go) flow = WriteIniEntries();
  if (flow == Flow::Go) flow = CreateShortcuts();
  if (flow == Flow::Go) flow = SelfRegister();
  if (flow == Flow::Go) flow = PlaceUninstaller();
  return flow;
}

// The end: a confirmed cancel returns at once (the window stays, not
// closable); otherwise the window may close.
RunOutcome InstallRun::End(Flow flow) {
  held_.Release();
  if (flow == Flow::Stop) return RunOutcome::Cancelled;
  ui_.EndRun(RunPending);
  if (RunPending) return RunOutcome::Aborted;
  return missed_.empty() ? RunOutcome::Completed : RunOutcome::Incomplete;
}

void InstallRun::MakeFolders(const std::string& folder) {
  if (!system_.ForceFolders(folder))
    throw EInOutError(0, Format("Cannot create the folder %s: %s", RemoveBackslash(folder).c_str(),
                                system_.FolderCause().c_str()));
}

void InstallRun::NotDone(const char* format, ...) {
  va_list args;
  va_start(args, format);
  missed_.push_back(FormatV(format, args));
  va_end(args);
  LogFormat("Not done: %s", missed_.back().c_str());
}

void InstallRun::AddGauge(int64_t amount) { SetGauge(int64_t{gauge_} + amount); }

void InstallRun::SetGauge(int64_t position) {
  gauge_ = std::clamp<int64_t>(position, 0, plan_.GaugeTotal);
  ui_.SetGauge(static_cast<int32_t>(gauge_ >> gaugeShift_));
}

// A quit request already confirmed (Yes in Cancel Setup while the run
// works) stops the run as a confirmed cancel does, without another question.
bool InstallRun::Cancelled() { return ui_.CheckCancel() || ui_.QuitPending(); }

BoxAnswer InstallRun::Ask(const RunBox& box) {
  journal_.Seal();
  return ui_.ShowBox(box);
}

// The destination as the user named it is the folder the run writes into:
// one that is (or lies below) a link or junction could lead the elevated
// run anywhere, so it is refused before anything is written. Checked on the
// deepest folder of the path that exists.
void InstallRun::CheckDestinationReached(const std::string& destination) {
  std::string existing = RemoveBackslash(destination);
  while (!system_.DirExists(existing)) {
    const std::string up = RemoveBackslash(ExtractFilePath(existing));
    if (up.empty() || up.size() >= existing.size()) return;
    existing = up;
  }
  const bool driveRoot = existing.size() == 2 && existing[1] == ':';
  if (!driveRoot && !ReachedWithoutLinks(existing))
    throw Exception(Format("Setup cannot install into %s: %s is a link or junction to another place. Please choose "
                           "another destination folder",
                           RemoveBackslash(destination).c_str(), existing.c_str()));
}

// Holds a folder of the destination for the rest of the run; one that is
// reached through a link (swapped in since it was checked, or a subfolder
// that somebody made a junction) ends the run before anything is written there.
void InstallRun::HoldFolder(const std::string& folder) {
  if (!held_.Hold(folder))
    throw Exception(Format("Setup cannot install into %s: it is a link or junction to another place, or cannot be "
                           "opened (%s). Please choose another destination folder",
                           RemoveBackslash(folder).c_str(), LastFileErrorCause().c_str()));
}

uint32_t InstallRun::EntryRoot() const { return UninstallEntriesRoot(state_.Scope); }

std::string InstallRun::UninstallCommand(const std::string& switches, const std::string& logPath) const {
  if (state_.Scope == InstallScope::Machine) return uninstaller_ + switches + " \"" + logPath + "\"";
  return "\"" + uninstaller_ + "\"" + switches + " " + kUninstallCurrentUserSwitch + " \"" + logPath + "\"";
}

std::string InstallRun::UndoFilePath() const {
  return AddBackslash(state_.DestFolder) + plan_.UndoFileName;
}

}  // namespace zpk
