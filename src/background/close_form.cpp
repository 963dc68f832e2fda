#include "background/close_form.h"

#include "script/exit_codes.h"
#include "script/setup_model.h"
#include "ui/app.h"

namespace zpk {

namespace {

constexpr const char* kCloseText =
    "The installation is not yet completed!\r\n"
    "If you cancel setup now, you can not use the installed software.\r\n"
    "\r\n"
    "Choose \"No\" to continue with setup now, or click \"Yes\" to abort the installation.\r\n"
    "\r\n"
    "Are you sure you want to cancel the installation?";

}  // namespace

TfClose::TfClose()
    : Form({.caption = "Cancel Setup",
            .clientWidth = 367,
            .clientHeight = 139,
            .border = ui::Border::Dialog,
            .stayOnTop = true,
            .position = ui::Position::ScreenCenter,
            .font = ui::FontPoints("MS Sans Serif", 8)}),
      Image1(this, {10, 10, 32, 32}),
      Label1(this, {50, 10, 312, 95}, {.caption = kCloseText}),
      Button2(this, {194, 110, 75, 23}, {.caption = "&No", .isDefault = true, .modalResult = ui::mrNo}),
      Button1(this, {108, 110, 75, 23}, {.caption = "&Yes"}) {
  // Any 32 x 32 warning icon will do; the system's is always at hand.
  Image1.SetIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING)), false);
  Button1.OnClick = [this] { Button1Click(); };
}

// Noted first, so that a question of the run that this Yes breaks off (File
// Exists, say) does not make the end an abort.
void TfClose::Button1Click() {
  NoteExit(TheSetup(), kExitCancelled);
  ui::RequestQuit();
}

}  // namespace zpk
