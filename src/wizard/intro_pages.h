// The Welcome, License and Readme pages of the wizard: their texts, the
// licence and readme memos.
#pragma once

#include "ui/containers.h"
#include "ui/std_controls.h"

namespace zpk {

struct WelcomePage {
  explicit WelcomePage(ui::Page& page);
  ui::Label lblWelcome;
  ui::Label lblExit;
  ui::Label lblContinue;
  ui::Label lblBlank1;
  ui::Label lblBlank2;
};

struct LicensePage {
  explicit LicensePage(ui::Page& page);
  ui::Label lblRead;
  ui::Memo mLic;
  ui::Label lblAccept;
};

struct ReadmePage {
  explicit ReadmePage(ui::Page& page);
  ui::Label lblIntro;
  ui::Memo mReadme;
  ui::Label lblNext;
};

}  // namespace zpk
