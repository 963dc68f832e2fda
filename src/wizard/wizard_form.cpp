#include "wizard/wizard_form.h"

#include <utility>

namespace zpk {

namespace {

// Headings of the pages, in notebook order (Welcome has none).
constexpr std::array<const char*, 11> kHeadings = {nullptr,
                                                   "License Agreement",
                                                   "Readme information",
                                                   "Password",
                                                   "User information",
                                                   "Destination Folder",
                                                   "Setup Type",
                                                   "Select optional components",
                                                   "Start Menu entries",
                                                   "Start copying files",
                                                   "Setup complete"};

ui::FontInfo WizardFont() { return ui::FontHeight("Arial", -11); }
ui::FontInfo ButtonFont() { return ui::FontHeight("MS Sans Serif", -11); }

}  // namespace

TfWizard::TfWizard()
    : Form({.caption = "Setup",
            .clientWidth = 458,
            .clientHeight = 323,
            .border = ui::Border::Dialog,
            .stayOnTop = true,
            .position = ui::Position::ScreenCenter,
            .font = WizardFont()}),
      Bevel1(this, {10, 17, 128, 252}, deSunken),
      Image1(this, {11, 18, 125, 250}),
      nWiz(this, {139, 2, 321, 275}, {.pages = {kPageNames.begin(), kPageNames.end()}}),
      Rule1(this, {10, 277, 440, 2}),
      btnBack(this, {217, 293, 75, 23}, {.caption = "< &Back", .font = ButtonFont()}),
      btnNext(this, {293, 293, 75, 23}, {.caption = "&Next >", .font = ButtonFont(), .isDefault = true}),
      btnCancel(this, {376, 293, 75, 23}, {.caption = "&Cancel", .font = ButtonFont()}),
      lblSetupType(&PageOf("Setuptype"), {8, 40, 300, 30},
                   {.caption = "Click the kind of Setup you prefer and then click Next."}),
      radTypical(&PageOf("Setuptype"), {48, 87, 90, 17}, {.caption = "Typicial", .checked = true, .newGroup = true}),
      lblTypical(&PageOf("Setuptype"), {144, 87, 170, 40}, {.caption = "Recommended for most computers."}),
      radMinimal(&PageOf("Setuptype"), {48, 136, 90, 17}, {.caption = "Minimal"}),
      lblMinimal(&PageOf("Setuptype"), {144, 136, 170, 40},
                 {.caption = "To save disk space, none of the optional components will be installed."}),
      radCustom(&PageOf("Setuptype"), {48, 185, 90, 17}, {.caption = "C&ustom"}),
      lblCustom(&PageOf("Setuptype"), {144, 185, 170, 52},
                {.caption = "For advanced users and system administrators only. You can customize all available "
                            "Setup options."}),
      lblComponentsIntro(&PageOf("Customsetup"), {8, 32, 305, 40},
                         {.caption = "Choose the components you want to install and remove the selection of the "
                                     "components you do not want to install."}),
      lblComponents(&PageOf("Customsetup"), {8, 74, 157, 13}, {.caption = "Components:"}),
      lbCps(&PageOf("Customsetup"), {8, 90, 157, 97}),
      grpDesc(&PageOf("Customsetup"), {172, 84, 141, 103}, {.caption = "Description"}),
      lblDesc(&grpDesc, {8, 18, 125, 80}, {.caption = "Click on a component to see its description."}),
      grpSpace(&PageOf("Customsetup"), {8, 194, 305, 60}, {.caption = "Space Requirements"}),
      lblSpNeCaption(&grpSpace, {8, 18, 200, 14}, {.caption = "Space needed by Setup:"}),
      lblSpNe(&grpSpace, {210, 18, 88, 14}, {.caption = "0 MB"}),
      lblSpAvCaption(&grpSpace, {8, 36, 200, 14}, {.caption = "Totally space available on disk:"}),
      lblSpAv(&grpSpace, {210, 36, 88, 14}, {.caption = "0 MB"}) {
  for (size_t i = 0; i < kHeadings.size(); ++i) {
    if (!kHeadings[i]) continue;
    headings_[i] =
        std::make_unique<ui::Label>(&nWiz.PageAt(static_cast<int>(i)), ui::Place{8, 4, 305, 22},
                                    ui::LabelArgs{.caption = kHeadings[i], .font = ui::FontHeight("Arial", -16, true)});
  }
  btnBack.SetEnabled(false);
  btnCancel.OnClick = [] { ui::Form::CloseMainForm(); };
  lbCps.OnClickCheck = [this] {
    ComponentLists& lists = TheSetup().Components;
    const int index = lbCps.ItemIndex();
    if (index >= 0 && static_cast<size_t>(index) < lists.Checked.size()) lists.Checked[index] = lbCps.Checked(index);
  };
}

void TfWizard::ShowModel() {
  const SetupModel& model = TheSetup();
  radTypical.SetText(model.Types.Typical);
  lblTypical.SetCaption(model.Types.TypicalDesc);
  radMinimal.SetText(model.Types.Minimal);
  lblMinimal.SetCaption(model.Types.MinimalDesc);
  lbCps.Clear();
  const ComponentLists& lists = model.Components;
  for (size_t i = 0; i < lists.Names.size(); ++i) lbCps.SetChecked(lbCps.Add(lists.Names[i]), lists.Checked[i]);
}

void TfWizard::FormShow() {
  // The start-up reading is done before the wizard first opens.
  if (!std::exchange(firstShow_, false)) return;
  ShowModel();
}

// The wizard never closes itself: the request goes to the main window, whose
// answer is the Cancel Setup dialog.
void TfWizard::FormCloseQuery(bool& canClose) {
  canClose = false;
  ui::Form::CloseMainForm();
}

}  // namespace zpk
