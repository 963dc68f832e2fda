/*
 * Implements the progress window as the installation run's reporter. Install builds an InstallRun
 * over the setup model, the Windows system and an UnattendedReporter that wraps this window, and
 * the run calls back here for status text, gauge values, questions and its end. A click on Cancel
 * only sets CancelRequested, and CheckCancel, which the run polls, turns that flag into a
 * confirmed answer. CloseAllowed stays false from FormShow until EndRun, so any earlier close is
 * handed to the main window's close instead.
 */
#include "progress/progress_form.h"

#include "platform/windows_system.h"
#include "script/setup_model.h"
#include "choices/unattended.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace zpk {

TfProgress::TfProgress()
    : Form({.caption = "Setup",
            .clientWidth = 312,
            .clientHeight = 106,
            .border = ui::Border::Dialog,
            .stayOnTop = true,
            .font = ui::FontPoints("Arial", 8)}),
      lblStat(this, {6, 8, 300, 13}, {.wordWrap = false}),
      lblDet(this, {6, 26, 300, 13}, {.wordWrap = false}),
      Prg(this, {6, 46, 300, 22}),
      btnCnc(this, {116, 76, 75, 23}, {.caption = "&Cancel", .isCancel = true}) {
  btnCnc.OnClick = [this] { btnCncClick(); };
}

void TfProgress::FormShow() {
  // Each showing starts with fresh state, so a close before EndRun is turned aside and a Cancel
  // click from an earlier showing does not carry over.
  CloseAllowed = false;
  CancelRequested = false;
}

// Nothing is asked here; the run sees the request at its next CheckCancel.
void TfProgress::btnCncClick() { CancelRequested = true; }

void TfProgress::ShowForRun() {
  const ui::Form* main = ui::Form::MainForm();
  // The bottom edge sits Scale(40) above the main window's bottom edge. For example, with the main
  // window at top 0, height 600, and this window 106 high at 96 DPI, top = 600 - 106 - 40 = 454.
  // Left 32000 keeps the window off screen until MoveToWorkingPlace places it.
  const int top = main ? main->Top() + main->Height() - Height() - Scale(40) : Top();
  SetBounds(32000, top, Width(), Height());
  Show();
}

void TfProgress::ShowAlone() {
  SetBounds(GetSystemMetrics(SM_CXSCREEN) - Width() - Scale(40), GetSystemMetrics(SM_CYSCREEN) - Height() - Scale(40),
            Width(), Height());
  Show();
}

void TfProgress::Install() {
  WindowsInstallSystem windows;
  // Logs what the run reports and asks, and answers when no one may be asked.
  UnattendedReporter reporter(this, Switches);
  InstallRun run(TheSetup(), reporter, windows);
  // Until the run says otherwise: an exception leaves the setup's end to the
  // Cancel Setup question.
  Outcome = RunOutcome::Aborted;
  Outcome = run.Run();
}

void TfProgress::SetStatus(const std::string& text) { lblStat.SetCaption(text); }

void TfProgress::SetDetail(const std::string& text) { lblDet.SetCaption(text); }

void TfProgress::SetGaugeMax(int32_t maximum) { Prg.SetMaxValue(maximum); }

void TfProgress::SetGauge(int32_t progress) { Prg.SetProgress(progress); }

void TfProgress::Repaint() { Refresh(); }

void TfProgress::ProcessMessages() { ui::ProcessMessages(); }

bool TfProgress::CheckCancel() {
  // Messages are pumped first so that a pending click on Cancel reaches btnCncClick before the
  // flag is read.
  ui::ProcessMessages();
  Refresh();
  if (!CancelRequested) return false;
  const int answer = ui::ShowMessageBox(Handle(),
                                        "Are you sure you wish to abort the installation?\r\n\r\n"
                                        "You must restart the installation to be able to use the application.",
                                        "Cancel Installation", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
  if (answer == IDYES) return true;
  // An answer of No clears the request, so the question comes back only after another click on
  // Cancel.
  CancelRequested = false;
  return false;
}

bool TfProgress::QuitPending() { return ui::QuitRequested(); }

// Without a File Exists dialog wired in, the answer is Cancel.
ExistsChoice TfProgress::AskFileExists() { return ExistsDialog ? ExistsDialog->Ask() : ExistsChoice::Cancel; }

BoxAnswer TfProgress::ShowBox(const RunBox& box) {
  // The table is indexed by the RunBox button set's enum value, so its order follows that enum's
  // order.
  constexpr UINT kButtons[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL, MB_CANCELTRYCONTINUE};
  UINT flags = kButtons[static_cast<int>(box.Buttons)];
  // Any icon other than Exclamation is shown as the error icon.
  flags |= box.Icon == BoxIcon::Exclamation ? MB_ICONEXCLAMATION : MB_ICONERROR;
  if (box.SecondIsDefault) flags |= MB_DEFBUTTON2;
  // The message box's return code is cast directly, so BoxAnswer's values are the IDOK, IDCANCEL,
  // ... codes.
  return static_cast<BoxAnswer>(ui::ShowMessageBox(Handle(), box.Text, box.Caption, flags));
}

void TfProgress::ShowBillboard(const std::string& path) {
  if (OnShowBillboard) OnShowBillboard(path);
}

void TfProgress::HideBillboard() {
  if (OnHideBillboard) OnHideBillboard();
}

void TfProgress::MoveToWorkingPlace() {
  if (const ui::Form* main = ui::Form::MainForm()) SetLeft(main->Left() + main->Width() - Width() - Scale(40));
  Refresh();
}

void TfProgress::AddDebugLine(const std::string& line) {
  if (OnDebugLine) OnDebugLine(line);
}

void TfProgress::EndRun(bool aborted) {
  // This is set before closing so that FormCloseQuery lets the close through. An aborted run asks
  // the application to quit rather than only closing this window.
  CloseAllowed = true;
  if (aborted)
    ui::RequestQuit();
  else
    Close();
}

void TfProgress::FormCloseQuery(bool& canClose) {
  if (CloseAllowed) return;
  // Before EndRun, the close is refused and passed on to the main window's close.
  canClose = false;
  ui::Form::CloseMainForm();
}

}  // namespace zpk
