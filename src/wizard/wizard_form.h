// TfWizard: the wizard window with its notebook of eleven named pages, the
// side picture and the Back, Next and Cancel buttons. It shows the page that
// the page flow (setup/wizard_flow.h) makes current, forwards the three
// buttons to it, runs the page steps, shows the Setup model (filled by the
// start-up before its first show) and writes the user's choices back into it.
#pragma once

#include <functional>
#include <string>

#include "controls/new_bevel.h"
#include "script/setup_model.h"
#include "choices/wizard_flow.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/std_controls.h"
#include "wizard/component_pages.h"
#include "wizard/final_pages.h"
#include "wizard/intro_pages.h"
#include "wizard/user_pages.h"
#include "wizard/win_reboot.h"

namespace zpk {

class TfSelectFolder;

class TfWizard : public ui::Form, private WizardSteps {
 public:
  TfWizard();

  // Leaving the Summary page: the wizard has hidden itself; this runs the
  // installation (the progress window's, wired by the composition root) and
  // answers whether it was cancelled (then the program ends).
  std::function<bool()> OnInstall;
  // A line for the main window's Debug memo.
  std::function<void(const std::string&)> OnDebugLine;
  // The "Select Folder" dialog that Browse opens; set by the composition root.
  TfSelectFolder* SelectFolder = nullptr;
  // The free bytes of a drive (1 = A:), -1 when the query fails; tests replace it.
  std::function<int64_t(const std::string& root)> FreeBytes;

  const WizardFlow& Flow() const { return flow_; }

  TNewBevel Bevel1;
  ui::Image Image1;
  ui::PageControl nWiz;
  ui::HorizontalRule Rule1;
  ui::Button btnBack;
  ui::Button btnNext;
  ui::Button btnCancel;

  WelcomePage pgWelcome;
  LicensePage pgLicense;
  ReadmePage pgReadme;
  PasswordPage pgPassword;
  UserinfoPage pgUserinfo;
  DestinationPage pgDestination;
  SetuptypePage pgSetuptype;
  CustomsetupPage pgCustomsetup;
  StartmenuPage pgStartmenu;
  SummaryPage pgSummary;
  CompletePage pgComplete;
  TWinReboot WinReboot1;

  void btnNextClick();
  void btnBackClick();
  void btnCancelClick();
  void lbCpsClick();
  void VerifyUserInfo();
  void btnDestFolderClick();

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  ui::Page& PageOf(WizardPage page) { return nWiz.PageAt(static_cast<int>(page)); }
  // The page flow's state on screen: the page and the three buttons.
  void ShowFlow();
  void PrepareTexts();
  void ShowModel();
  void ConnectHandlers();

  bool LeavePage(WizardPage page) override;
  void EnterPage(WizardPage page) override;

  // Page steps, by page family (intro_steps.cpp, user_steps.cpp, ...).
  bool LeavePassword();
  void EnterUserinfo();
  bool LeaveDestination();
  void EnterCustomsetup();
  bool LeaveCustomsetup();
  bool LeaveStartmenu();
  void EnterStartmenu();
  void EnterSummary();
  bool LeaveSummary();
  void EnterComplete();
  bool Finish();

  WizardFlow flow_;
  std::array<std::unique_ptr<ui::Label>, kWizardPages> headings_;
  bool firstShow_ = true;
  int64_t needed_ = 0;  // the figures that lblSpNe and lblSpAv show
  int64_t available_ = 0;
};

}  // namespace zpk
