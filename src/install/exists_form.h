// TfExists: the "File Exists" question asked before a file of the package
// would overwrite an existing one.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfExists : public ui::Form {
 public:
  // What the buttons set; the installation run reads and resets them.
  struct Answers {
    int ExistsAnswer = 0;  // 1 overwrite, 2 skip, 3 cancel
    bool OverwriteAll = false;
    bool SkipAll = false;
  };

  explicit TfExists(Answers& answers);

  ui::Label Label1;
  ui::Button b1;  // "&Overwrite"
  ui::Button b2;  // "&Skip"
  ui::Button b5;  // "&Cancel"
  ui::Button b3;  // "O&verwrite All"
  ui::Button b4;  // "S&kip All"

 private:
  Answers& answers_;
};

}  // namespace zpk
