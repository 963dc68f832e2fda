// The wizard's page flow as data and rules: the eleven named pages in order,
// Next with its leave and entry steps and the passing over of pages, Back
// with its own pass-over rules, and the captions and states of the three
// buttons. The window shows the current page and the buttons and forwards
// its button clicks; the page steps that need the window come back to it
// through WizardSteps.
#pragma once

#include <array>
#include <string>

#include "script/setup_model.h"

namespace zpk {

enum class WizardPage {
  Welcome,
  License,
  Readme,
  Password,
  Userinfo,
  Destination,
  Setuptype,
  Customsetup,
  Startmenu,
  Summary,
  Complete,
};
constexpr int kWizardPages = 11;

// The page names, in notebook order.
constexpr std::array<const char*, kWizardPages> kWizardPageNames = {
    "Welcome",   "License",     "Readme",    "Password", "Userinfo", "Destination",
    "Setuptype", "Customsetup", "Startmenu", "Summary",  "Complete"};

struct WizardButtons {
  std::string Next = "&Next >";
  std::string Cancel = "&Cancel";
  bool NextEnabled = true;
  bool BackEnabled = false;
  bool CancelEnabled = true;
};

// What the pages do: the steps that need the window or ask the user.
class WizardSteps {
 public:
  virtual ~WizardSteps() = default;
  // The page's leave step: true lets the wizard move on. Only Password,
  // Customsetup, Destination, Startmenu, Summary and Complete have one.
  virtual bool LeavePage(WizardPage page) = 0;
  // The page's preparation when Next arrives and keeps it (Destination's
  // runs even when the page is then passed over).
  virtual void EnterPage(WizardPage page) = 0;
};

class WizardFlow {
 public:
  WizardFlow(const SetupModel& model, WizardSteps& steps) : model_(model), steps_(steps) {}

  WizardPage Page() const { return page_; }
  int PageIndex() const { return static_cast<int>(page_); }
  const char* PageName() const { return kWizardPageNames[PageIndex()]; }
  const WizardButtons& Buttons() const { return buttons_; }
  // The user-information check enables or disables Next.
  void SetNextEnabled(bool enabled) { buttons_.NextEnabled = enabled; }

  // btnNextClick and btnBackClick.
  void Next();
  void Back();

 private:
  void Advance();
  // The entry step of the current page: false passes it over.
  bool Enter();
  bool Chosen(SetupType type) const { return model_.State.Type == type; }
  // Pages that Back passes over.
  bool PassedOverOnBack(WizardPage page) const;
  void SetCaptions(const char* next, const char* cancel);

  const SetupModel& model_;
  WizardSteps& steps_;
  WizardPage page_ = WizardPage::Welcome;
  WizardButtons buttons_;
};

}  // namespace zpk
