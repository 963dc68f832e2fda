// TfClose: the "Cancel Setup" confirmation that every attempt to close a
// window of the setup ends in. Yes asks the program to quit; No changes nothing.
#pragma once

#include "ui/form.h"
#include "ui/std_controls.h"

namespace zpk {

class TfClose : public ui::Form {
 public:
  TfClose();

  ui::Image Image1;
  ui::Label Label1;
  ui::Button Button2;  // "&No": the default button, first in tab order
  ui::Button Button1;  // "&Yes"

 private:
  void Button1Click();
};

}  // namespace zpk
