// The wizard in-process (hidden windows under Wine): it shows the Setup
// model on its first show, writes the user's check marks back into it, and
// hands its closes to the main form.
#include "wizard/wizard_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "setup/setup_model.h"
#include "tests/support/main_form_stand_in.h"
#include "ui/app.h"

namespace zpk {
namespace {

TEST(Wizard, FirstShowShowsTheModelAndTheMarksGoBackIntoIt) {
  ResetSetup();
  SetupModel& model = TheSetup();
  model.Types.Typical = "Normal";
  model.Types.MinimalDesc = "Only the program.";
  model.Components.Names = {"Core", "Help", "Samples"};
  model.Components.Checked = {true, false, true};
  TfWizard wizard;
  wizard.Show();
  EXPECT_EQ(wizard.pgSetuptype.radTypical.Text(), "Normal");
  EXPECT_EQ(wizard.pgSetuptype.lblMinimal.Caption(), "Only the program.");
  ASSERT_EQ(wizard.pgCustomsetup.lbCps.Items(), (std::vector<std::string>{"Core", "Help", "Samples"}));
  EXPECT_TRUE(wizard.pgCustomsetup.lbCps.Checked(0));
  EXPECT_FALSE(wizard.pgCustomsetup.lbCps.Checked(1));
  EXPECT_TRUE(wizard.pgCustomsetup.lbCps.Checked(2));

  wizard.pgCustomsetup.lbCps.SetItemIndex(1);
  SendMessageA(wizard.pgCustomsetup.lbCps.Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(model.Components.Checked, (std::vector<bool>{true, true, true}));

  // Shown again later (after the run, say): the list keeps what the user did.
  model.Components.Names = {"Other"};
  wizard.Hide();
  wizard.Show();
  EXPECT_EQ(wizard.pgCustomsetup.lbCps.Count(), 3);
}

TEST(Wizard, CloseAndCancelGoToTheMainForm) {
  ResetSetup();
  testing::MainFormStandIn main;
  {
    TfWizard wizard;
    wizard.Show();
    SendMessageA(wizard.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main.closeQueries, 1);
    EXPECT_TRUE(wizard.Visible());
    SendMessageA(wizard.btnCancel.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(main.closeQueries, 2);
  }
}

}  // namespace
}  // namespace zpk
