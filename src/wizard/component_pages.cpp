/*
 * Builds the wizard's setup-type and component pages and runs the component page's steps. Entering
 * the page measures free space, and each list click shows a description and recomputes the needed
 * space. Leaving it may ask whether to go on when space is short. The needed and available figures
 * are kept in the wizard between these steps.
 */
#include "wizard/component_pages.h"

#include "common/wide.h"
#include "choices/wizard_rules.h"
#include "ui/message_box.h"
#include "wizard/wizard_form.h"

namespace zpk {

// Only radTypical sets newGroup, so the three radio buttons from it on form one group, with
// Typical checked first.
SetuptypePage::SetuptypePage(ui::Page& page)
    : lblSetupType(&page, {8, 40, 300, 30}, {.caption = "Click the kind of Setup you prefer and then click Next."}),
      radTypical(&page, {48, 87, 90, 17}, {.caption = "Typicial", .checked = true, .newGroup = true}),
      radMinimal(&page, {48, 136, 90, 17}, {.caption = "Minimal"}),
      radCustom(&page, {48, 185, 90, 17}, {.caption = "C&ustom"}),
      imgTypical(&page, {8, 80, 32, 32}),
      lblTypical(&page, {144, 87, 170, 40}, {.caption = "Recommended for most computers."}),
      imgMinimal(&page, {8, 129, 32, 32}),
      lblMinimal(&page, {144, 136, 170, 40},
                 {.caption = "To save disk space, none of the optional components will be installed."}),
      imgCustom(&page, {8, 178, 32, 32}),
      lblCustom(&page, {144, 185, 170, 52},
                {.caption = "For advanced users and system administrators only. You can customize all available "
                            "Setup options."}) {
  imgTypical.LoadIconResource(L"TYPICAL");
  imgMinimal.LoadIconResource(L"MINIMAL");
  imgCustom.LoadIconResource(L"CUSTOM");
}

// lblDesc and the space labels are children of their group boxes, so their rectangles count from
// the box, not the page.
CustomsetupPage::CustomsetupPage(ui::Page& page)
    : lblComponentsIntro(&page, {8, 32, 305, 40},
                         {.caption = "Choose the components you want to install and remove the selection of the "
                                     "components you do not want to install."}),
      lblComponents(&page, {8, 74, 157, 13}, {.caption = "Co&mponents:", .mnemonic = true}),
      lbCps(&page, {8, 90, 157, 97}),
      grpDesc(&page, {172, 84, 141, 103}, {.caption = "Description"}),
      lblDesc(&grpDesc, {8, 18, 125, 80}, {.caption = "Click on a component to see its description."}),
      grpSpace(&page, {8, 194, 305, 60}, {.caption = "Space Requirements"}),
      lblSpNeCaption(&grpSpace, {8, 18, 200, 14}, {.caption = "Space needed by Setup:"}),
      lblSpNe(&grpSpace, {210, 18, 88, 14}, {.caption = "0 MB"}),
      lblSpAvCaption(&grpSpace, {8, 36, 200, 14}, {.caption = "Totally space available on disk:"}),
      lblSpAv(&grpSpace, {210, 36, 88, 14}, {.caption = "0 MB"}) {}

// The free bytes of the volume at `root` ("C:\\" or a share's root), as
// available to this user; -1 when it cannot tell.
int64_t DriveFreeBytes(const std::string& root) {
  ULARGE_INTEGER available{};
  // An empty root gives -1 without a system call.
  if (root.empty() || !GetDiskFreeSpaceExW(Wide(root).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

// The steps of these pages.

void TfWizard::EnterCustomsetup() {
  // Free space is measured once, on entering the page, and kept for LeaveCustomsetup; the click
  // handler then fills in the needed figure before any click.
  available_ = AvailableMegabytes(TheSetup().State.DestFolder, FreeBytes);
  pgCustomsetup.lblSpAv.SetCaption(MegabytesText(available_));
  lbCpsClick();
}

void TfWizard::lbCpsClick() {
  std::vector<Component>& components = TheSetup().Components;
  ui::CheckListBox& list = pgCustomsetup.lbCps;
  const int index = list.ItemIndex();
  // With no selection the index is -1, and only the needed total is recomputed.
  if (index >= 0 && static_cast<size_t>(index) < components.size()) {
    Component& component = components[static_cast<size_t>(index)];
    // A required component cannot be unmarked: the mark comes back at once.
    if (component.Required) {
      // Both the list's mark and the model's flag are set, so list and model agree again for a
      // required component.
      list.SetChecked(index, true);
      component.Checked = true;
    }
    pgCustomsetup.lblDesc.SetCaption(component.Description);
  }
  // A Size that is not a number raises here: the figure keeps its text.
  needed_ = NeededMegabytes(components, TheSetup().State.ComponentCount);
  pgCustomsetup.lblSpNe.SetCaption(MegabytesText(needed_));
}

bool TfWizard::LeaveCustomsetup() {
  // Only a Custom setup is checked, and true lets the wizard go on. When SpaceQuestionNeeded says
  // so, the question defaults to No, and only Yes leaves the page.
  if (TheSetup().State.Type != SetupType::Custom || !SpaceQuestionNeeded(needed_, available_)) return true;
  return ui::ShowMessageBox(Handle(), kNotEnoughSpace, "Warning", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace zpk
