// TTitlebar: takes the caption bar off a form and puts it back, adjusting
// the form's height by the system caption height.
#pragma once

namespace zpk {

namespace ui {
class Form;
}

class TTitlebar {
 public:
  explicit TTitlebar(ui::Form& form) : form_(form) {}
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

 private:
  ui::Form& form_;
  bool visible_ = true;
};

}  // namespace zpk
