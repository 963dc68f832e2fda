// The File Exists dialog in-process (hidden windows under Wine): each of its
// five buttons answers its choice, and its close box answers Cancel.
#include "install/exists_form.h"

#include <windows.h>

#include <gtest/gtest.h>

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

// Decision: the close box (which sets no answer of its own) means Cancel,
// also after an earlier Overwrite.
TEST(ExistsDialog, TheCloseBoxAnswersCancel) {
  TfExists exists;
  ui::ModalScript script;
  script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfExists&>(f).b1); });
  ASSERT_EQ(exists.Ask(), ExistsChoice::Overwrite);
  script.Then([](ui::Form& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(exists.Ask(), ExistsChoice::Cancel);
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
