// A stand-in for the main form in tests of the other windows: it counts the
// close requests handed to it and refuses them, as the setup's does.
#pragma once

#include "ui/form.h"

namespace zpk::testing {

class MainFormStandIn : public ui::Form {
 public:
  // Becomes the main form for as long as it lives.
  MainFormStandIn() : Form({.caption = "main"}) { ui::Form::SetMainForm(this); }
  ~MainFormStandIn() override { ui::Form::SetMainForm(nullptr); }
  int closeQueries = 0;

 protected:
  void FormCloseQuery(bool& canClose) override {
    ++closeQueries;
    canClose = false;
  }
};

}  // namespace zpk::testing
