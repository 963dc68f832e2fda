// The frame of the run (the gauge, the preparation, the order of the steps
// and the end) and its helpers;
// the steps themselves are in install_files.cpp, install_registry.cpp,
// install_shell.cpp and install_finish.cpp.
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
#include "script/startup_reader.h"

namespace zpk {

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
    : model_(model), state_(model.State), ui_(ui), system_(system) {}

RunOutcome InstallRun::Run() {
  // The gauge's maximum: a Size that is no whole number ends the run here
  // (EConvertError), before anything is installed.
  RunPending = true;
  gaugeMax_ = 0;
  ui_.SetGaugeMax(0);
  ComputeGaugeMax();
  ui_.SetStatus(run_text::kInitializing);
  ui_.SetDetail("");
  SetGauge(0);
  Flow flow = Flow::Go;
  try {
    Prepare();
    // The steps, in their fixed order; each one's Flow says whether the next comes.
    flow = CopyFiles();
    if (flow == Flow::Go) flow = WriteRegistry();
    if (flow == Flow::Go) flow = WriteIniEntries();
    if (flow == Flow::Go) flow = CreateShortcuts();
    if (flow == Flow::Go) flow = SelfRegister();
    if (flow == Flow::Go) flow = Finish();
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

void InstallRun::ComputeGaugeMax() {
  int64_t maximum = 0;
  for (const std::string& size : model_.lbCS) maximum += StrToInt64(size);
  maximum += maximum / 10;  // the reserve for the registry, the INI values and the shortcuts
  gaugeMax_ = std::max<int64_t>(maximum, 0);
  // The window's gauge holds a 32-bit range: beyond 2 GiB it counts larger units.
  gaugeShift_ = 0;
  while ((gaugeMax_ >> gaugeShift_) > std::numeric_limits<int32_t>::max()) ++gaugeShift_;
  ui_.SetGaugeMax(static_cast<int32_t>(gaugeMax_ >> gaugeShift_));
}

void InstallRun::Prepare() {
  // The start-menu group's folder.
  startMenuFolder_ = AddBackslash(system_.ProgramsFolder() + state_.StartMenuGroup);
  // The expanded script, then both copies read (into the
  // TempFolder only: nothing of the user's is written before the check).
  const std::string unexpanded = state_.TempFolder + "Setup.zpk";
  const std::string expanded = state_.TempFolder + "Setup.zp2";
  ExpandScriptFile(unexpanded, expanded,
                   CompletePathValues(system_.SystemPathValues(), state_.DestFolder, state_.UserName,
                                      state_.UserCompany, state_.UserSerial, state_.SourceFolder));
  script_ = IniFile::FromFile(expanded);
  original_ = IniFile::FromFile(unexpanded);
  CheckShortcutPaths();
  CheckDestinationReached(state_.DestFolder);
  // What a killed run left in this folder is undone (or, had it completed,
  // finished) before this run changes anything.
  if (system_.DirExists(state_.DestFolder)) FinishStaleJournals(state_.DestFolder, system_);
  // The destination, held from here on: nobody swaps it for a link while
  // the run writes into it.
  if (!system_.DirExists(state_.DestFolder)) CreateFolders(state_.DestFolder);
  HoldFolder(state_.DestFolder);
  journal_.Open(state_.DestFolder, system_);
  // The billboard (a picture inside the TempFolder only, as at start-up).
  if (script_.ReadInteger("Background", "ShowBill", 0) != 0) {
    const std::string bill = PictureFile(state_.TempFolder, script_.ReadString("Background", "Bill", ""));
    if (!bill.empty() && FileExists(bill)) ui_.ShowBillboard(bill);
  }
  // The undo log, written when the run completes.
  ChooseUndoLog();
  // The chosen components' sections, in install order.
  CmpList_.clear();
  for (const std::string& number : model_.lbComps)
    CmpList_.push_back(script_.ReadString("Files", "C" + number, "Error 1L9"));
  ui_.MoveToWorkingPlace();
  OverwriteAll = false;
  SkipAll = false;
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

void InstallRun::NotDone(const char* format, ...) {
  va_list args;
  va_start(args, format);
  missed_.push_back(FormatV(format, args));
  va_end(args);
  LogFormat("Not done: %s", missed_.back().c_str());
}

void InstallRun::AddGauge(int64_t amount) { SetGauge(int64_t{gauge_} + amount); }

void InstallRun::SetGauge(int64_t position) {
  gauge_ = std::clamp<int64_t>(position, 0, gaugeMax_);
  ui_.SetGauge(static_cast<int32_t>(gauge_ >> gaugeShift_));
}

// A quit request already confirmed (Yes in Cancel Setup while the run
// works) stops the run as a confirmed cancel does, without another question.
bool InstallRun::Cancelled() { return ui_.CheckCancel() || ui_.QuitPending(); }

BoxAnswer InstallRun::Ask(const RunBox& box) {
  journal_.Seal();
  return ui_.ShowBox(box);
}

// Files take paths up to the system's limit, but a shortcut holds its
// target, working folder and icon file in 259 characters at most: a run
// that would need a longer one is refused before it changes anything.
void InstallRun::CheckShortcutPaths() const {
  constexpr size_t kShortcutPathLimit = 259;
  if (state_.NoIcons) return;
  const int32_t count = script_.ReadInteger("Startmenu", "sms", 0);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string section = "sm" + std::to_string(n);
    // Read as the shortcut step reads them (the icon file falls back to the target).
    const std::string name = script_.ReadString(section, "name", "error08a");
    const std::string target = script_.ReadString(section, "to", "error08b");
    for (const std::string& path :
         {target, script_.ReadString(section, "workdir", ""), script_.ReadString(section, "iconfile", target)}) {
      if (Utf8ToUtf16(path).size() > kShortcutPathLimit)
        throw Exception(Format("The shortcut \"%s\" cannot be made: its path %s has more than %u characters, the most "
                               "a shortcut holds. Please choose a shorter destination folder",
                               name.c_str(), path.c_str(), static_cast<unsigned>(kShortcutPathLimit)));
    }
  }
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

std::string InstallRun::UndoFilePath() const {
  return AddBackslash(state_.DestFolder) + script_.ReadString("General", "UndoFileName", "uninstall.uni");
}

}  // namespace zpk
