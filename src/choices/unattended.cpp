/*
 * Takes an unattended install's choices from the switches and checks them with the wizard's page
 * rules, in page order; each refusal becomes an exit code, and its reason is logged. Helper
 * functions turn a run's outcome or exception into an exit code, log the chosen setup and name
 * answers for the log. UnattendedReporter wraps an optional window: it forwards calls to the
 * window, logs statuses, questions and answers, and answers questions itself when there is no
 * window or the switches say so.
 */
#include "choices/unattended.h"

#include "common/errors.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "engine/setup_log.h"

namespace zpk {

namespace {

// Logs the reason and hands the code back, so each check can refuse in a single return statement.
int Refuse(int code, const std::string& why) {
  LogLine(why);
  return code;
}

// Custom: the marks the switch names (section names or numbers, separated
// by commas); the required components stay marked. False with the reason
// for a name that is no component.
bool MarkComponents(std::vector<Component>& components, const std::string& names, std::string& why) {
  // Every mark is cleared first, so after success only the named components are marked until the
  // caller adds the required ones; on an unknown name, those named before it stay marked.
  for (Component& component : components) component.Checked = false;
  size_t start = 0;
  // The bound is <= so that the text after the last comma is still read; an empty switch or a
  // trailing comma just yields one empty name, which is skipped.
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    const std::string name = Trim(names.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    bool found = false;
    for (size_t i = 0; i < components.size() && !found; ++i) {
      // A name matches regardless of ASCII case, or as the 1-based position written exactly:
      // "Docs, 2" marks the component named docs and the second one, while "02" matches no number.
      if (LowerCaseAscii(components[i].Name) == LowerCaseAscii(name) || std::to_string(i + 1) == name) {
        components[i].Checked = true;
        found = true;
      }
    }
    if (!found) {
      why = "/COMPONENTS: no component is named " + name;
      return false;
    }
  }
  return true;
}

void MarkRequired(std::vector<Component>& components) {
  for (Component& component : components)
    if (component.Required) component.Checked = true;
}

}  // namespace

int ApplySwitchChoices(SetupModel& model, const IniFile& script, const SetupSwitches& switches,
                       const FreeSpaceQuery& freeBytes) {
  SetupState& state = model.State;
  // Password page.
  if (!state.SetupPassword.empty() && !PasswordAccepted(state.SetupPassword, switches.Password.value_or("")))
    return Refuse(kExitUserData, switches.Password ? "Wrong password (/PASSWORD)" : "A password is needed (/PASSWORD)");
  // User information page: only the fields it asks are taken.
  if (state.ShowUserdata) {
    // A field the script does not ask for is emptied even when its switch is given.
    state.UserName = state.AskName ? switches.Name.value_or("") : "";
    state.UserCompany = state.AskCompany ? switches.Company.value_or("") : "";
    state.UserSerial = state.AskSerial ? switches.Serial.value_or("") : "";
    if (!UserInfoComplete(state, state.UserName, state.UserCompany, state.UserSerial))
      return Refuse(kExitUserData, "Required user information is missing (/NAME, /COMPANY, /SERIAL)");
  }
  // Destination page: the wizard's rule, whether the folder comes from /DIR
  // or from the script's DefaultFolder.
  const std::string dir = switches.Dir ? *switches.Dir : state.DestFolder;
  // dir is a copy, so state.DestFolder can be both where the folder came from and the second
  // argument.
  if (!CanonicalFolder(dir, state.DestFolder))
    return Refuse(kExitBadSwitches, (switches.Dir ? "/DIR is no full path: " : "The script's DefaultFolder is no full path (give /DIR): ") + dir);
  const std::string refusal = SystemFolderRefusal(state.DestFolder, CurrentSystemFolders());
  if (!refusal.empty()) return Refuse(kExitBadSwitches, refusal);
  // Setup type and components.
  const bool custom = switches.Type ? *switches.Type == "custom" : switches.Components.has_value();
  if ((switches.Type || switches.Components) && !state.CustomSupported)
    return Refuse(kExitBadSwitches, "This setup offers no choice of setup type or components (/TYPE, /COMPONENTS)");
  if (switches.Components && !custom) return Refuse(kExitBadSwitches, "/COMPONENTS needs /TYPE=custom");
  state.Type = custom                                            ? SetupType::Custom
               : switches.Type && *switches.Type == "minimal" ? SetupType::Minimal
                                                                  : SetupType::Typical;
  if (custom) {
    std::string why;
    // Without /COMPONENTS, a custom type keeps the components' present marks and only adds the
    // required ones.
    if (switches.Components && !MarkComponents(model.Components, *switches.Components, why))
      return Refuse(kExitBadSwitches, why);
    MarkRequired(model.Components);
  }
  // Start-menu page.
  if (switches.Group) state.StartMenuGroup = *switches.Group;
  // The group is checked only when both the script and the switches want start-menu entries;
  // /NOICONS is merged into the state after the check.
  if (!state.NoIcons && !switches.NoIcons && !IsStartMenuGroup(state.StartMenuGroup))
    return Refuse(kExitBadSwitches, "/GROUP is no folder inside the Programs folder: " + state.StartMenuGroup);
  state.NoIcons = state.NoIcons || switches.NoIcons;
  // Summary: the components of the type.
  if (const auto line = ChooseComponents(script, model)) model.DebugLines.push_back(*line);
  if (model.Chosen.empty()) {
    // An empty choice counts against the switches when /TYPE or /COMPONENTS shaped it, and
    // otherwise against the package.
    return Refuse(switches.Type || switches.Components ? kExitBadSwitches : kExitPackageDamaged,
                  "No component is chosen: " + std::string(kNoComponents));
  }
  LogChoices(model);
  // The space the chosen components need, on the destination's drive.
  const int64_t needed = NeededMegabytes(model.Chosen);
  // Without a query the free space counts as unknown, as does a negative answer; the space is then
  // only logged.
  const int64_t free = freeBytes ? freeBytes(VolumeRoot(state.DestFolder)) : -1;
  if (free < 0) {
    LogFormat("Space: %lld MB needed; the free space of the drive is unknown", static_cast<long long>(needed));
  } else {
    LogFormat("Space: %lld MB needed, %lld MB available", static_cast<long long>(needed),
              static_cast<long long>(free / kMegabyte));
    // free / kMegabyte rounds down to whole megabytes before the comparison.
    if (SpaceQuestionNeeded(needed, free / kMegabyte)) return Refuse(kExitNoSpace, kNotEnoughSpace);
  }
  return kExitInstalled;
}

int ExitCodeOfRunError(const std::exception& error) {
  const auto* io = dynamic_cast<const EInOutError*>(&error);
  // A zlib error, or an in-out error carrying the code of a read beyond the end, gives
  // kExitAborted; every other exception gives kExitFailed.
  const bool damaged = dynamic_cast<const EZlibError*>(&error) != nullptr ||
                       (io && io->Code() == EInOutError::ReadBeyondEnd().Code());
  return damaged ? kExitAborted : kExitFailed;
}

int ExitCodeOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Completed:
      return kExitInstalled;
    case RunOutcome::Incomplete:
      return kExitIncomplete;
    case RunOutcome::Aborted:
      return kExitAborted;
    case RunOutcome::Cancelled:
      break;
  }
  // Cancelled ends here, and so does any value that is none of the listed outcomes.
  return kExitCancelled;
}

