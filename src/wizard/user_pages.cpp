/*
 * Builds the controls of the Password, Userinfo and Destination pages and holds TfWizard's steps
 * for them. Leaving Password checks the typed password. Entering Userinfo shows only the fields
 * the setup asks for, and every edit change re-runs VerifyUserInfo to gate Next. Leaving
 * Destination runs a chain of checks (full path, system folder, moved installation, existing
 * folder), and any of them can keep the user on the page. Browse round-trips the edit text through
 * the Select Folder dialog.
 */
#include "wizard/user_pages.h"

#include "common/files.h"
#include "common/strings.h"
#include "choices/wizard_rules.h"
#include "ui/message_box.h"
#include "wizard/select_folder_form.h"
#include "wizard/wizard_form.h"

namespace zpk {

// The "%APPNAME%" placeholders stay in the captions until PrepareTexts replaces them on the
// wizard's first show.
PasswordPage::PasswordPage(ui::Page& page)
    : lblProtected(&page, {8, 32, 305, 28},
                   {.caption = "%APPNAME% has been protected by a password. Please provide this password now."}),
      lblUnknown(&page, {8, 66, 305, 28},
                 {.caption = "If you do not know the password press Cancel now and contact the author of %APPNAME% "
                             "please."}),
      lblPwd(&page, {8, 114, 62, 13}, {.caption = "&Password:", .mnemonic = true}),
      edtPwd(&page, {72, 110, 234, 21}, {.passwordChar = '*'}),
      lblAfter(&page, {8, 150, 305, 28}, {.caption = "After you entered a valid password press Next to continue."}) {}

UserinfoPage::UserinfoPage(ui::Page& page)
    : lblIntro(&page, {8, 32, 305, 28},
               {.caption = "Please enter your user information below. Required fields are marked with an asterisk "
                           "(*)."}),
      lblN(&page, {8, 68, 300, 13}, {.caption = "N&ame(*):", .visible = false, .mnemonic = true}),
      edtN(&page, {8, 84, 300, 21}, {.visible = false}),
      lblC(&page, {8, 114, 300, 13}, {.caption = "C&ompany(*):", .visible = false, .mnemonic = true}),
      edtC(&page, {8, 130, 300, 21}, {.visible = false}),
      lblS(&page, {8, 160, 300, 13}, {.caption = "&Serial Number(*):", .visible = false, .mnemonic = true}),
      edtS(&page, {8, 176, 300, 21}, {.visible = false}),
      lblContinue(&page, {8, 222, 305, 42},
                  {.caption = "To continue press Next. If you want to abort Setup now, press Cancel to terminate this "
                              "application now."}) {}

DestinationPage::DestinationPage(ui::Page& page)
    : lblInstallTo(&page, {8, 32, 305, 28}, {.caption = "Setup will install %APPNAME% to the following directory."}),
      lblClickNext(&page, {8, 64, 305, 16}, {.caption = "To install to this directory, click Next."}),
      lblBrowse(&page, {8, 84, 305, 28},
                {.caption = "To install to a different directory, click Browse and select another directory."}),
      lblCancel(&page, {8, 118, 305, 28},
                {.caption = "You can also chose not to install %APPNAME% now by clicking Cancel to exit Setup."}),
      grpFolder(&page, {8, 172, 305, 58}, {.caption = "Destination Folder"}),
      edtDest(&grpFolder, {10, 22, 200, 21}),
      // Alt+B is the Back button's.
      btnDestFolder(&grpFolder, {218, 21, 78, 23}, {.caption = "B&rowse..."}) {}

// The steps of these pages.

bool TfWizard::LeavePassword() {
  const SetupState& state = TheSetup().State;
  // A wrong password shows an error and returns false, which keeps the flow on this page.
  if (PasswordAccepted(state.SetupPassword, pgPassword.edtPwd.Text())) return true;
  ui::ShowMessageBox(Handle(), kWrongPassword, "Error", MB_OK | MB_ICONERROR);
  return false;
}

void TfWizard::EnterUserinfo() {
  const SetupState& state = TheSetup().State;
  UserinfoPage& page = pgUserinfo;
  page.lblN.SetVisible(state.AskName);
  page.edtN.SetVisible(state.AskName);
  page.lblC.SetVisible(state.AskCompany);
  page.edtC.SetVisible(state.AskCompany);
  page.lblS.SetVisible(state.AskSerial);
  page.edtS.SetVisible(state.AskSerial);
  // Alt+A, Alt+O, Alt+S: the letters that Back, Next and Cancel leave free.
  page.lblN.SetCaption(state.NameOptional ? "N&ame:" : "N&ame(*):");
  page.lblC.SetCaption(state.CompanyOptional ? "C&ompany:" : "C&ompany(*):");
  page.lblS.SetCaption(state.SerialOptional ? "&Serial Number:" : "&Serial Number(*):");
  // Verifying on entry sets Next from the fields' current texts, for example when the user returns
  // with Back after filling them.
  VerifyUserInfo();
  if (state.AskName) page.edtN.SetFocus();
}

void TfWizard::VerifyUserInfo() {
  const UserinfoPage& page = pgUserinfo;
  // The flow keeps the Next state so that ShowFlow, after the next move, agrees with what the
  // button shows now.
  flow_.SetNextEnabled(UserInfoComplete(TheSetup().State, page.edtN.Text(), page.edtC.Text(), page.edtS.Text()));
  btnNext.SetEnabled(flow_.Buttons().NextEnabled);
}

bool TfWizard::LeaveDestination() {
  SetupState& state = TheSetup().State;
  const std::string text = pgDestination.edtDest.Text();
  // Later steps take the drive from the first character and create the
  // folder as written: only a full path can work.
  if (!CanonicalFolder(text, state.DestFolder)) {
    ui::ShowMessageBox(Handle(), kNotAFullPath, "Destination Folder", MB_OK | MB_ICONWARNING);
    return false;
  }
  const std::string refusal = SystemFolderRefusal(state.DestFolder, CurrentSystemFolders());
  // A non-empty refusal text means the folder is one of the system's own; the text is shown as is.
  if (!refusal.empty()) {
    ui::ShowMessageBox(Handle(), refusal, "Destination Folder", MB_OK | MB_ICONWARNING);
    return false;
  }
  // Another folder than the product's own: its installation there is
  // removed first (one entry never stands for two installations), or the
  // product stays where it is; the user chooses.
  if (!state.InstalledFolder.empty() && !SameTextAscii(state.DestFolder, state.InstalledFolder) &&
      ui::ShowMessageBox(Handle(), MovedInstallationQuestion(state), "Destination Folder",
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // A "No" sets both the state and the edit back to the installed folder and stays on the page.
    // The next Next then passes this check, because the two folders match.
    state.DestFolder = state.InstalledFolder;
    pgDestination.edtDest.SetText(state.InstalledFolder);
    return false;
  }
  // The product's own folder (an upgrade, a reinstall) is no stranger's.
  if (!DirExists(state.DestFolder) ||
      (!state.InstalledFolder.empty() && SameTextAscii(state.DestFolder, state.InstalledFolder)))
    return true;
  return ui::ShowMessageBox(Handle(), kFolderExists, "Warning", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TfWizard::btnDestFolderClick() {
  // Browse does nothing until the composition root has set the dialog.
  if (!SelectFolder) return;
  SelectFolder->SelectedFolder = pgDestination.edtDest.Text();
  SelectFolder->ShowModal();
  pgDestination.edtDest.SetText(SelectFolder->SelectedFolder);
}

}  // namespace zpk
