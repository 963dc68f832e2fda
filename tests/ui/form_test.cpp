#include "ui/form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "common/errors.h"
#include "tests/support/pump.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "ui/std_controls.h"
#include "ui/timer.h"

namespace zpk::ui {
namespace {

using testing::PumpFor;
using testing::PumpUntil;

// A small form whose close query is scripted.
class TestForm : public Form {
 public:
  // Client area 200 x 100; the caption defaults to "Test" and is what tells the forms apart in the
  // close tests.
  explicit TestForm(const char* caption = "Test")
      : Form({.caption = caption, .clientWidth = 200, .clientHeight = 100}) {}
  // Left empty, the query keeps canClose as the form layer passed it.
  std::function<void(bool&)> onCloseQuery;
  // Incremented even with no callback set, so a test can see that a query reached this form at
  // all.
  int closeQueries = 0;
  Button btnThrow{this, {10, 10, 75, 23}, {.caption = "Throw"}};
  Button btnOk{this, {10, 40, 75, 23}, {.caption = "OK"}};
  Edit edt{this, {100, 10, 80, 21}};

 protected:
  void FormCloseQuery(bool& canClose) override {
    ++closeQueries;
    if (onCloseQuery) onCloseQuery(canClose);
  }
};

TEST(Dispatcher, AThrowingHandlerShowsTheGeneralErrorBoxAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    // The close-query case wraps the handler, because that callback takes a bool& and the handler
    // takes nothing.
    std::function<void(TestForm&, std::function<void()>)> arm;  // connects the throwing handler
    std::function<void(TestForm&)> fire;
  } cases[] = {
      {"button click", [](TestForm& f, auto h) { f.btnThrow.OnClick = h; },
       [](TestForm& f) { SendMessageA(f.btnThrow.Handle(), BM_CLICK, 0, 0); }},
      {"edit change", [](TestForm& f, auto h) { f.edt.OnChange = h; }, [](TestForm& f) { f.edt.SetText("x"); }},
      {"close query", [](TestForm& f, auto h) { f.onCloseQuery = [h](bool&) { h(); }; },
       [](TestForm& f) { SendMessageA(f.Handle(), WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm form;
    MessageBoxScript boxes;
    // The message has no closing full stop, yet the box text checked below ends with one, so the
    // dispatcher is expected to add it.
    c.arm(form, [] { throw EInvalidOperation("Value must be between 1 and 2147483647"); });
    c.fire(form);
    // ASSERT rather than EXPECT, so an empty list is never indexed.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const ShownMessageBox& box = boxes.Shown()[0];
    EXPECT_EQ(box.text, "Value must be between 1 and 2147483647.");
    EXPECT_EQ(box.caption, "Setup");
    EXPECT_EQ(box.buttons, UINT(MB_OK));
    EXPECT_EQ(box.icon, UINT(MB_ICONERROR));
    // Goes on: another handler of the same form still runs.
    int clicks = 0;
    // After a throw, the same form must still dispatch: the OK handler runs once per click.
    form.btnOk.OnClick = [&] { ++clicks; };
    SendMessageA(form.btnOk.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
  }
}

TEST(Dispatcher, OutOfMemoryAndExceptionsWithoutMessageReadAsSentences) {
  const struct {
    const char* name;
    std::function<void()> handler;
    const char* text;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "There is not enough memory. Close other programs and try again."},
      {"no exception class", [] { throw 42; }, "An unexpected error occurred."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm form;
    MessageBoxScript boxes;
    form.btnThrow.OnClick = c.handler;
    SendMessageA(form.btnThrow.Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.text);
    EXPECT_EQ(boxes.Shown()[0].caption, "Setup");
  }
}

TEST(Dispatcher, AThrowingTimerHandlerIsReportedOnce) {
  TestForm form;
  MessageBoxScript boxes;
  // The handler disables the timer before throwing, so only the first tick can raise a box.
  Timer timer(&form, {.interval = 1});
  timer.OnTimer = [&] {
    timer.SetEnabled(false);
    throw std::runtime_error("Timer failed");
  };
  EXPECT_TRUE(PumpUntil([&] { return !boxes.Shown().empty(); }));
  // Extra pumping after the first box gives any further ticks time to show up as extra boxes.
  PumpFor(50);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Timer failed.");
}

TEST(Timer, FiresOnceWhenItDisablesItself) {
  TestForm form;
  Timer timer(&form, {.interval = 1, .enabled = true});
  int ticks = 0;
  timer.OnTimer = [&] {
    timer.SetEnabled(false);
    ++ticks;
  };
  EXPECT_TRUE(PumpUntil([&] { return ticks > 0; }));
  // After 100 ms more of pumping the count must still be 1, so the disabled timer posted no late
  // ticks.
  PumpFor(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.Enabled());
}

// Other refuses and calls main.Close(); main refuses too. Each form is queried exactly once,
// nothing hides and no quit is recorded.
TEST(CloseQuery, ARefusedCloseIsHandedOn) {
  QuitRecorder quit;
  TestForm main("Main"), other("Other");
  // Cleared again at the end, so later tests do not inherit this main form.
  Form::SetMainForm(&main);
  main.onCloseQuery = [](bool& canClose) { canClose = false; };
  other.onCloseQuery = [&](bool& canClose) {
    canClose = false;
    main.Close();  // hands the request on
  };
  main.Show();
  other.Show();
  SendMessageA(other.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(other.closeQueries, 1);
  EXPECT_EQ(main.closeQueries, 1);
  EXPECT_TRUE(other.Visible());
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(quit.Count(), 0);

  // Accepted: a form hides; the main form asks the program to quit.
  other.onCloseQuery = nullptr;
  // An accepted close of a form that is not the main form only hides it; the quit count stays 0.
  other.Close();
  EXPECT_FALSE(other.Visible());
  main.onCloseQuery = nullptr;
  // Closing the main form is what records the one quit request.
  main.Close();
  EXPECT_EQ(quit.Count(), 1);
  EXPECT_TRUE(QuitRequested());
  Form::SetMainForm(nullptr);
}

// A dialog with three ways out.
class Dialog : public Form {
 public:
  // Yes and No end a modal run through their modalResult. Close and Quit do it through their
  // handlers.
  Dialog() : Form({.caption = "Dialog", .clientWidth = 280, .clientHeight = 60, .position = Position::ScreenCenter}) {
    btnClose.OnClick = [this] { Close(); };
    btnQuit.OnClick = [] { RequestQuit(); };
  }
  Button btnYes{this, {10, 20, 60, 23}, {.caption = "&Yes", .modalResult = mrYes}};
  Button btnNo{this, {75, 20, 60, 23}, {.caption = "&No", .isDefault = true, .modalResult = mrNo}};
  Button btnClose{this, {140, 20, 60, 23}, {.caption = "Close"}};
  Button btnQuit{this, {205, 20, 60, 23}, {.caption = "Quit"}};
  int refusals = 0;

 protected:
  // Each query refuses while refusals is positive and counts it down, so refusals = 1 turns away
  // only the first close.
  void FormCloseQuery(bool& canClose) override {
    if (refusals > 0) {
      --refusals;
      canClose = false;
    }
  }
};

TEST(ShowModal, AModalFormReturnsTheResultOfTheButtonPressed) {
  struct Case {
    const char* name;
    // Pointer to member: selects which of the dialog's buttons the script clicks.
    Button Dialog::*button;
    int refusals;
    int result;
    int quits;
  } cases[] = {
      {"Yes", &Dialog::btnYes, 0, mrYes, 0},
      {"No", &Dialog::btnNo, 0, mrNo, 0},
      {"Close", &Dialog::btnClose, 0, mrCancel, 0},
      {"quit request", &Dialog::btnQuit, 0, mrCancel, 1},
      {"refused once, then Yes", &Dialog::btnYes, 1, mrYes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitRecorder quit;
    TestForm owner("Owner");
    owner.Show();
    Dialog dialog;
    dialog.refusals = c.refusals;
    bool ownerDisabled = false;
    ModalScript script;
    // The step runs while the dialog is modal. It records whether the owner was disabled then,
    // since afterwards it must be enabled again.
    script.Then([&](Form& f) {
      ownerDisabled = !IsWindowEnabled(owner.Handle());
      EXPECT_TRUE(f.IsModal());
      PostClick(static_cast<Dialog&>(f).*c.button);
      // A refused close keeps the form; the second click ends it.
      if (c.refusals) PostClick(static_cast<Dialog&>(f).*c.button);
    });
    // Both Close and a quit request end the run as mrCancel; only the quit case leaves one
    // recorded quit.
    EXPECT_EQ(dialog.ShowModal(), c.result);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(quit.Count(), c.quits);
    EXPECT_EQ(script.Shown(), std::vector<std::string>{"Dialog"});
  }
}

// With no scripted step, the script ends the run as mrCancel and counts it as unanswered.
TEST(ShowModal, AModalFormWithoutAScriptedStepEndsAsCancelled) {
  Dialog dialog;
  ModalScript script;
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(script.Unanswered(), 1);
}

TEST(ShowModal, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
  struct Case {
    WPARAM key;
    int result;
  } cases[] = {{VK_RETURN, mrNo}, {VK_ESCAPE, mrCancel}};
  for (const Case& c : cases) {
    Dialog dialog;
    // Gives Escape a cancel button to press. Enter goes to btnNo, the dialog's isDefault button,
    // hence mrNo.
    Button cancel{&dialog, {0, 0, 10, 10}, {.caption = "c", .isCancel = true, .modalResult = mrCancel}};
    ModalScript script;
    script.Then([&](Form& f) {
      // The key goes to the focused window, or to the form when nothing has focus.
      HWND target = GetFocus() ? GetFocus() : f.Handle();
      PostMessageA(target, WM_KEYDOWN, c.key, 0);
    });
    EXPECT_EQ(dialog.ShowModal(), c.result) << c.key;
  }
}

TEST(MessageBoxScript, RecordsEachBoxAndAnswersFromTheScriptThenTheDefault) {
  // The scripted IDNO answers the first box. The second also gets IDNO, as its default button 2;
  // the third gets IDYES, its first button.
  MessageBoxScript boxes({IDNO});
  EXPECT_EQ(ShowMessageBox(nullptr, "Question?", "Warning", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(ShowMessageBox(nullptr, "Again?", "Warning", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(ShowMessageBox(nullptr, "Sure?", "Cancel Installation", MB_YESNO | MB_ICONERROR), IDYES);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text, "Question?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  EXPECT_EQ(boxes.Shown()[0].buttons, UINT(MB_YESNO));
  EXPECT_EQ(boxes.Shown()[0].icon, UINT(MB_ICONQUESTION));
  EXPECT_EQ(boxes.Shown()[0].defaultButton, UINT(MB_DEFBUTTON2));
  // A box given no MB_DEFBUTTONn flag is recorded as MB_DEFBUTTON1.
  EXPECT_EQ(boxes.Shown()[2].defaultButton, UINT(MB_DEFBUTTON1));
}

TEST(MessageBoxScript, DefaultAnswers) {
  struct Case {
    UINT flags;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
  };
  // The answer is the button named by the default flag, e.g. MB_OKCANCEL | MB_DEFBUTTON2 gives
  // IDCANCEL. A default beyond the last button falls back to the first.
  for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.flags), c.answer) << std::hex << c.flags;
}

TEST(Quit, TheRealRequestEndsTheMessageLoop) {
  // With the request already posted, the loop returns at once with exit code 0.
  RequestQuit();
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_TRUE(QuitRequested());
  // Later loops of this test program must not see this request.
  MSG msg;
  // Removes the WM_QUIT still queued, so later loops do not end on it.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  { QuitRecorder forget; }
  EXPECT_FALSE(QuitRequested());
}

TEST(Quit, ProcessMessagesStopsAtTheQuitMessage) {
  PostQuitMessage(3);
  ProcessMessages();
  EXPECT_TRUE(QuitRequested());
  // The code 3 given to PostQuitMessage comes back from the loop.
  EXPECT_EQ(RunMessageLoop(), 3);  // the loop that would wait ends at once
  { QuitRecorder forget; }
}

TEST(SourceFolder, IsTheProgramsFolderUnlessATestPointsItElsewhere) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string exe = path;
  std::string folder = SourceFolder();
  // The folder is the exe path up to and including its last backslash, e.g. "C:\\bin\\app.exe"
  // gives "C:\\bin\\".
  EXPECT_EQ(folder, exe.substr(0, exe.rfind('\\') + 1));
  {
    // The override gains a trailing backslash, and the real folder returns when it goes out of
    // scope.
    SourceFolderOverride fixture("C:\\fixture");
    EXPECT_EQ(SourceFolder(), "C:\\fixture\\");
  }
  EXPECT_EQ(SourceFolder(), folder);
}

}  // namespace
}  // namespace zpk::ui
