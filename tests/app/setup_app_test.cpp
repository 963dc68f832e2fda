// The composition root in-process (hidden windows under Wine): the six
// windows in their order, who owns whom, every close ending in the Cancel
// Setup question, the debug switch and the outermost handler.
#include "app/setup_app.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "progress/exists_form.h"
#include "progress/progress_form.h"
#include "background/close_form.h"
#include "background/main_form.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "wizard/select_folder_form.h"
#include "wizard/wizard_form.h"

namespace zpk {
namespace {

// The constructor builds all six forms and makes the main form the application's main form; the
// main form's owner is the task-bar button's window, and each of the other five is owned by the
// main form's handle, so it stays in front of it.
TEST(SetupApplication, TheMainFormOwnsTheOtherFivePlacedInFrontOfIt) {
  ui::SetApplicationTitle("Setup");
  SetupApplication app(false);
  const SetupForms& forms = Forms();
  ASSERT_TRUE(forms.Main && forms.Wizard && forms.Progress && forms.SelectFolder && forms.Close && forms.Exists);
  EXPECT_EQ(ui::Form::MainForm(), forms.Main);
  EXPECT_EQ(GetWindow(forms.Main->Handle(), GW_OWNER), ui::ApplicationWindow());
  const ui::Form* owned[] = {forms.Wizard, forms.Progress, forms.SelectFolder, forms.Close, forms.Exists};
  for (const ui::Form* form : owned) EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), forms.Main->Handle());
}

// Each case sends WM_CLOSE twice to one window: after "No" the program carries on, and after "Yes"
// it is asked to end exactly once.
TEST(SetupApplication, EveryCloseEndsInTheCancelSetupQuestion) {
  ui::SetApplicationTitle("Setup");
  SetupApplication app(false);
  const SetupForms& forms = Forms();
  struct Case {
    const char* name;
    HWND window;
  } cases[] = {
      {"main window", forms.Main->Handle()},
      {"wizard", forms.Wizard->Handle()},
      {"progress window", forms.Progress->Handle()},
      // The task-bar button's window: its default close would destroy every form.
      {"application window", ui::ApplicationWindow()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder per case starts its count at zero, so the "Yes" of one case cannot satisfy
    // the next.
    ui::QuitRecorder quit;
    ui::ModalScript script;
    // The click is posted, not sent, so it is handled by the modal loop of the Cancel Setup form
    // once it is showing.
    script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfClose&>(f).Button2); });  // "&No"
    SendMessageA(c.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(script.Shown(), std::vector<std::string>{"Cancel Setup"});
    EXPECT_EQ(quit.Count(), 0);
    // After "No", none of these windows may have been destroyed by a default close.
    for (HWND window : {forms.Main->Handle(), forms.Wizard->Handle(), forms.Close->Handle(), ui::ApplicationWindow()})
      EXPECT_TRUE(IsWindow(window));
    script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfClose&>(f).Button1); });  // "&Yes"
    SendMessageA(c.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(quit.Count(), 1);
  }
}

// Only argv[1] counts, compared exactly: case, a leading "-" or a trailing blank all fail it, a
// later "/debug" is ignored, and no argument at all means no debug.
TEST(SetupApplication, DebugSwitchIsTheFirstArgumentByteForByte) {
  struct Case {
    std::vector<const char*> args;
    bool debug;
  } cases[] = {
      {{"setup.exe", "/debug"}, true},       {{"setup.exe", "/DEBUG"}, false},     {{"setup.exe", "-debug"}, false},
      {{"setup.exe", "x", "/debug"}, false}, {{"setup.exe", "/debug", "x"}, true}, {{"setup.exe"}, false},
      {{"setup.exe", "/debug "}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // IsDebugSwitch takes the mutable argv that main receives, so the string literals are cast to
    // fit.
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(IsDebugSwitch(static_cast<int>(argv.size()), argv.data()), c.debug) << c.args.back();
  }
}

TEST(RunGuarded, AnEscapingExceptionIsShownAndEndsTheProgramWithOne) {
  // An escaping exception's text gets a full stop appended. std::bad_alloc and the oversized
  // vector (more elements than max_size, so std::length_error) both give the memory text. A thrown
  // int or a bare std::exception gives the generic text.
  struct Case {
    const char* name;
    std::function<int()> body;
    int code;
    const char* box;  // the general error box's text, or null for none
  } cases[] = {
      {"normal end", [] { return 0; }, 0, nullptr},
      {"our exception", []() -> int { throw EInvalidOperation("Cannot focus a disabled or invisible window"); }, 1,
       "Cannot focus a disabled or invisible window."},
      {"a library's", []() -> int { throw std::runtime_error("no such device"); }, 1, "no such device."},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 1,
       "There is not enough memory. Close other programs and try again."},
      {"a size no container holds", []() -> int { return static_cast<int>(std::vector<int>(SIZE_MAX / 2).size()); }, 1,
       "There is not enough memory. Close other programs and try again."},
      {"no exception class", []() -> int { throw 42; }, 1, "An unexpected error occurred."},
      {"a bare std::exception", []() -> int { throw std::exception(); }, 1, "An unexpected error occurred."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MessageBoxScript boxes;
    EXPECT_EQ(RunGuarded(c.body), c.code);
    if (!c.box) {
      EXPECT_TRUE(boxes.Shown().empty());
      continue;
    }
    // Any escaping exception shows exactly one box, captioned with the application title set by
    // the test setup.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.box);
    EXPECT_EQ(boxes.Shown()[0].caption, "Setup");
    EXPECT_EQ(boxes.Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  }
}

}  // namespace
}  // namespace zpk
