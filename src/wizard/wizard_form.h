// TfWizard: the wizard window with its notebook of eleven named pages, the
// side picture and the Back, Next and Cancel buttons. It shows the Setup
// model (filled by the start-up before its first show) and writes the
// user's choices back into it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controls/new_bevel.h"
#include "setup/setup_model.h"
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

  // Shows the setup-type texts and the component list of the model.
  void ShowModel();

  // Leaving the Summary page: the wizard has hidden itself; this runs the
  // installation (the progress window's, wired by the composition root) and
  // answers whether it was cancelled (then the program ends).
  std::function<bool()> OnInstall;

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

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  ui::Page& PageOf(const char* name) { return nWiz.PageNamed(name); }
  std::array<std::unique_ptr<ui::Label>, 11> headings_;
  bool firstShow_ = true;
};

}  // namespace zpk