void LogChoices(const SetupModel& model) {
  const SetupState& state = model.State;
  LogFormat("Destination: %s", state.DestFolder.c_str());
  LogFormat("Start menu: %s", state.NoIcons ? "no entries (/NOICONS)" : state.StartMenuGroup.c_str());
  // The secrets are registered before the user line is written.
  AddLogSecret(state.SetupPassword);
  AddLogSecret(state.UserSerial);
  if (state.ShowUserdata)
    LogFormat("User: name \"%s\", company \"%s\", serial \"%s\"", state.UserName.c_str(), state.UserCompany.c_str(),
              state.UserSerial.empty() ? "" : "***");
  std::string names;
  for (const ChosenComponent& component : model.Chosen) {
    // Component numbers are 1-based; a number outside the list is logged as itself, and 0 wraps to
    // the largest size_t, so it is logged as "0" too.
    const size_t at = static_cast<size_t>(component.Number) - 1;
    names += (names.empty() ? "" : ", ") +
             (at < model.Components.size() ? model.Components[at].Name : std::to_string(component.Number));
  }
  // When the setup offers no choice, the type is logged as none, whatever state.Type holds.
  const char* type = !state.CustomSupported                 ? "none to choose"
                     : state.Type == SetupType::Custom  ? "custom"
                     : state.Type == SetupType::Minimal ? "minimal"
                                                        : "typical";
  LogFormat("Setup type: %s; components: %s", type, names.c_str());
}

BoxAnswer UnaskedAnswer(const RunBox& box) {
  switch (box.Id) {
    case BoxId::FileInUse:
      return kBoxContinue;  // replaced at the next restart
    case BoxId::NeedDisk:
    case BoxId::VolumeMissing:
    case BoxId::CannotReplace:
      return kBoxCancel;  // retrying without anyone to change anything would ask forever
    case BoxId::RegistryError:
      return kBoxYes;  // the rest of the registry step is left out, the run goes on
    case BoxId::IndexMissing:
    case BoxId::ExtractionFailed:
      break;
  }
  // IndexMissing, ExtractionFailed and any unlisted id take OK.
  return kBoxOk;
}

