// TfExists: the "File Exists" question asked before a file of the package
// would overwrite an existing one.
#pragma once

#include "engine/install_ports.h"
#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfExists : public ui::Form {
 public:
  TfExists();

  // Shows the dialog modally and answers the button pressed. Its close box
  // (and Escape) asks the Cancel Setup question, as every close of the setup
  // does: No leaves the dialog waiting; Yes ends the program, and the dialog
  // answers Cancel. Without a main window, the close answers Cancel.
  ExistsChoice Ask();

  ui::Label Label1;
  ui::Button b1;  // "&Overwrite"
  ui::Button b2;  // "&Skip"
  ui::Button b3;  // "O&verwrite All"
  ui::Button b4;  // "S&kip All"
  ui::Button b5;  // "&Cancel"

 protected:
  void FormCloseQuery(bool& canClose) override;

 private:
  ExistsChoice choice_ = ExistsChoice::Cancel;
};

}  // namespace zpk
