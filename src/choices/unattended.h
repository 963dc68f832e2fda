// Unattended installs: the wizard's choices taken from the switches and
// checked by the same page rules, and the run's questions answered without
// asking when no one may be asked. Everything decided is logged.
#pragma once

#include <exception>

#include <string>

#include "common/ini_file.h"
#include "script/exit_codes.h"
#include "engine/install_ports.h"
#include "engine/install_run.h"
#include "script/setup_model.h"
#include "script/setup_switches.h"
#include "choices/wizard_rules.h"

namespace zpk {

// Fills the model as the wizard's pages would from what the switches give:
// password, user data, destination, setup type and components, start-menu
// group, then the chosen components and the space they need. Answers
// kExitInstalled when the run may start, otherwise the exit code (and logs
// why). The free-space query answers -1 when the drive cannot tell (a
// network share): the space is not checked then.
int ApplySwitchChoices(SetupModel& model, const IniFile& script, const SetupSwitches& switches,
                       const FreeSpaceQuery& freeBytes);

// How a run's end reads as the setup's exit code.
int ExitCodeOf(RunOutcome outcome);
// The exit code of a run that ended by an exception: damaged data in the
// package (a zlib error, a volume that ends too early) is an extraction
// error; anything else is the run's failure.
int ExitCodeOfRunError(const std::exception& error);

// The choices the run is about to install with, into the log.
void LogChoices(const SetupModel& model);

// The answer that a question of the run takes when it is not asked: Need
// Disk and "Archiv File not found" fail (Cancel: retrying a missing volume
// would ask forever), a registry error skips the rest of that step (Yes), a
// file in use is replaced at the next restart (Continue), every other box
// its default button.
BoxAnswer UnaskedAnswer(const RunBox& box);
ExistsChoice UnaskedExistsAnswer(OverwriteMode mode);

// The run's reporting port around a window (or none: /VERYSILENT): logs
// every status, question and answer, and answers the questions itself when
// the switches say so. Without a window nothing is shown and no cancel can
// come.
class UnattendedReporter : public InstallReporter {
 public:
  UnattendedReporter(InstallReporter* window, const SetupSwitches& switches);

  void SetStatus(const std::string& text) override;
  void SetDetail(const std::string& text) override;
  void SetGaugeMax(int32_t maximum) override;
  void SetGauge(int32_t progress) override;
  void Repaint() override;
  void ProcessMessages() override;
  bool CheckCancel() override;
  bool QuitPending() override;
  ExistsChoice AskFileExists() override;
  BoxAnswer ShowBox(const RunBox& box) override;
  void ShowBillboard(const std::string& path) override;
  void HideBillboard() override;
  void MoveToWorkingPlace() override;
  void AddDebugLine(const std::string& line) override;
  void EndRun(bool aborted) override;

 private:
  InstallReporter* window_;
  const SetupSwitches& switches_;
};

// How the log names an answer.
const char* AnswerName(int answer);  // a BoxAnswer
// One message box and its answer, shown or answered without showing.
void LogMessage(const std::string& caption, const std::string& text, int answer, bool shown);
const char* ExistsChoiceName(ExistsChoice choice);

}  // namespace zpk