ExistsChoice UnaskedExistsAnswer(OverwriteMode mode) {
  if (mode == OverwriteMode::Older) return ExistsChoice::OverwriteOlder;
  // Any mode other than Older or Always skips the existing file.
  return mode == OverwriteMode::Always ? ExistsChoice::Overwrite : ExistsChoice::Skip;
}

const char* AnswerName(int answer) {
  switch (answer) {
    case kBoxOk:
      return "OK";
    case kBoxCancel:
      return "Cancel";
    case kBoxYes:
      return "Yes";
    case kBoxNo:
      return "No";
    case kBoxTryAgain:
      return "Try Again";
    case kBoxContinue:
      return "Continue";
  }
  return "another button";
}

void LogMessage(const std::string& caption, const std::string& text, int answer, bool shown) {
  // Line breaks in the text become spaces, so each message stays on one log line.
  LogFormat("Message: %s: %s; %s %s", caption.c_str(), ReplaceAll(text, "\r\n", " ").c_str(),
            shown ? "answered" : "not shown, taken", AnswerName(answer));
}

const char* ExistsChoiceName(ExistsChoice choice) {
  constexpr const char* kNames[] = {"Overwrite", "Skip", "Overwrite All", "Skip All", "Cancel", "Overwrite Older"};
  // The table is indexed by the enumerator's value, so its order has to follow ExistsChoice's
  // declaration.
  return kNames[static_cast<int>(choice)];
}

// The switches are held by reference, so they have to outlive the reporter.
UnattendedReporter::UnattendedReporter(InstallReporter* window, const SetupSwitches& switches)
    : window_(window), switches_(switches) {}

void UnattendedReporter::SetStatus(const std::string& text) {
  // Statuses are logged even without a window; details and gauge values are not.
  LogFormat("Status: %s", text.c_str());
  if (window_) window_->SetStatus(text);
}

void UnattendedReporter::SetDetail(const std::string& text) {
  if (window_) window_->SetDetail(text);
}

void UnattendedReporter::SetGaugeMax(int32_t maximum) {
  if (window_) window_->SetGaugeMax(maximum);
}

void UnattendedReporter::SetGauge(int32_t progress) {
  if (window_) window_->SetGauge(progress);
}

void UnattendedReporter::Repaint() {
  if (window_) window_->Repaint();
}

void UnattendedReporter::ProcessMessages() {
  if (window_) window_->ProcessMessages();
}

bool UnattendedReporter::CheckCancel() {
  // Without a window no cancel can come, and the log notes only a cancel that the window reports.
  if (!window_ || !window_->CheckCancel()) return false;
  LogLine("Cancelled by the user");
  return true;
}

bool UnattendedReporter::QuitPending() { return window_ && window_->QuitPending(); }

ExistsChoice UnattendedReporter::AskFileExists() {
  // The window asks only when there is one and the switches do not answer the questions; otherwise
  // the overwrite mode decides, and both cases are logged.
  const bool asked = window_ && !switches_.AnswerQuestions();
  const ExistsChoice choice = asked ? window_->AskFileExists() : UnaskedExistsAnswer(switches_.Overwrite);
  LogFormat("Question: File Exists; %s %s", asked ? "answered" : "not asked, taken", ExistsChoiceName(choice));
  return choice;
}

BoxAnswer UnattendedReporter::ShowBox(const RunBox& box) {
  // A window's boxes are logged where every box of the program is shown.
  if (window_ && !switches_.AnswerQuestions()) return window_->ShowBox(box);
  const BoxAnswer answer = UnaskedAnswer(box);
  LogMessage(box.Caption, box.Text, answer, false);
  return answer;
}

void UnattendedReporter::ShowBillboard(const std::string& path) {
  if (window_) window_->ShowBillboard(path);
}

void UnattendedReporter::HideBillboard() {
  if (window_) window_->HideBillboard();
}

void UnattendedReporter::MoveToWorkingPlace() {
  if (window_) window_->MoveToWorkingPlace();
}

void UnattendedReporter::AddDebugLine(const std::string& line) {
  LogFormat("Debug: %s", line.c_str());
  if (window_) window_->AddDebugLine(line);
}

void UnattendedReporter::EndRun(bool aborted) {
  LogLine(aborted ? "Run aborted" : "Run complete");
  if (window_) window_->EndRun(aborted);
}

}  // namespace zpk
