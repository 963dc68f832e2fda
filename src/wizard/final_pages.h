// The Startmenu, Summary and Complete pages of the wizard.
#pragma once

#include "controls/check_box95.h"
#include "ui/containers.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {

// cmbSMG holds the Start menu group: it is filled from the Programs folder on entry and stored
// into the setup state when the summary page is entered.
struct StartmenuPage {
  explicit StartmenuPage(ui::Page& page);
  ui::Label lblIntro;
  ui::Label lblSMG;
  ui::ComboBox cmbSMG;
  ui::Label lblNoIcons;
  TCheckBox95 chkNo;
  ui::Label lblUsePath;
};

struct SummaryPage {
  explicit SummaryPage(ui::Page& page);
  ui::Label lblEnough;
  ui::Label lblPressNext;
  ui::Label lblSummary;
  ui::Memo mSum;
};

// The three panels start hidden, and panRestart sits at the same top as panProgram, so only one
// set is shown at a time.
struct CompletePage {
  explicit CompletePage(ui::Page& page);
  ui::Label lblInstalled;
  ui::Panel panProgram;
  TCheckBox95 chProgram;
  ui::Panel panReadme;
  TCheckBox95 chReadme;
  ui::Panel panRestart;
  ui::Label lblRestart;
  ui::RadioButton rbRestart;
  ui::RadioButton rbLater;
  ui::Label lblRemoveDisks;
  ui::Label lblFinish;
};

}  // namespace zpk
