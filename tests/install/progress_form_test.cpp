// The progress window in-process (hidden windows under Wine): the cancel
// check with its question, and its closes handed to the main form.
#include "install/progress_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/main_form_stand_in.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace zpk {
namespace {

TEST(Progress, CancelAsksOnceAndOnlyYesStopsTheRun) {
  struct Case {
    bool clicked;
    int answer;
    bool stop;
    size_t boxes;
  } cases[] = {{false, IDYES, false, 0}, {true, IDYES, true, 1}, {true, IDNO, false, 1}};
  for (const Case& c : cases) {
    TfProgress progress;
    progress.Show();
    if (c.clicked) SendMessageA(progress.btnCnc.Handle(), BM_CLICK, 0, 0);
    ui::MessageBoxScript boxes({c.answer});
    EXPECT_EQ(progress.CheckCancel(), c.stop);
    ASSERT_EQ(boxes.Shown().size(), c.boxes);
    if (!c.boxes) continue;
    EXPECT_EQ(boxes.Shown()[0].caption, "Cancel Installation");
    EXPECT_EQ(boxes.Shown()[0].text,
              "Are you sure you wish to abort the installation?\r\n\r\n"
              "You must restart the installation to be able to use the application.");
    EXPECT_EQ(boxes.Shown()[0].defaultButton, static_cast<UINT>(MB_DEFBUTTON2));
    // After No the request is forgotten: the next check goes on quietly.
    if (!c.stop) {
      EXPECT_FALSE(progress.CheckCancel());
    }
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
}

TEST(Progress, ItsCloseGoesToTheMainFormUnlessTheRunAllowsIt) {
  testing::MainFormStandIn main;
  {
    TfProgress progress;
    progress.Show();
    SendMessageA(progress.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main.closeQueries, 1);
    EXPECT_TRUE(progress.Visible());
    progress.CloseAllowed = true;
    SendMessageA(progress.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(main.closeQueries, 1);
    EXPECT_FALSE(progress.Visible());
  }
}

}  // namespace
}  // namespace zpk
