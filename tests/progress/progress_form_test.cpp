// The progress window in-process (hidden windows under Wine): the cancel
// check with its question, its closes handed to the main form, its place,
// and what it does as the run's reporting port.
#include "progress/progress_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/main_form_stand_in.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace zpk {
namespace {

// Each case uses a fresh window. In the None case no box is shown, so the IDYES answer is never
// used.
TEST(Progress, CancelAsksOnceAndOnlyYesStopsTheRun) {
  enum class Press { None, Click, Escape };  // Escape is the Cancel button's key
  struct Case {
    Press press;
    int answer;
    bool stop;
    size_t boxes;
  } cases[] = {{Press::None, IDYES, false, 0},
               {Press::Click, IDYES, true, 1},
               {Press::Click, IDNO, false, 1},
               {Press::Escape, IDYES, true, 1}};
  for (const Case& c : cases) {
    TfProgress progress;
    progress.Show();
    // SendMessageA handles the click before returning, so the request is set before CheckCancel.
    // The posted Escape only counts once CheckCancel pumps messages.
    if (c.press == Press::Click) SendMessageA(progress.btnCnc.Handle(), BM_CLICK, 0, 0);
    // Handled by the messages that the check processes, as a key press is.
    if (c.press == Press::Escape) PostMessageA(progress.btnCnc.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    // The script is set up after the press, so any box must come from CheckCancel.
    ui::MessageBoxScript boxes({c.answer});
    EXPECT_EQ(progress.CheckCancel(), c.stop);
    ASSERT_EQ(boxes.Shown().size(), c.boxes);
    if (!c.boxes) continue;
    EXPECT_EQ(boxes.Shown()[0].caption, "Cancel Installation");
    EXPECT_EQ(boxes.Shown()[0].text,
              "Are you sure you wish to abort the installation?\r\n\r\n"
              "You must restart the installation to be able to use the application.");
    // The default is the second button, No, so Enter does not abort.
    EXPECT_EQ(boxes.Shown()[0].defaultButton, static_cast<UINT>(MB_DEFBUTTON2));
    // After No the request is forgotten: the next check goes on quietly.
    if (!c.stop) {
      EXPECT_FALSE(progress.CheckCancel());
    }
    // After No the second check shows no box, so the count stays at one.
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
}

TEST(Progress, ItsCloseGoesToTheMainFormUnlessTheRunAllowsIt) {
  testing::MainFormStandIn main;
  {
    TfProgress progress;
    progress.Show();
    // While CloseAllowed is false, a close goes to the main form's close query and the window
    // stays.
    SendMessageA(progress.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main.closeQueries, 1);
    EXPECT_TRUE(progress.Visible());
    progress.CloseAllowed = true;
    // Once allowed, the close hides the window without asking the main form again.
    SendMessageA(progress.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main.closeQueries, 1);
    EXPECT_FALSE(progress.Visible());
  }
}

TEST(Progress, PlacedOffScreenAtTheMainWindowsBottomThenMovedToItsCorner) {
  testing::MainFormStandIn main;
  main.SetBounds(10, 20, 800, 600);
  TfProgress progress;
  progress.ShowForRun();
  EXPECT_TRUE(progress.Visible());
  // 32000 keeps the window off screen. Top is the main window's bottom less its height less 40,
  // for example 620 - 100 - 40 = 480 for a height of 100.
  EXPECT_EQ(progress.Left(), 32000);
  EXPECT_EQ(progress.Top(), 20 + 600 - progress.Height() - 40);
  progress.MoveToWorkingPlace();
  // The move changes only Left: 810 - Width - 40.
  EXPECT_EQ(progress.Left(), 10 + 800 - progress.Width() - 40);
  EXPECT_EQ(progress.Top(), 20 + 600 - progress.Height() - 40);
  EXPECT_FALSE(progress.CloseAllowed);
}

TEST(Progress, StatusLinesAndGauge) {
  TfProgress progress;
  progress.SetStatus("Initializing copying...");
  progress.SetDetail("Copying C:\\a.txt ...");
  EXPECT_EQ(progress.lblStat.Caption(), "Initializing copying...");
  EXPECT_EQ(progress.lblDet.Caption(), "Copying C:\\a.txt ...");
  progress.SetGaugeMax(0);  // the run begins: the gauge's 25 goes to 0
  EXPECT_EQ(progress.Prg.Progress(), 0);
  progress.SetGaugeMax(3300);
  progress.SetGauge(1000);
  EXPECT_EQ(progress.Prg.MaxValue(), 3300);
  EXPECT_EQ(progress.Prg.Progress(), 1000);
  // 1000 of 3300 is about 30.3 %, shown as "30 %".
  EXPECT_EQ(progress.Prg.PercentText(), "30 %");
}

TEST(Progress, TheRunsBoxesAsMessageBoxes) {
  TfProgress progress;
  struct Case {
    RunBox box;
    int answer;
    // The RunBox's last flag chooses MB_DEFBUTTON2; without it the first button is the default.
    UINT buttons, icon, defaultButton;
  } cases[] = {
      {{BoxId::NeedDisk, "Please insert the next disk.", "Need Disk", BoxButtons::OkCancel, BoxIcon::Exclamation, false},
       IDCANCEL,
       MB_OKCANCEL,
       MB_ICONEXCLAMATION,
       MB_DEFBUTTON1},
      {{BoxId::ExtractionFailed, "Fatal File Extraction Error. Installation aborted.", "Error", BoxButtons::Ok, BoxIcon::Error, false},
       IDOK,
       MB_OK,
       MB_ICONERROR,
       MB_DEFBUTTON1},
      {{BoxId::RegistryError, "SETUP.ZPK ERROR 110", "Registry Error", BoxButtons::YesNo, BoxIcon::Error, true},
       IDYES,
       MB_YESNO,
       MB_ICONERROR,
       MB_DEFBUTTON2},
      {{BoxId::FileInUse, "Setup cannot replace the file", "File in Use", BoxButtons::CancelTryContinue, BoxIcon::Exclamation, true},
       IDCONTINUE,
       MB_CANCELTRYCONTINUE,
       MB_ICONEXCLAMATION,
       MB_DEFBUTTON2},
  };
  for (const Case& c : cases) {
    ui::MessageBoxScript boxes({c.answer});
    // ShowBox hands back the box's answer unchanged, IDCONTINUE included.
    EXPECT_EQ(progress.ShowBox(c.box), c.answer);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.box.Text);
    EXPECT_EQ(boxes.Shown()[0].caption, c.box.Caption);
    EXPECT_EQ(boxes.Shown()[0].buttons, c.buttons);
    EXPECT_EQ(boxes.Shown()[0].icon, c.icon);
    EXPECT_EQ(boxes.Shown()[0].defaultButton, c.defaultButton);
  }
}

TEST(Progress, TheEndOfARunClosesTheWindowOrAsksTheProgramToEnd) {
  testing::MainFormStandIn main;
  for (const bool aborted : {false, true}) {
    TfProgress progress;
    progress.Show();
    ui::QuitRecorder quit;
    // Both endings set CloseAllowed. A normal end hides the window. An abort leaves it visible and
    // asks the program to quit once. Neither asks the main form.
    progress.EndRun(aborted);
    EXPECT_TRUE(progress.CloseAllowed);
    EXPECT_EQ(progress.Visible(), aborted);
    EXPECT_EQ(quit.Count(), aborted ? 1 : 0);
    EXPECT_EQ(main.closeQueries, 0);
  }
}

TEST(Progress, FileExistsGoesToTheDialogAndBillboardAndDebugLinesToTheirOwners) {
  TfProgress progress;
  // Without ExistsDialog, the question answers Cancel.
  EXPECT_EQ(progress.AskFileExists(), ExistsChoice::Cancel);  // no dialog: nothing is overwritten
  TfExists exists;
  progress.ExistsDialog = &exists;
  ui::ModalScript script;
  script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfExists&>(f).b4); });
  EXPECT_EQ(progress.AskFileExists(), ExistsChoice::SkipAll);
  std::vector<std::string> calls;
  progress.OnShowBillboard = [&](const std::string& path) { calls.push_back("show " + path); };
  progress.OnHideBillboard = [&] { calls.push_back("hide"); };
  progress.OnDebugLine = [&](const std::string& line) { calls.push_back("debug " + line); };
  progress.ShowBillboard("C:\\t\\bill.gif");
  progress.AddDebugLine("line");
  progress.HideBillboard();
  EXPECT_EQ(calls, (std::vector<std::string>{"show C:\\t\\bill.gif", "debug line", "hide"}));
}

TEST(Progress, APendingQuitRequestIsSeen) {
  TfProgress progress;
  ui::QuitRecorder quit;
  EXPECT_FALSE(progress.QuitPending());
  // QuitPending sees a quit request that was made outside the window.
  ui::RequestQuit();
  EXPECT_TRUE(progress.QuitPending());
}

}  // namespace
}  // namespace zpk
