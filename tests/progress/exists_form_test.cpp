// The File Exists dialog in-process (hidden windows under Wine): each of its
// five buttons answers its choice, and its close box asks the main window.
#include "progress/exists_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "ui/app.h"

namespace zpk {
namespace {

TEST(ExistsDialog, EachButtonAnswersItsChoice) {
  TfExists exists;
  struct Case {
    ui::Button TfExists::*button;
    ExistsChoice choice;
  } cases[] = {{&TfExists::b1, ExistsChoice::Overwrite},
               {&TfExists::b2, ExistsChoice::Skip},
               {&TfExists::b3, ExistsChoice::OverwriteAll},
               {&TfExists::b4, ExistsChoice::SkipAll},
               {&TfExists::b5, ExistsChoice::Cancel}};
  for (const Case& c : cases) {
    ui::ModalScript script;
    script.Then([&c](ui::Form& f) { ui::PostClick(static_cast<TfExists&>(f).*c.button); });
    EXPECT_EQ(exists.Ask(), c.choice);
    EXPECT_EQ(script.Shown(), std::vector<std::string>{"File Exists"});
    EXPECT_FALSE(exists.Visible());
  }
}

// A main window whose close query counts and answers as the Cancel Setup
// question would: No (nothing happens) or Yes (the program is asked to quit).
class MainWindow : public ui::Form {
 public:
  explicit MainWindow(bool yes) : Form({.caption = "main"}), yes_(yes) { ui::Form::SetMainForm(this); }
  ~MainWindow() override { ui::Form::SetMainForm(nullptr); }
  int closes = 0;

 protected:
  void FormCloseQuery(bool& canClose) override {
    ++closes;
    canClose = false;
    if (yes_) ui::RequestQuit();
  }

 private:
  bool yes_;
};

// The close box and Escape end in the main window's question, as every close
// of the setup does: after No the dialog still waits for its answer (Skip
// here); after Yes it answers Cancel. Without a main window (the progress
// window alone) the close answers Cancel, also after an earlier Overwrite.
TEST(ExistsDialog, ACloseAsksTheMainWindowsQuestion) {
  const auto closeBox = [](TfExists& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); };
  const auto escape = [](TfExists& f) { PostMessageA(f.b1.Handle(), WM_KEYDOWN, VK_ESCAPE, 0); };
  struct Case {
    const char* name;
    std::function<void(TfExists&)> close;
    bool yes;
    ExistsChoice choice;
  } cases[] = {{"close box, No", closeBox, false, ExistsChoice::Skip},
               {"Escape, No", escape, false, ExistsChoice::Skip},
               {"close box, Yes", closeBox, true, ExistsChoice::Cancel},
               {"Escape, Yes", escape, true, ExistsChoice::Cancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::QuitRecorder quit;
    MainWindow main(c.yes);
    TfExists exists;
    ui::ModalScript script;
    script.Then([&c](ui::Form& f) {
      auto& dialog = static_cast<TfExists&>(f);
      c.close(dialog);
      ui::PostClick(dialog.b2);  // pressed only if the dialog is still there
    });
    EXPECT_EQ(exists.Ask(), c.choice);
    EXPECT_EQ(main.closes, 1);
    EXPECT_EQ(quit.Count(), c.yes ? 1 : 0);
    EXPECT_FALSE(exists.Visible());
  }

  TfExists alone;
  ui::ModalScript script;
  script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfExists&>(f).b1); });
  ASSERT_EQ(alone.Ask(), ExistsChoice::Overwrite);
  script.Then([](ui::Form& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(alone.Ask(), ExistsChoice::Cancel);
}

TEST(ExistsDialog, TheDialogAsDesigned) {
  TfExists exists;
  EXPECT_EQ(exists.Caption(), "File Exists");
  EXPECT_EQ(exists.ClientWidth(), 488);
  EXPECT_EQ(exists.ClientHeight(), 127);
  EXPECT_EQ(exists.b1.Text(), "&Overwrite");
  EXPECT_EQ(exists.b2.Text(), "&Skip");
  EXPECT_EQ(exists.b3.Text(), "O&verwrite All");
  EXPECT_EQ(exists.b4.Text(), "S&kip All");
  EXPECT_EQ(exists.b5.Text(), "&Cancel");
  EXPECT_EQ(exists.DefaultButton(), &exists.b1);
  EXPECT_EQ(exists.Label1.Caption(),
            "Setup tried to copy a file that does already exist.\r\n\r\n"
            "Press \"Overwrite\" to overwrite the existing file. Press \"Overwrite All\" to overwrite all existing "
            "files. \r\n"
            "Press \"Skip\" to keep the current file. Press \"Skip All\" to keep all existing files.\r\n"
            "Press \"Cancel\" to abort the installation.");
}

}  // namespace
}  // namespace zpk
