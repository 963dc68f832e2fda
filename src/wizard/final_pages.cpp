/*
 * Builds the wizard's Start-menu, summary and completion pages and runs their steps. The chosen
 * group is checked and stored, the summary is written from Setup.zpk in the temp folder, and the
 * install runs while the wizard is hidden. Finish then hands the user's choices to RunFinish.
 * Files opened at Finish start either through the desktop shell, so they run as the signed-in
 * user, or through a plain ShellExecute from this process.
 */
#include "wizard/final_pages.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "common/errors.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "script/exit_codes.h"
#include "choices/wizard_rules.h"
#include "ui/app.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "wizard/wizard_form.h"

namespace zpk {

StartmenuPage::StartmenuPage(ui::Page& page)
    : lblIntro(&page, {8, 32, 305, 42},
               {.caption = "Setup will add program icons to the Program Folder listed below. You may type a new "
                           "folder name, or select one from the list. Click Next to continue."}),
      lblSMG(&page, {8, 84, 160, 13}, {.caption = "Start &Menu Group:", .mnemonic = true}),
      cmbSMG(&page, {8, 100, 162, 21}),
      lblNoIcons(&page, {8, 136, 305, 28},
                 {.caption = "If you do not want any icons to be created select the following option."}),
      chkNo(&page, {8, 168, 250, 17}, {.caption = "Do not create any icons."}),
      lblUsePath(&page, {8, 244, 305, 16}, {.caption = "Click Next to use the above entered path in Start Menu."}) {}

SummaryPage::SummaryPage(ui::Page& page)
    : lblEnough(&page, {8, 32, 305, 16}, {.caption = "Setup has now enough data to begin with the installation."}),
      lblPressNext(&page, {8, 50, 305, 16}, {.caption = "Press Next to begin with copying files."}),
      lblSummary(&page, {8, 72, 100, 13}, {.caption = "&Summary:", .mnemonic = true}),
      mSum(&page, {8, 88, 300, 163},
           {.readOnly = true, .vertScroll = true, .wordWrap = true, .color = ui::kButtonFaceColor}) {}

// panRestart takes the same top as panProgram and reaches over panReadme. All three panels start
// hidden, and EnterComplete chooses which to show. Later is checked by default.
CompletePage::CompletePage(ui::Page& page)
    : lblInstalled(&page, {8, 32, 305, 28},
                   {.caption = "%APPNAME% has been installed onto your computer successfully."}),
      panProgram(&page, {8, 70, 305, 24}, {.visible = false}),
      chProgram(&panProgram, {4, 4, 280, 17}, {.caption = "Launch Program File"}),
      panReadme(&page, {8, 98, 305, 24}, {.visible = false}),
      chReadme(&panReadme, {4, 4, 280, 17}, {.caption = "Open Readme File"}),
      panRestart(&page, {8, 70, 305, 150}, {.visible = false}),
      lblRestart(&panRestart, {4, 4, 297, 28},
                 {.caption = "Before you can use the new application you must restart your computer."}),
      rbRestart(&panRestart, {4, 40, 297, 17}, {.caption = "Yes, please restart my computer now.", .newGroup = true}),
      rbLater(&panRestart, {4, 62, 297, 17}, {.caption = "No, I will restart my computer later.", .checked = true}),
      lblRemoveDisks(&panRestart, {4, 92, 297, 28},
                     {.caption = "Please remove any disks from their drives and click Finish to complete Setup."}),
      lblFinish(&page, {8, 244, 305, 16}, {.caption = "Click Finish to exit Setup now."}) {}

namespace {

// The setup may run elevated (an install for all users); what it opens at
// Finish must not. The desktop
// shell runs as the signed-in user: its own ShellExecute, reached through
// the desktop window's folder view, starts the file in its process.
bool ShellOpenThroughDesktop(const std::string& file) {
  // Out-of-process ShellWindows of the running shell; without it the function answers false.
  ui::Com<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.Out())))
    return false;
  VARIANT location{}, root{};
  location.vt = VT_I4;
  location.lVal = CSIDL_DESKTOP;
  long window = 0;
  ui::Com<IDispatch> desktop;
  // Only S_OK counts: the desktop window must be found and must come with its dispatch object.
  if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop) != S_OK ||
      !desktop)
    return false;
  ui::Com<IServiceProvider> provider;
  ui::Com<IShellBrowser> browser;
  ui::Com<IShellView> view;
  ui::Com<IDispatch> background;
  ui::Com<IShellFolderViewDual> folderView;
  ui::Com<IDispatch> application;
  ui::Com<IShellDispatch2> shell;
  // The chain runs from the desktop's browser to its active view, then to the view's background
  // object and its Application, the shell's own dispatch that can start files. A failure at any
  // link answers false.
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider, provider.Out())) ||
      FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Out())) ||
      FAILED(browser->QueryActiveShellView(&view)) || !view ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Out())) ||
      FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.Out())) ||
      FAILED(folderView->get_Application(&application)) || !application ||
      FAILED(application->QueryInterface(IID_IShellDispatch2, shell.Out())))
    return false;
  BSTR path = SysAllocString(Wide(file).c_str());
  BSTR verb = SysAllocString(L"open");
  VARIANT arguments{}, folder{}, operation{}, show{};
  operation.vt = VT_BSTR;
  operation.bstrVal = verb;
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  // Arguments and folder stay empty variants; a failed string allocation skips the call and counts
  // as failure.
  const HRESULT started = path && verb ? shell->ShellExecute(path, arguments, folder, operation, show) : E_OUTOFMEMORY;
  SysFreeString(path);
  SysFreeString(verb);
  return SUCCEEDED(started);
}

