// TfProgress: the small window that shows the installation run's status
// lines and gauge, takes the Cancel request, and owns the run itself: it is
// the run's reporting port.
#pragma once

#include <functional>
#include <string>

#include "controls/new_gauge.h"
#include "progress/exists_form.h"
#include "engine/install_ports.h"
#include "engine/install_run.h"
#include "script/setup_switches.h"
#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfProgress : public ui::Form, public InstallReporter {
 public:
  TfProgress();

  ui::Label lblStat;
  ui::Label lblDet;
  TNewGauge Prg;
  ui::Button btnCnc;

  // The run's window state (the run keeps the rest, setup/install_run.h).
  bool CloseAllowed = false;
  bool CancelRequested = false;
  // How the last run ended (Completed until one ends otherwise).
  RunOutcome Outcome = RunOutcome::Completed;

  // The File Exists dialog the run asks; set by the owner of the windows.
  TfExists* ExistsDialog = nullptr;
  // The main window's billboard and Debug memo, wired by the owner of the
  // windows (this window does not know the main window's class).
  std::function<void(const std::string& path)> OnShowBillboard;
  std::function<void()> OnHideBillboard;
  std::function<void(const std::string& line)> OnDebugLine;

  // The command line's say over the run: questions answered without asking
  // (/SUPPRESSMSGBOXES, /OVERWRITE); set by the owner of the windows.
  SetupSwitches Switches;

  // Before the run: the top from the main window's geometry, 40
  // pixels above its bottom edge; the left off the screen (32000); shown
  // without being modal.
  void ShowForRun();
  // Without the background (/SILENT): at the screen's lower right, 40 pixels
  // from its edges, where it would be in front of the background.
  void ShowAlone();
  // Runs the installation into the Setup model; an exception of
  // a step propagates (the run ends where it stands, the window stays).
  void Install();
  // True when the run ended the setup: cancelled or aborted.
  bool RunEndedSetup() const { return Outcome != RunOutcome::Completed && Outcome != RunOutcome::Incomplete; }

  // InstallReporter.
  void SetStatus(const std::string& text) override;
  void SetDetail(const std::string& text) override;
  void SetGaugeMax(int32_t maximum) override;
  void SetGauge(int32_t progress) override;
  void Repaint() override;
  void ProcessMessages() override;
  // Handles pending messages and, after a click on Cancel, asks for
  // confirmation; true for Yes.
  bool CheckCancel() override;
  bool QuitPending() override;
  ExistsChoice AskFileExists() override;
  BoxAnswer ShowBox(const RunBox& box) override;
  void ShowBillboard(const std::string& path) override;
  void HideBillboard() override;
  // Left: main.Left + main.Width - Width - 40; then repainted.
  void MoveToWorkingPlace() override;
  void AddDebugLine(const std::string& line) override;
  void EndRun(bool aborted) override;

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  void btnCncClick();
};

}  // namespace zpk
