// TfUninstall: the uninstaller's small window: what it removes now, and a
// gauge over all the steps.
#pragma once

#include <string>

#include "controls/new_gauge.h"
#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfUninstall : public ui::Form {
 public:
  TfUninstall();

  ui::Label lblStat;
  ui::Label lblDet;
  TNewGauge Prg;

  // One step: the path shown and the gauge at step of steps; repainted at once.
  void ShowStep(const std::string& path, int step, int steps);
};

}  // namespace zpk
