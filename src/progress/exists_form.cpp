#include "progress/exists_form.h"

namespace zpk {

namespace {

constexpr const char* kExistsText =
    "Setup tried to copy a file that does already exist.\r\n"
    "\r\n"
    "Press \"Overwrite\" to overwrite the existing file. Press \"Overwrite All\" to overwrite all existing files. "
    "\r\n"
    "Press \"Skip\" to keep the current file. Press \"Skip All\" to keep all existing files.\r\n"
    "Press \"Cancel\" to abort the installation.";

}  // namespace

// The buttons are declared in tab order, which is the order they are read
// in, left to right along the row.
TfExists::TfExists()
    : Form({.caption = "File Exists",
            .clientWidth = 488,
            .clientHeight = 127,
            .border = ui::Border::Dialog,
            .position = ui::Position::ScreenCenter,
            .font = ui::FontPoints("Arial", 8)}),
      Label1(this, {8, 8, 478, 70}, {.caption = kExistsText}),
      b1(this, {10, 90, 90, 23}, {.caption = "&Overwrite", .isDefault = true, .modalResult = ui::mrOk}),
      b2(this, {103, 90, 90, 23}, {.caption = "&Skip", .modalResult = ui::mrOk}),
      b3(this, {197, 90, 90, 23}, {.caption = "O&verwrite All", .modalResult = ui::mrOk}),
      b4(this, {291, 90, 90, 23}, {.caption = "S&kip All", .modalResult = ui::mrOk}),
      b5(this, {385, 90, 90, 23}, {.caption = "&Cancel", .modalResult = ui::mrOk}) {
  b1.OnClick = [this] { choice_ = ExistsChoice::Overwrite; };
  b2.OnClick = [this] { choice_ = ExistsChoice::Skip; };
  b3.OnClick = [this] { choice_ = ExistsChoice::OverwriteAll; };
  b4.OnClick = [this] { choice_ = ExistsChoice::SkipAll; };
  b5.OnClick = [this] { choice_ = ExistsChoice::Cancel; };
}

// A button ends the dialog with mrOk; only a close (close box, Escape)
// leaves mrCancel, and that close is the main window's question. Without a
// main window (the progress window alone) there is no such question: the
// close answers Cancel.
void TfExists::FormCloseQuery(bool& canClose) {
  if (GetModalResult() != ui::mrCancel || !ui::Form::MainForm()) return;
  canClose = false;
  ui::Form::CloseMainForm();
}

ExistsChoice TfExists::Ask() {
  choice_ = ExistsChoice::Cancel;
  ShowModal();
  return choice_;
}

}  // namespace zpk
