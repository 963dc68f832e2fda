// The Setuptype and Customsetup pages of the wizard.
#pragma once

#include <cstdint>
#include <string>

#include "ui/containers.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {

// The free bytes of a drive (1 = A:, 3 = C:) from its cluster figures, -1
// when the platform cannot say.
int64_t DriveFreeBytes(const std::string& root);

// The three options are made one after the other, before the icons and
// descriptions beside them: the platform groups radio buttons (the check
// moving from one to the next, the arrow keys) by their order among siblings.
struct SetuptypePage {
  explicit SetuptypePage(ui::Page& page);
  ui::Label lblSetupType;
  ui::RadioButton radTypical;
  ui::RadioButton radMinimal;
  ui::RadioButton radCustom;
  ui::Image imgTypical;
  ui::Label lblTypical;
  ui::Image imgMinimal;
  ui::Label lblMinimal;
  ui::Image imgCustom;
  ui::Label lblCustom;
};

struct CustomsetupPage {
  explicit CustomsetupPage(ui::Page& page);
  ui::Label lblComponentsIntro;
  ui::Label lblComponents;
  ui::CheckListBox lbCps;
  ui::GroupBox grpDesc;
  ui::Label lblDesc;
  ui::GroupBox grpSpace;
  ui::Label lblSpNeCaption;
  ui::Label lblSpNe;
  ui::Label lblSpAvCaption;
  ui::Label lblSpAv;
};

}  // namespace zpk