class WizardFinishActions : public FinishActions {
 public:
  WizardFinishActions(HWND owner, TWinReboot& reboot) : owner_(owner), reboot_(reboot) {}
  // 0 is success; a failure with no last error still gives a nonzero code, ERROR_DIR_NOT_EMPTY, so
  // it is not read as success.
  int RemoveTempFolder(const std::string& folder) override {
    if (RemoveTree(folder)) return 0;
    const DWORD error = GetLastError();
    return error ? static_cast<int>(error) : ERROR_DIR_NOT_EMPTY;
  }
  bool ShellOpenAsUser(const std::string& file) override { return ShellOpenThroughDesktop(file); }
  // Starts the file from this process, with its rights; the result is not checked.
  void ShellOpen(const std::string& file) override {
    ShellExecuteW(owner_, L"open", Wide(file).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  void Reboot() override { reboot_.Reboot(EWX_REBOOT); }

 private:
  HWND owner_;
  TWinReboot& reboot_;
};

}  // namespace

// The steps of these pages.

void TfWizard::EnterStartmenu() {
  const std::string programs = GetProgramsDir(TheSetup().State.Scope);
  // The existing groups of the Programs folder for the setup's scope fill the list; the text is
  // then set to the stored group, whether listed or not.
  pgStartmenu.cmbSMG.SetItems(StartMenuGroups(RemoveBackslash(programs)));
  pgStartmenu.cmbSMG.SetText(TheSetup().State.StartMenuGroup);
}

// A typed group must name a folder inside the Programs folder, as /GROUP
// must: "..\\x" or a drive would put the shortcuts anywhere.
bool TfWizard::LeaveStartmenu() {
  const SetupState& state = TheSetup().State;
  // With no icons chosen, the group is not checked at all; a refused name keeps the wizard on this
  // page.
  if (state.NoIcons || IsStartMenuGroup(pgStartmenu.cmbSMG.Text())) return true;
  ui::ShowMessageBox(Handle(), kNotAStartMenuGroup, "Start Menu", MB_OK | MB_ICONWARNING);
  return false;
}

void TfWizard::EnterSummary() {
  SetupModel& model = TheSetup();
  // The group typed on the previous page is stored when the summary is entered.
  model.State.StartMenuGroup = pgStartmenu.cmbSMG.Text();
  const IniFile script = IniFile::FromFile(model.State.TempFolder + "Setup.zpk");
  // ChooseComponents may answer a line, which is passed to OnDebugLine only when a handler is set.
  if (const auto line = ChooseComponents(script, model); line && OnDebugLine) OnDebugLine(*line);
  const SummaryText text = SummaryLines(script, model);
  pgSummary.mSum.Clear();
  for (const std::string& line : text.Lines) pgSummary.mSum.AddLine(line);
  // The lines are shown first. An incomplete summary then notes the damaged-package exit code,
  // tells the user and asks the application to quit.
  if (!text.Complete) {
    NoteExit(model, kExitPackageDamaged);
    ui::ShowMessageBox(Handle(), kNoComponents, "Setup", MB_OK);
    ui::RequestQuit();
  }
}

bool TfWizard::LeaveSummary() {
  Hide();
  // OnInstall answers true when the install was cancelled. With no handler set, nothing runs and
  // the wizard comes back and moves on.
  const bool cancelled = OnInstall && OnInstall();
  if (cancelled) {
    ui::RequestQuit();
    return false;
  }
  Show();
  return true;
}

void TfWizard::EnterComplete() {
  const SetupState& state = TheSetup().State;
  // Quit is only requested here; the panels below are still set.
  if (!state.ShowFinish) ui::RequestQuit();
  pgComplete.panReadme.SetVisible(!state.ReadmeFile.empty());
  pgComplete.panProgram.SetVisible(!state.ProgramFile.empty());
  // A restart offer replaces the program and readme choices, whose panels share its place.
  if (state.AllowRestart) {
    pgComplete.panRestart.SetVisible(true);
    pgComplete.panProgram.SetVisible(false);
    pgComplete.panReadme.SetVisible(false);
  }
}

bool TfWizard::Finish() {
  WizardFinishActions actions(Handle(), WinReboot1);
  // All three choices are read whether or not their panels are showing, and RunFinish gets them
  // with the state.
  const FinishChoices choices{.LaunchProgram = pgComplete.chProgram.Checked(),
                              .OpenReadme = pgComplete.chReadme.Checked(),
                              .Restart = pgComplete.rbRestart.Checked()};
  // A nonzero result from RunFinish is raised as an I/O error carrying that code.
  if (const int error = RunFinish(TheSetup().State, choices, actions))
    throw EInOutError(error, "I/O error " + std::to_string(error));
  ui::RequestQuit();
  return false;
}

}  // namespace zpk
