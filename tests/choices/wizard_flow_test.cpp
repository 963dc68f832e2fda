// The wizard's page flow against recorded page steps: the pages that Next and
// Back pass over, the leave and entry steps that run, the button captions.
#include "choices/wizard_flow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zpk {
namespace {

// Records each leave and entry call as "leave <Page>" or "enter <Page>", taking the name from
// kWizardPageNames by the page's enum value, so the tests can compare the whole call order as a
// list of strings.
class RecordedSteps : public WizardSteps {
 public:
  // Each call is recorded before the refusal check, so a refused leave still appears in calls. The
  // step answers false only for a page mapped to true in refuse.
  bool LeavePage(WizardPage page) override {
    calls.push_back(std::string("leave ") + kWizardPageNames[static_cast<int>(page)]);
    const auto it = refuse.find(page);
    return it == refuse.end() || !it->second;
  }
  void EnterPage(WizardPage page) override {
    calls.push_back(std::string("enter ") + kWizardPageNames[static_cast<int>(page)]);
  }
  std::vector<std::string> calls;
  // A page maps to whether its leave step refuses. A page that is missing, or mapped to false, can
  // be left.
  std::map<WizardPage, bool> refuse;
};

// The first test expects Next from Welcome to reach Startmenu, so with this model Password,
// Destination and Customsetup are all passed over.
SetupModel NoOptionalPages() {
  SetupModel model;
  model.State.ShowDestination = false;
  return model;
}

// Sets every Show flag, Custom support and a Custom type, plus a non-empty password. With these,
// Password, Setuptype and Customsetup are shown as well, and every page in the flow is reached.
SetupModel EveryPage() {
  SetupModel model;
  SetupState& s = model.State;
  s.ShowLicense = s.ShowReadme = s.ShowUserdata = s.ShowDestination = s.CustomSupported = true;
  s.SetupPassword = "pw";
  s.Type = SetupType::Custom;
  return model;
}

TEST(WizardFlow, NoOptionalPageGoesWelcomeStartmenuSummaryComplete) {
  SetupModel model = NoOptionalPages();
  RecordedSteps steps;
  WizardFlow flow(model, steps);
  EXPECT_STREQ(flow.PageName(), "Welcome");
  EXPECT_FALSE(flow.Buttons().BackEnabled);
  // The recorded calls show that Password's leave step runs although Password is passed over.
  // Welcome itself records no leave step.
  flow.Next();
  EXPECT_STREQ(flow.PageName(), "Startmenu");
  // Passed-over pages run their leave steps; Destination runs its entry step
  // but is passed over without its leave step.
  EXPECT_EQ(steps.calls,
            (std::vector<std::string>{"leave Password", "enter Destination", "leave Customsetup", "enter Startmenu"}));
  EXPECT_TRUE(flow.Buttons().BackEnabled);
  flow.Back();
  EXPECT_STREQ(flow.PageName(), "Welcome");
  EXPECT_FALSE(flow.Buttons().BackEnabled);
  // Two Nexts from Welcome: the first reaches Startmenu, the second Summary.
  flow.Next();
  flow.Next();
  EXPECT_STREQ(flow.PageName(), "Summary");
  EXPECT_EQ(flow.Buttons().Next, "&Next >");
  flow.Next();
  EXPECT_STREQ(flow.PageName(), "Complete");
  EXPECT_EQ(flow.Buttons().Next, "&Finish");
  EXPECT_FALSE(flow.Buttons().BackEnabled);
  EXPECT_FALSE(flow.Buttons().CancelEnabled);
  // Cleared so that only the calls made by Finish are compared below.
  steps.calls.clear();
  flow.Next();  // Finish: the leave step only, the page stays
  EXPECT_EQ(steps.calls, std::vector<std::string>{"leave Complete"});
  EXPECT_STREQ(flow.PageName(), "Complete");
}

TEST(WizardFlow, EveryPageInOrderWithTheLicenceCaptions) {
  SetupModel model = EveryPage();
  RecordedSteps steps;
  WizardFlow flow(model, steps);
  // The first Next leaves Welcome, so the table starts at License. Only License swaps the captions
  // to Yes and No, and only Complete shows Finish.
  const struct {
    const char* page;
    const char* next;
    const char* cancel;
  } expected[] = {
      {"License", "&Yes", "&No"},
      {"Readme", "&Next >", "&Cancel"},
      {"Password", "&Next >", "&Cancel"},
      {"Userinfo", "&Next >", "&Cancel"},
      {"Destination", "&Next >", "&Cancel"},
      {"Setuptype", "&Next >", "&Cancel"},
      {"Customsetup", "&Next >", "&Cancel"},
      {"Startmenu", "&Next >", "&Cancel"},
      {"Summary", "&Next >", "&Cancel"},
      {"Complete", "&Finish", "&Cancel"},
  };
  for (const auto& e : expected) {
    flow.Next();
    EXPECT_STREQ(flow.PageName(), e.page);
    EXPECT_EQ(flow.Buttons().Next, e.next) << e.page;
    EXPECT_EQ(flow.Buttons().Cancel, e.cancel) << e.page;
  }
  // The list starts at Password, so leaving Welcome, License and Readme calls no step. Password
  // has no entry step here and Userinfo no leave step. Complete gets its entry step but not yet
  // its leave step.
  EXPECT_EQ(steps.calls,
            (std::vector<std::string>{"leave Password", "enter Userinfo", "enter Destination", "leave Destination",
                                      "enter Customsetup", "leave Customsetup", "enter Startmenu", "leave Startmenu",
                                      "enter Summary", "leave Summary", "enter Complete"}));
}

TEST(WizardFlow, BackPassesOverByItsOwnRulesAndRunsNoEntrySteps) {
  SetupModel model = EveryPage();
  model.State.SetupPassword.clear();
  model.State.ShowUserdata = false;
  model.State.Type = SetupType::Minimal;  // Customsetup is not shown
  RecordedSteps steps;
  WizardFlow flow(model, steps);
  // Five Nexts reach License, Readme, Destination, Setuptype and Startmenu. Password, Userinfo and
  // Customsetup are passed over.
  for (int i = 0; i < 5; ++i) flow.Next();
  ASSERT_STREQ(flow.PageName(), "Startmenu");
  steps.calls.clear();
  const char* back[] = {"Setuptype", "Destination", "Readme", "License", "Welcome"};
  for (const char* page : back) {
    flow.Back();
    EXPECT_STREQ(flow.PageName(), page);
  }
  EXPECT_TRUE(steps.calls.empty());
  // Back disabled on Welcome; on the licence page Back shows Yes and No.
  EXPECT_FALSE(flow.Buttons().BackEnabled);
  // Welcome to License to Readme and back, to check that Back restores the licence captions on
  // License.
  flow.Next();
  flow.Next();
  flow.Back();
  EXPECT_STREQ(flow.PageName(), "License");
  EXPECT_EQ(flow.Buttons().Next, "&Yes");
  EXPECT_EQ(flow.Buttons().Cancel, "&No");
}

TEST(WizardFlow, ARefusingLeaveStepKeepsThePage) {
  const WizardPage pages[] = {WizardPage::Password, WizardPage::Destination, WizardPage::Customsetup,
                              WizardPage::Summary};
  for (WizardPage refused : pages) {
    SetupModel model = EveryPage();
    RecordedSteps steps;
    steps.refuse[refused] = true;
    WizardFlow flow(model, steps);
    // Twelve Nexts are more than the eleven pages need, so a page that is never reached fails the
    // ASSERT instead of looping forever.
    for (int i = 0; i < 12 && flow.Page() != refused; ++i) flow.Next();
    ASSERT_EQ(flow.Page(), refused);
    // The leave step answers false here, so Next must stay on the same page.
    flow.Next();
    EXPECT_EQ(flow.Page(), refused) << kWizardPageNames[static_cast<int>(refused)];
  }
}

TEST(WizardFlow, NextIsEnabledAgainByBack) {
  SetupModel model = EveryPage();
  RecordedSteps steps;
  WizardFlow flow(model, steps);
  for (int i = 0; i < 4; ++i) flow.Next();
  ASSERT_STREQ(flow.PageName(), "Userinfo");
  // Back must re-enable Next; otherwise the Password page would open with Next disabled.
  flow.SetNextEnabled(false);  // a required field is empty
  flow.Back();
  EXPECT_STREQ(flow.PageName(), "Password");
  EXPECT_TRUE(flow.Buttons().NextEnabled);
}

}  // namespace
}  // namespace zpk
