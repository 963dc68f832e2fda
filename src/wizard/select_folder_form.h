// TfSelectFolder: the "Select Folder" browse dialog of the Destination page.
#pragma once

#include <string>

#include "ui/form.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {

class TfSelectFolder : public ui::Form {
 public:
  TfSelectFolder();

  // Set by the caller before showing, read afterwards.
  std::string SelectedFolder;

  ui::Label Label1;
  ui::Edit edtFol;
  ui::Label Label2;
  ui::ListBox lbDir;
  ui::Button Button1;  // "&OK"
  ui::Button Button2;  // "&Cancel"
  ui::Label Label3;
  ui::ComboBox cmbDr;
};

}  // namespace zpk
