/*
 * Builds the wizard window, wires its controls into the global setup state and mirrors the page
 * flow on screen. flow_ receives the wizard as its WizardSteps, so Next and Back move the flow,
 * which calls LeavePage and EnterPage back here. After each move ShowFlow copies the flow's page
 * and button states onto the notebook and the buttons. The first show fills the setup-type and
 * component controls from the model and prepares the page texts, loading License.txt and
 * Readme.txt from the temp folder when the setup shows them.
 */
#include "wizard/wizard_form.h"

#include <utility>

#include "common/files.h"
#include "common/strings.h"
#include "script/exit_codes.h"
#include "script/setup_model.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace zpk {

namespace {

// Headings of the pages, in notebook order (Welcome has none).
constexpr std::array<const char*, kWizardPages> kHeadings = {nullptr,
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

void ReplaceAppName(ui::Label& label, const std::string& appName) {
  // Every occurrence of the placeholder in the label's current caption is replaced, so a label
  // with none keeps its text.
  label.SetCaption(ReplaceAll(label.Caption(), "%APPNAME%", appName));
}

// A text that the page must show; its absence ends the setup.
bool LoadRequiredText(ui::Memo& memo, const std::string& path, const char* name) {
  // A missing file records the damaged-package exit code, shows a fatal error and requests the
  // program's end. PrepareTexts ignores the false result, so the remaining labels are still
  // prepared.
  if (FileExists(path)) {
    memo.LoadFromFile(path);
    return true;
  }
  NoteExit(TheSetup(), kExitPackageDamaged);
  ui::ShowMessageBox(nullptr,
                     std::string("The required file ") + name +
                         " could not be found.\r\n\r\nThis file is strongly required for processing the setup process.",
                     "Fatal Error", MB_OK | MB_ICONERROR);
  ui::RequestQuit();
  return false;
}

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
      nWiz(this, {139, 2, 321, 275}, {.pages = {kWizardPageNames.begin(), kWizardPageNames.end()}}),
      Rule1(this, {10, 277, 440, 2}),
      btnBack(this, {217, 293, 75, 23}, {.caption = "< &Back", .font = ButtonFont()}),
      btnNext(this, {293, 293, 75, 23}, {.caption = "&Next >", .font = ButtonFont(), .isDefault = true}),
      btnCancel(this, {376, 293, 75, 23}, {.caption = "&Cancel", .font = ButtonFont(), .isCancel = true}),
      pgWelcome(PageOf(WizardPage::Welcome)),
      pgLicense(PageOf(WizardPage::License)),
      pgReadme(PageOf(WizardPage::Readme)),
      pgPassword(PageOf(WizardPage::Password)),
      pgUserinfo(PageOf(WizardPage::Userinfo)),
      pgDestination(PageOf(WizardPage::Destination)),
      pgSetuptype(PageOf(WizardPage::Setuptype)),
      pgCustomsetup(PageOf(WizardPage::Customsetup)),
      pgStartmenu(PageOf(WizardPage::Startmenu)),
      pgSummary(PageOf(WizardPage::Summary)),
      pgComplete(PageOf(WizardPage::Complete)),
      flow_(TheSetup(), *this) {
  // headings_ uses the notebook's page indices; the Welcome page's null entry gets no label,
  // leaving that slot empty.
  for (size_t i = 0; i < kHeadings.size(); ++i) {
    if (!kHeadings[i]) continue;
    headings_[i] =
        std::make_unique<ui::Label>(&nWiz.PageAt(static_cast<int>(i)), ui::Place{8, 4, 305, 22},
                                    ui::LabelArgs{.caption = kHeadings[i], .font = ui::FontHeight("Arial", -16, true)});
  }
  Image1.LoadPictureResource(L"WIZSIDE", L"WIZSIDE2X");
  // DriveFreeBytes is the default query; tests can assign their own before the figures are
  // computed.
  FreeBytes = DriveFreeBytes;
  // Handlers are connected before ShowFlow, so the first page's controls already write into the
  // setup state.
  ConnectHandlers();
  ShowFlow();
}

void TfWizard::ConnectHandlers() {
  btnNext.OnClick = [this] { btnNextClick(); };
  btnBack.OnClick = [this] { btnBackClick(); };
  btnCancel.OnClick = [this] { btnCancelClick(); };
  SetupState& state = TheSetup().State;
  // The setup state outlives the wizard's controls, so these handlers keep a reference to it
  // rather than looking it up on each click.
  pgSetuptype.radTypical.OnClick = [&state] { state.Type = SetupType::Typical; };
  pgSetuptype.radMinimal.OnClick = [&state] { state.Type = SetupType::Minimal; };
  pgSetuptype.radCustom.OnClick = [&state] { state.Type = SetupType::Custom; };
  ui::CheckListBox& list = pgCustomsetup.lbCps;
  list.OnClick = [this] { lbCpsClick(); };
  list.OnDblClick = [this] { lbCpsClick(); };
  list.OnClickCheck = [this, &list] {
    std::vector<Component>& components = TheSetup().Components;
    const int index = list.ItemIndex();
    // List row i is component i, because ShowModel adds the components in model order. A mark
    // toggled on a row outside the model changes nothing.
    if (index >= 0 && static_cast<size_t>(index) < components.size())
      components[static_cast<size_t>(index)].Checked = list.Checked(index);
    lbCpsClick();
  };
  UserinfoPage& user = pgUserinfo;
  // Each user field copies its text into the state and re-runs the check, so Next follows every
  // keystroke.
  user.edtN.OnChange = [this, &state, &user] {
    state.UserName = user.edtN.Text();
    VerifyUserInfo();
  };
  user.edtC.OnChange = [this, &state, &user] {
    state.UserCompany = user.edtC.Text();
    VerifyUserInfo();
  };
  user.edtS.OnChange = [this, &state, &user] {
    state.UserSerial = user.edtS.Text();
    VerifyUserInfo();
  };
  // DestFolder tracks the raw text; LeaveDestination later replaces it with the canonical form or
  // the installed folder.
  pgDestination.edtDest.OnChange = [this, &state] { state.DestFolder = pgDestination.edtDest.Text(); };
  pgDestination.btnDestFolder.OnClick = [this] { btnDestFolderClick(); };
  pgStartmenu.cmbSMG.OnChange = [this, &state] { state.StartMenuGroup = pgStartmenu.cmbSMG.Text(); };
  pgStartmenu.chkNo.OnClick = [this, &state] {
    state.NoIcons = pgStartmenu.chkNo.Checked();
    // Checking "no icons" disables the group's label and combo, and unchecking enables them again.
    pgStartmenu.lblSMG.SetEnabled(!state.NoIcons);
    pgStartmenu.cmbSMG.SetEnabled(!state.NoIcons);
  };
}

void TfWizard::ShowFlow() {
  const WizardButtons& buttons = flow_.Buttons();
  nWiz.SetPageIndex(flow_.PageIndex());
  btnNext.SetCaption(buttons.Next);
  btnNext.SetEnabled(buttons.NextEnabled);
  btnBack.SetEnabled(buttons.BackEnabled);
  btnCancel.SetCaption(buttons.Cancel);
  btnCancel.SetEnabled(buttons.CancelEnabled);
  // The focus may still sit on a control of the page just left (hidden now)
  // or on a button just disabled, where no key reaches the buttons: the
  // page's first control takes it, as in a dialog just opened.
  const HWND focus = GetFocus();
  // The focus moves only while the wizard is visible, and only when it sits nowhere or on a hidden
  // or disabled control of this window; focus in other windows is left alone.
  if (Visible() && (!focus || (IsChild(Handle(), focus) && (!IsWindowVisible(focus) || !IsWindowEnabled(focus)))))
    if (const HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE)) ::SetFocus(first);
}

// A step that raises has moved the flow all the same: the window shows the
// page the flow stands on before the error box tells what went wrong.
void TfWizard::btnNextClick() {
  try {
    flow_.Next();
  } catch (...) {
    // The page is shown before the exception travels on, so the error box appears over the page
    // the flow now stands on.
    ShowFlow();
    throw;
  }
  ShowFlow();
}

void TfWizard::btnBackClick() {
  flow_.Back();
  ShowFlow();
}

// The close is refused and handed to the main window: its Cancel Setup
// question decides.
void TfWizard::btnCancelClick() { Close(); }

void TfWizard::FormCloseQuery(bool& canClose) {
  // Every close request that reaches this query is refused, Cancel's included; the main form's
  // close decides whether setup ends.
  canClose = false;
  ui::Form::CloseMainForm();
}

void TfWizard::FormShow() {
  // The start-up reading is done before the wizard first opens; later shows
  // (after the run) change nothing.
  if (!std::exchange(firstShow_, false)) return;
  ShowModel();
  PrepareTexts();
}

void TfWizard::PrepareTexts() {
  const SetupState& state = TheSetup().State;
  const std::string& name = state.AppName;
  ReplaceAppName(pgWelcome.lblWelcome, name);
  ReplaceAppName(pgLicense.lblAccept, name);
  // The license memo is loaded only when the setup shows the License page; otherwise a missing
  // License.txt is never noticed.
  if (state.ShowLicense) LoadRequiredText(pgLicense.mLic, state.TempFolder + "License.txt", "LICENSE.TXT");
  ReplaceAppName(pgReadme.lblIntro, name);
  if (state.ShowReadme) LoadRequiredText(pgReadme.mReadme, state.TempFolder + "Readme.txt", "README.TXT");
  for (ui::Label* label : {&pgPassword.lblProtected, &pgPassword.lblUnknown, &pgDestination.lblInstallTo,
                           &pgDestination.lblCancel, &pgComplete.lblInstalled})
    ReplaceAppName(*label, name);
}

void TfWizard::ShowModel() {
  const SetupModel& model = TheSetup();
  pgSetuptype.radTypical.SetText(model.Types.Typical);
  pgSetuptype.lblTypical.SetCaption(model.Types.TypicalDesc);
  pgSetuptype.radMinimal.SetText(model.Types.Minimal);
  pgSetuptype.lblMinimal.SetCaption(model.Types.MinimalDesc);
  ui::CheckListBox& list = pgCustomsetup.lbCps;
  list.Clear();
  for (const Component& component : model.Components) {
    const int index = list.Add(component.Name);
    list.SetChecked(index, component.Checked);
    // A required component's mark is fixed, so the user cannot unmark it in the list.
    list.SetFixed(index, component.Required);
  }
}

// Pages without a check return true and let the flow move on; leaving Complete runs Finish.
bool TfWizard::LeavePage(WizardPage page) {
  switch (page) {
    case WizardPage::Password:
      return LeavePassword();
    case WizardPage::Customsetup:
      return LeaveCustomsetup();
    case WizardPage::Destination:
      return LeaveDestination();
    case WizardPage::Startmenu:
      return LeaveStartmenu();
    case WizardPage::Summary:
      return LeaveSummary();
    case WizardPage::Complete:
      return Finish();
    default:
      return true;
  }
}

void TfWizard::EnterPage(WizardPage page) {
  switch (page) {
    case WizardPage::Userinfo:
      EnterUserinfo();
      break;
    case WizardPage::Destination:
      // The edit is reloaded from the state on every entry, so a folder canonicalised or reset
      // there is what the user sees.
      pgDestination.edtDest.SetText(TheSetup().State.DestFolder);
      break;
    case WizardPage::Customsetup:
      EnterCustomsetup();
      break;
    case WizardPage::Startmenu:
      EnterStartmenu();
      break;
    case WizardPage::Summary:
      EnterSummary();
      break;
    case WizardPage::Complete:
      EnterComplete();
      break;
    default:
      break;
  }
}

}  // namespace zpk
