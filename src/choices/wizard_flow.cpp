/*
 * Moves the wizard between pages for Next and Back. The model's SetupState decides which pages are
 * shown, and WizardSteps runs each page's leave and entry steps. Next runs the current page's
 * leave step, then advances one page at a time until Enter keeps one. Back steps backwards without
 * running any page step, stopping at the first page it does not pass over. Both keep the captions
 * and enabled states in buttons_ in step with the page, and both move by index, so they rely on
 * the enum's order having no gaps.
 */
#include "choices/wizard_flow.h"

namespace zpk {

namespace {

// Only these pages make Next ask WizardSteps before moving on; every other page is left without a
// check.
bool HasLeaveStep(WizardPage page) {
  switch (page) {
    case WizardPage::Password:
    case WizardPage::Customsetup:
    case WizardPage::Destination:
    case WizardPage::Startmenu:
    case WizardPage::Summary:
    case WizardPage::Complete:
      return true;
    default:
      return false;
  }
}

}  // namespace

void WizardFlow::SetCaptions(const char* next, const char* cancel) {
  buttons_.Next = next;
  buttons_.Cancel = cancel;
}

void WizardFlow::Next() {
  // Passing over a page performs Next again with that page current: its leave
  // step runs too. The depth is bounded by the pages.
  for (;;) {
    // A refused leave step leaves the page and the buttons exactly as they were.
    if (HasLeaveStep(page_) && !steps_.LeavePage(page_)) return;
    // Complete is the last page, so Next there only runs its leave step and Advance never steps
    // past the enum's end.
    if (page_ == WizardPage::Complete) return;
    Advance();
    if (Enter()) return;
  }
}

void WizardFlow::Advance() {
  // Because Advance resets the captions and enables Back, each case in Enter only sets what
  // differs from that default.
  page_ = static_cast<WizardPage>(PageIndex() + 1);
  SetCaptions("&Next >", "&Cancel");
  buttons_.BackEnabled = true;
}

bool WizardFlow::Enter() {
  const SetupState& state = model_.State;
  switch (page_) {
    case WizardPage::License:
      if (!state.ShowLicense) return false;
      // License's question is answered through Next and Cancel, so they read Yes and No while it
      // is shown.
      SetCaptions("&Yes", "&No");
      return true;
    case WizardPage::Readme:
      return state.ShowReadme;
    case WizardPage::Password:
      return !state.SetupPassword.empty();
    case WizardPage::Userinfo:
      if (!state.ShowUserdata) return false;
      // Userinfo's preparation runs only when the page is shown.
      steps_.EnterPage(page_);
      return true;
    case WizardPage::Destination:
      // The preparation runs before the visibility check. If Setuptype then refuses too, Next's
      // loop goes on from Setuptype, which has no leave step.
      steps_.EnterPage(page_);
      if (state.ShowDestination) return true;
      // Passed over without its leave step: on to the next page at once.
      Advance();
      return Enter();
    case WizardPage::Setuptype:
      return state.CustomSupported;
    case WizardPage::Customsetup:
      // Customsetup is shown only when the model's setup type is Custom.
      if (!Chosen(SetupType::Custom)) return false;
      steps_.EnterPage(page_);
      return true;
    case WizardPage::Summary:
      steps_.EnterPage(page_);
      SetCaptions("&Next >", "&Cancel");
      return true;
    case WizardPage::Complete:
      steps_.EnterPage(page_);
      buttons_.Next = "&Finish";
      // With Cancel and Back disabled, Finish is the only button left on Complete.
      buttons_.CancelEnabled = false;
      buttons_.BackEnabled = false;
      return true;
    default:  // Welcome, Startmenu
      steps_.EnterPage(page_);
      return true;
  }
}

// Mirrors Enter's conditions without running any step. Welcome, Startmenu, Summary and Complete
// are never passed over.
bool WizardFlow::PassedOverOnBack(WizardPage page) const {
  const SetupState& state = model_.State;
  switch (page) {
    case WizardPage::Readme:
      return !state.ShowReadme;
    case WizardPage::License:
      return !state.ShowLicense;
    case WizardPage::Password:
      return state.SetupPassword.empty();
    case WizardPage::Userinfo:
      return !state.ShowUserdata;
    case WizardPage::Setuptype:
      return !state.CustomSupported;
    case WizardPage::Customsetup:
      return !Chosen(SetupType::Custom);
    case WizardPage::Destination:
      return !state.ShowDestination;
    default:
      return false;
  }
}

void WizardFlow::Back() {
  // The loop ends at Welcome at the latest. For example, going back from Setuptype with
  // Destination and Userinfo hidden and a password set stops on Password.
  do {
    if (page_ == WizardPage::Welcome) return;
    // Any backward move re-enables Next, which the user-information check may have turned off.
    buttons_.NextEnabled = true;
    page_ = static_cast<WizardPage>(PageIndex() - 1);
    if (page_ == WizardPage::Welcome) buttons_.BackEnabled = false;
    SetCaptions("&Next >", "&Cancel");
  } while (PassedOverOnBack(page_));
  // Each loop pass resets the captions, so License's Yes and No are set again only once the loop
  // has chosen the page.
  if (page_ == WizardPage::License) SetCaptions("&Yes", "&No");
}

}  // namespace zpk
