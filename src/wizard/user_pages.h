// The Password, Userinfo and Destination pages of the wizard.
#pragma once

#include "ui/containers.h"
#include "ui/std_controls.h"

namespace zpk {

// edtPwd is the field that LeavePassword compares with the setup password.
struct PasswordPage {
  explicit PasswordPage(ui::Page& page);
  ui::Label lblProtected;
  ui::Label lblUnknown;
  ui::Label lblPwd;
  ui::Edit edtPwd;
  ui::Label lblAfter;
};

// Each label and edit pair (name, company, serial) starts hidden; EnterUserinfo shows it and sets
// its caption from the setup state.
struct UserinfoPage {
  explicit UserinfoPage(ui::Page& page);
  ui::Label lblIntro;
  ui::Label lblN;
  ui::Edit edtN;
  ui::Label lblC;
  ui::Edit edtC;
  ui::Label lblS;
  ui::Edit edtS;
  ui::Label lblContinue;
};

// edtDest and btnDestFolder are children of grpFolder, so their places are relative to the group
// box.
struct DestinationPage {
  explicit DestinationPage(ui::Page& page);
  ui::Label lblInstallTo;
  ui::Label lblClickNext;
  ui::Label lblBrowse;
  ui::Label lblCancel;
  ui::GroupBox grpFolder;
  ui::Edit edtDest;
  ui::Button btnDestFolder;
};

}  // namespace zpk
