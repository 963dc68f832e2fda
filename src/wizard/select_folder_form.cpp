#include "wizard/select_folder_form.h"

namespace zpk {

TfSelectFolder::TfSelectFolder()
    : Form({.caption = "Select Folder",
            .clientWidth = 254,
            .clientHeight = 239,
            .border = ui::Border::Dialog,
            .stayOnTop = true,
            .position = ui::Position::ScreenCenter,
            .font = ui::FontHeight("MS Sans Serif", -11)}),
      Label1(this, {8, 8, 240, 13}, {.caption = "Selected Folder:"}),
      edtFol(this, {8, 24, 240, 21}),
      Label2(this, {8, 54, 161, 13}, {.caption = "Folder:"}),
      lbDir(this, {8, 70, 161, 121}),
      Button1(this, {180, 70, 65, 23}, {.caption = "&OK", .isDefault = true, .modalResult = ui::mrOk}),
      Button2(this, {180, 100, 65, 23}, {.caption = "&Cancel", .isCancel = true, .modalResult = ui::mrCancel}),
      Label3(this, {8, 196, 161, 13}, {.caption = "Drives:"}),
      cmbDr(this, {8, 212, 161, 21}, {.listOnly = true}) {}

}  // namespace zpk
