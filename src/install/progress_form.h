// TfProgress: the small window that shows the installation run's status
// lines and gauge, and takes the Cancel request.
#pragma once

#include "controls/new_gauge.h"
#include "install/exists_form.h"
#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfProgress : public ui::Form {
 public:
  TfProgress();

  ui::Label lblStat;
  ui::Label lblDet;
  TNewGauge Prg;
  ui::Button btnCnc;

  // The run's state.
  bool CloseAllowed = false;
  bool CancelRequested = false;
  bool RunPending = false;
  TfExists::Answers Exists;

  // Answers whether the run must stop: handles pending messages and, after
  // a click on Cancel, asks for confirmation.
  bool CheckCancel();

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  void btnCncClick();
};

}  // namespace zpk
