/*
 * Builds the uninstaller's progress window (a status line, a detail line and a gauge) and moves
 * them on with each removal step.
 */
#include "uninstall/uninstall_form.h"

#include "ui/app.h"
#include "uninstall/uninstaller.h"

namespace zpk {

TfUninstall::TfUninstall()
    : Form({.caption = kUninstallCaption,
            .clientWidth = 312,
            .clientHeight = 76,
            .border = ui::Border::Dialog,
            .position = ui::Position::ScreenCenter,
            .font = ui::FontPoints("Arial", 8)}),
      lblStat(this, {6, 8, 300, 13}, {.caption = "Removing...", .wordWrap = false}),
      lblDet(this, {6, 26, 300, 13}, {.wordWrap = false}),
      Prg(this, {6, 46, 300, 22}) {
  Prg.SetProgress(0);
}

void TfUninstall::ShowStep(const std::string& path, int step, int steps) {
  lblDet.SetCaption(path);
  // The maximum changes only for a positive new count, and a step past the end is held there: step
  // 7 of 5 shows 5.
  if (Prg.MaxValue() != steps && steps > 0) Prg.SetMaxValue(steps);
  Prg.SetProgress(step > steps ? steps : step);
  Refresh();
  ui::ProcessMessages();
}

}  // namespace zpk
