/*
 * Runs the progress window's cancel handling: showing it clears both flags, Cancel only sets
 * CancelRequested, and the run polls CheckCancel, which asks for confirmation. A close attempt
 * while CloseAllowed is false is refused and closes the main form instead.
 */
#include "install/progress_form.h"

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
      btnCnc(this, {116, 76, 75, 23}, {.caption = "&Cancel"}) {
  btnCnc.OnClick = [this] { btnCncClick(); };
}

void TfProgress::FormShow() {
  CloseAllowed = false;
  CancelRequested = false;
}

void TfProgress::btnCncClick() { CancelRequested = true; }

bool TfProgress::CheckCancel() {
  // Pending clicks are handled first, so a Cancel click can set the flag before it is read.
  ui::ProcessMessages();
  Refresh();
  if (!CancelRequested) return false;
  const int answer = ui::ShowMessageBox(Handle(),
                                        "Are you sure you wish to abort the installation?\r\n\r\n"
                                        "You must restart the installation to be able to use the application.",
                                        "Cancel Installation", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
  if (answer == IDYES) return true;
  // After No, the request is cleared so later polls do not ask again.
  CancelRequested = false;
  return false;
}

void TfProgress::FormCloseQuery(bool& canClose) {
  if (CloseAllowed) return;
  canClose = false;
  ui::Form::CloseMainForm();
}

}  // namespace zpk
