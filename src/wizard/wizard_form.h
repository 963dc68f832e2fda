// TfWizard: the wizard window with its notebook of eleven named pages, the
// side picture and the Back, Next and Cancel buttons.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "controls/hs_list_box.h"
#include "controls/new_bevel.h"
#include "startup/setup_state.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {

class TfWizard : public ui::Form {
 public:
  // The page names, in notebook order; the page flow compares these.
  static constexpr std::array<const char*, 11> kPageNames = {"Welcome",   "License",     "Readme",    "Password",
                                                             "Userinfo",  "Destination", "Setuptype", "Customsetup",
                                                             "Startmenu", "Summary",     "Complete"};

  TfWizard();

  // Start-up fills these from the script.
  void SetSetupTypes(const SetupTypeTexts& texts);
  void SetComponents(const ComponentLists& lists);

  TNewBevel Bevel1;
  ui::Image Image1;
  ui::PageControl nWiz;
  ui::HorizontalRule Rule1;
  ui::Button btnBack;
  ui::Button btnNext;
  ui::Button btnCancel;

  // "Setuptype" page.
  ui::Label lblSetupType;
  ui::RadioButton radTypical;
  ui::Label lblTypical;
  ui::RadioButton radMinimal;
  ui::Label lblMinimal;
  ui::RadioButton radCustom;
  ui::Label lblCustom;

  // "Customsetup" page.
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
  THSListBox lbDesc;
  THSListBox lbSize;
  THSListBox lbReq;

  // Hand-over lists for the installation run.
  THSListBox lbComps;
  THSListBox lbCS;

 protected:
  void FormCloseQuery(bool& canClose) override;

 private:
  ui::Page& PageOf(const char* name) { return nWiz.PageNamed(name); }
  std::array<std::unique_ptr<ui::Label>, 11> headings_;
};

}  // namespace zpk
