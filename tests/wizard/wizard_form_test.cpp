// The wizard in-process (hidden windows under Wine): the model shown on the
// first show with the application's name put into the texts once, each page
// with its step through the real controls, the folder dialog, and every
// close handed to the main form.
#include "wizard/wizard_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "common/files.h"
#include "common/wide.h"
#include "choices/wizard_rules.h"
#include "tests/support/main_form_stand_in.h"
#include "tests/support/temp_folder.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "wizard/select_folder_form.h"

namespace zpk {
namespace {

const char* kScript =
    "[Files]\r\nComponents=3\r\nC1=Core\r\nC2=Help\r\nC3=Extras\r\n"
    "[Core]\r\nSize=2097152\r\nRequired=1\r\nGroups=111\r\n[Help]\r\nSize=1048576\r\nGroups=101\r\n"
    "[Extras]\r\nSize=10\r\nGroups=000\r\n";

// A model with every page enabled and its files in a temporary folder.
class WizardTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    ResetSetup();
    SetupModel& model = TheSetup();
    SetupState& s = model.State;
    s.TempFolder = Path();
    s.AppName = "Demo";
    s.ShowLicense = s.ShowReadme = s.ShowUserdata = s.ShowDestination = s.CustomSupported = s.ShowFinish = true;
    s.SetupPassword = "Secret";
    s.AskName = true;
    s.NameOptional = false;
    s.CompanyOptional = s.SerialOptional = true;
    s.DestFolder = Path("dest");
    s.ShortFolderName = "DEMO";
    s.StartMenuGroup = "Demo Group";
    s.ComponentCount = 3;
    model.Components = {// a required component that starts unmarked
                        {.Name = "Core", .Checked = false, .Description = "The core.", .Size = ComponentSize(2097152), .Required = true},
                        {.Name = "Help", .Checked = true, .Description = "The help.", .Size = ComponentSize(1048576), .Required = false},
                        {.Name = "Extras", .Checked = false, .Description = "Extras.", .Size = ComponentSize(10), .Required = false}};
    WriteWholeFile(Path("License.txt"), "licence line 1\r\nlicence line 2");
    WriteWholeFile(Path("Readme.txt"), "read me");
    WriteWholeFile(Path("Setup.zpk"), kScript);
  }
  // Next through the message boxes that a step shows, answered in order.
  void Next(TfWizard& wizard, std::deque<int> answers = {}) {
    ui::MessageBoxScript boxes(std::move(answers));
    wizard.btnNextClick();
    shown_ = boxes.Shown();
  }
  std::vector<ui::ShownMessageBox> shown_;
};

TEST_F(WizardTest, FirstShowPutsTheNameIntoTheTextsOnceAndLoadsTheMemos) {
  TheSetup().State.AppName = "X %APPNAME% Y";  // inserted once, not again
  TfWizard wizard;
  wizard.Show();
  EXPECT_EQ(wizard.pgWelcome.lblWelcome.Caption(),
            "Welcome to the X %APPNAME% Y Setup program. This program will install X %APPNAME% Y on your computer.");
  EXPECT_EQ(wizard.pgPassword.lblUnknown.Caption(),
            "If you do not know the password press Cancel now and contact the author of X %APPNAME% Y please.");
  EXPECT_EQ(wizard.pgComplete.lblInstalled.Caption(),
            "X %APPNAME% Y has been installed onto your computer successfully.");
  EXPECT_EQ(wizard.pgLicense.mLic.Lines(), (std::vector<std::string>{"licence line 1", "licence line 2"}));
  EXPECT_EQ(wizard.pgReadme.mReadme.Text(), "read me");
  EXPECT_EQ(wizard.pgCustomsetup.lbCps.Items(), (std::vector<std::string>{"Core", "Help", "Extras"}));
  // Shown again later (after the run): nothing is prepared a second time.
  TheSetup().State.AppName = "Other";
  wizard.Hide();
  wizard.Show();
  EXPECT_NE(wizard.pgWelcome.lblWelcome.Caption().find("X %APPNAME% Y"), std::string::npos);
}

// A licence and a readme saved as UTF-8 without the mark (as editors on
// Linux save them) show their letters, not their bytes as the code page's.
TEST_F(WizardTest, ALicenceInUtf8WithoutTheMarkShowsItsLetters) {
  const std::string licence = "\xD0\x9B\xD0\x98\xD0\xA6\xD0\x95\xD0\x9D\xD0\x97\xD0\x98\xD0\xAF";  // ЛИЦЕНЗИЯ
  const std::string readme = "Caf\xC3\xA9 \xC3\x9Cnicode";
  WriteWholeFile(Path("License.txt"), licence + "\r\n\xC2\xA9 2026");
  WriteWholeFile(Path("Readme.txt"), readme);
  TfWizard wizard;
  wizard.Show();
  EXPECT_EQ(wizard.pgLicense.mLic.Lines(), (std::vector<std::string>{licence, "\xC2\xA9 2026"}));
  EXPECT_EQ(wizard.pgReadme.mReadme.Text(), readme);
}

// An entry step that raises (a Size that is no number, reached on the way
// to the Custom page) has moved the flow: the window shows that page, not
// the one left, so the next Next never installs marks the user never saw.
TEST_F(WizardTest, AfterAStepRaisesTheWindowShowsThePageTheFlowIsOn) {
  SetupState& s = TheSetup().State;
  s.ShowLicense = s.ShowReadme = s.ShowUserdata = s.ShowDestination = false;
  s.SetupPassword.clear();
  TheSetup().Components[1].Size = ComponentSize::FromText("1.5");
  TfWizard wizard;
  wizard.FreeBytes = [](const std::string&) -> int64_t { return 4 * 1048576; };
  wizard.Show();
  wizard.btnNextClick();
  ASSERT_STREQ(wizard.Flow().PageName(), "Setuptype");
  SendMessageA(wizard.pgSetuptype.radCustom.Handle(), BM_CLICK, 0, 0);
  EXPECT_THROW(wizard.btnNextClick(), EConvertError);
  EXPECT_STREQ(wizard.Flow().PageName(), "Customsetup");
  EXPECT_EQ(wizard.nWiz.PageIndex(), wizard.Flow().PageIndex());
}

TEST_F(WizardTest, AMissingLicenceEndsTheSetup) {
  DeleteFileAt(Path("License.txt"));
  ui::QuitRecorder quit;
  ui::MessageBoxScript boxes;
  TfWizard wizard;
  wizard.Show();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Fatal Error");
  EXPECT_EQ(boxes.Shown()[0].text,
            "The required file LICENSE.TXT could not be found.\r\n\r\nThis file is strongly required for processing "
            "the setup process.");
  EXPECT_EQ(quit.Count(), 1);
}

TEST_F(WizardTest, EveryPageWithItsStepThroughTheControls) {
  ui::QuitRecorder quit;
  testing::MainFormStandIn main;
  TfWizard wizard;
  wizard.FreeBytes = [](const std::string&) -> int64_t { return 4 * 1048576; };  // 4 MB free on every drive
  std::vector<std::string> debugLines;
  wizard.OnDebugLine = [&](const std::string& line) { debugLines.push_back(line); };
  bool installed = false;
  wizard.OnInstall = [&] {
    installed = true;
    EXPECT_FALSE(wizard.Visible());
    return false;
  };
  wizard.Show();
  Next(wizard);
  EXPECT_STREQ(wizard.Flow().PageName(), "License");
  EXPECT_EQ(wizard.btnNext.Caption(), "&Yes");
  EXPECT_EQ(wizard.btnCancel.Caption(), "&No");
  Next(wizard);
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Password");

  // Another letter case is refused; the typed text stays.
  wizard.pgPassword.edtPwd.SetText("secret");
  Next(wizard);
  EXPECT_STREQ(wizard.Flow().PageName(), "Password");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kWrongPassword);
  EXPECT_EQ(shown_[0].caption, "Error");
  EXPECT_EQ(wizard.pgPassword.edtPwd.Text(), "secret");
  wizard.pgPassword.edtPwd.SetText("Secret");
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Userinfo");

  // A required name: Next waits for it.
  EXPECT_TRUE(wizard.pgUserinfo.edtN.Visible());
  EXPECT_FALSE(wizard.pgUserinfo.edtC.Visible());
  EXPECT_EQ(wizard.pgUserinfo.lblN.Caption(), "N&ame(*):");
  EXPECT_FALSE(wizard.btnNext.Enabled());
  wizard.pgUserinfo.edtN.SetText("Ann");
  EXPECT_TRUE(wizard.btnNext.Enabled());
  EXPECT_EQ(TheSetup().State.UserName, "Ann");
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Destination");

  // Not a full path: refused. An existing folder asks; No stays, Yes moves on.
  EXPECT_EQ(wizard.pgDestination.edtDest.Text(), Path("dest"));
  wizard.pgDestination.edtDest.SetText("dest");
  Next(wizard);
  EXPECT_STREQ(wizard.Flow().PageName(), "Destination");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kNotAFullPath);
  // A drive root is no folder to install into; ".." is resolved before the
  // folder is looked at (here to the test's existing folder).
  wizard.pgDestination.edtDest.SetText("C:\\");
  Next(wizard);
  EXPECT_STREQ(wizard.Flow().PageName(), "Destination");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kNotAFullPath);
  wizard.pgDestination.edtDest.SetText(Path("App17\\..\\"));
  Next(wizard, {IDNO});
  EXPECT_EQ(TheSetup().State.DestFolder, RemoveBackslash(Path()));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kFolderExists);
  wizard.pgDestination.edtDest.SetText(Path());  // exists; typed with its backslash
  Next(wizard, {IDNO});
  EXPECT_STREQ(wizard.Flow().PageName(), "Destination");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kFolderExists);
  EXPECT_EQ(shown_[0].defaultButton, static_cast<UINT>(MB_DEFBUTTON1));
  Next(wizard, {IDYES});
  ASSERT_STREQ(wizard.Flow().PageName(), "Setuptype");
  EXPECT_EQ(TheSetup().State.DestFolder, RemoveBackslash(Path()));

  SendMessageA(wizard.pgSetuptype.radCustom.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(TheSetup().State.Type, SetupType::Custom);
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Customsetup");
  ui::CheckListBox& list = wizard.pgCustomsetup.lbCps;
  EXPECT_EQ(wizard.pgCustomsetup.lblSpAv.Caption(), "4 MB");
  EXPECT_EQ(wizard.pgCustomsetup.lblSpNe.Caption(), "2 MB");  // Help: 1 MB, plus one
  // Selecting the required Core marks it; its mark cannot be taken away.
  list.SetItemIndex(0);
  SendMessageA(list.Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(list.Checked(0));
  EXPECT_EQ(wizard.pgCustomsetup.lblDesc.Caption(), "The core.");
  EXPECT_EQ(wizard.pgCustomsetup.lblSpNe.Caption(), "4 MB");
  // Available equal to needed asks; No stays.
  Next(wizard, {IDNO});
  EXPECT_STREQ(wizard.Flow().PageName(), "Customsetup");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, kNotEnoughSpace);
  EXPECT_EQ(shown_[0].defaultButton, static_cast<UINT>(MB_DEFBUTTON2));
  list.SetItemIndex(1);
  SendMessageA(list.Handle(), WM_KEYDOWN, VK_SPACE, 0);  // Help unmarked: 3 MB of 4
  Next(wizard);
  EXPECT_TRUE(shown_.empty());
  ASSERT_STREQ(wizard.Flow().PageName(), "Startmenu");

  EXPECT_EQ(wizard.pgStartmenu.cmbSMG.Text(), "Demo Group");
  // A typed group that leads out of the Programs folder is refused, as /GROUP is.
  for (const char* outside : {"..\\..\\Elsewhere", "C:\\Group", "\\Group"}) {
    SCOPED_TRACE(outside);
    wizard.pgStartmenu.cmbSMG.SetText(outside);
    Next(wizard);
    EXPECT_STREQ(wizard.Flow().PageName(), "Startmenu");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, kNotAStartMenuGroup);
  }
  wizard.pgStartmenu.cmbSMG.SetText("Typed Group");
  SendMessageA(wizard.pgStartmenu.chkNo.Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(wizard.pgStartmenu.cmbSMG.Enabled());
  SendMessageA(wizard.pgStartmenu.chkNo.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(wizard.pgStartmenu.cmbSMG.Enabled());
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Summary");
  EXPECT_EQ(TheSetup().Chosen, (std::vector<ChosenComponent>{{1, ComponentSize(2097152)}}));
  EXPECT_TRUE(debugLines.empty());  // Custom writes no Debug memo line
  EXPECT_EQ(wizard.pgSummary.mSum.Lines(),
            (std::vector<std::string>{"Destination Path: ", " " + RemoveBackslash(Path()), "",
                                      "StartMenu Path: ", " Typed Group", "", "User information:", " Name: Ann", "\r",
                                      "Components:", " Core"}));
  // Back and Next again: the typed group survives, the lists are rebuilt.
  wizard.btnBackClick();
  EXPECT_STREQ(wizard.Flow().PageName(), "Startmenu");
  Next(wizard);
  EXPECT_EQ(TheSetup().State.StartMenuGroup, "Typed Group");
  EXPECT_EQ(TheSetup().Chosen, (std::vector<ChosenComponent>{{1, ComponentSize(2097152)}}));

  // Leaving Summary runs the installation with the wizard hidden, then Complete.
  Next(wizard);
  EXPECT_TRUE(installed);
  EXPECT_TRUE(wizard.Visible());
  ASSERT_STREQ(wizard.Flow().PageName(), "Complete");
  EXPECT_EQ(wizard.btnNext.Caption(), "&Finish");
  EXPECT_FALSE(wizard.btnBack.Enabled());
  EXPECT_FALSE(wizard.btnCancel.Enabled());
  EXPECT_FALSE(wizard.pgComplete.panProgram.Visible());
  EXPECT_FALSE(wizard.pgComplete.panRestart.Visible());
  EXPECT_EQ(quit.Count(), 0);
  // Finish: the temporary folder goes, the program ends.
  Next(wizard);
  EXPECT_FALSE(DirExists(Path()));
  EXPECT_EQ(quit.Count(), 1);
}

TEST_F(WizardTest, CancelAnsweredNoLeavesPageCaptionsAndFields) {
  testing::MainFormStandIn main;
  TfWizard wizard;
  wizard.Show();
  Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "License");
  SendMessageA(wizard.btnCancel.Handle(), BM_CLICK, 0, 0);  // reads "&No" here
  SendMessageA(wizard.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(main.closeQueries, 2);
  EXPECT_STREQ(wizard.Flow().PageName(), "License");
  EXPECT_EQ(wizard.btnNext.Caption(), "&Yes");
  EXPECT_EQ(wizard.btnCancel.Caption(), "&No");
  EXPECT_TRUE(wizard.Visible());
}

TEST_F(WizardTest, NoComponentChosenEndsTheSetupAtTheSummary) {
  ui::QuitRecorder quit;
  TheSetup().State.Type = SetupType::Minimal;
  WriteWholeFile(Path("Setup.zpk"), "[Files]\r\nComponents=1\r\nC1=A\r\n[A]\r\nGroups=100\r\n");
  TfWizard wizard;
  wizard.pgPassword.edtPwd.SetText("Secret");
  wizard.pgUserinfo.edtN.SetText("Ann");
  wizard.Show();
  for (int i = 0; i < 8 && wizard.Flow().Page() != WizardPage::Summary; ++i) Next(wizard, {IDYES});
  ASSERT_STREQ(wizard.Flow().PageName(), "Summary");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "FATAL ERROR 095.K! NO COMPONENTS AVAILABLE");
  EXPECT_EQ(shown_[0].caption, "Setup");
  EXPECT_EQ(shown_[0].icon, 0u);
  EXPECT_EQ(quit.Count(), 1);
}

TEST_F(WizardTest, BrowseProposesTheShortFolderNameByClickAndByTabAndCancelKeepsTheField) {
  testing::MainFormStandIn main;
  TfSelectFolder dialog;
  TfWizard wizard;
  wizard.SelectFolder = &dialog;
  ForceFolders(Path("Apps\\Old"));
  wizard.pgDestination.edtDest.SetText(Path("Apps"));
  {
    // Opened on an existing folder; a click on its sub-folder proposes DEMO below it; OK takes it.
    ui::ModalScript script;
    script.Then([&](ui::Form&) {
      EXPECT_EQ(dialog.edtFol.Text(), Path("Apps"));
      const std::vector<std::string> items = dialog.lbDir.Items();
      ASSERT_FALSE(items.empty());
      EXPECT_EQ(items.back(), std::string(items.back().size() - 3, ' ') + "Old");
      dialog.lbDir.SetItemIndex(dialog.lbDir.Count() - 1);
      dialog.lbDirClick();
      EXPECT_EQ(dialog.edtFol.Text(), Path("Apps\\Old\\DEMO"));
      ui::PostClick(dialog.Button1);
    });
    wizard.btnDestFolderClick();
  }
  EXPECT_EQ(wizard.pgDestination.edtDest.Text(), Path("Apps\\Old\\DEMO"));
  {
    // Tab from the edit field into the list proposes DEMO below the list's folder, as a click does.
    wizard.pgDestination.edtDest.SetText(Path("Apps"));
    ui::ModalScript script;
    script.Then([&](ui::Form&) {
      EXPECT_EQ(dialog.edtFol.Text(), Path("Apps"));
      dialog.edtFol.SetFocus();
      PostMessageA(dialog.edtFol.Handle(), WM_KEYDOWN, VK_TAB, 0);
      ui::PostClick(dialog.Button1);
    });
    wizard.btnDestFolderClick();
  }
  EXPECT_EQ(wizard.pgDestination.edtDest.Text(), Path("Apps\\DEMO"));
  {
    // A folder that does not exist: the list stays where it was; Cancel keeps the field.
    wizard.pgDestination.edtDest.SetText(Path("missing\\x"));
    ui::ModalScript script;
    script.Then([&](ui::Form&) {
      EXPECT_EQ(dialog.edtFol.Text(), dialog.Directory());
      ui::PostClick(dialog.Button2);
    });
    wizard.btnDestFolderClick();
  }
  EXPECT_EQ(wizard.pgDestination.edtDest.Text(), Path("missing\\x"));
}

// Letters outside the code page, as UTF-8 and as the keyboard gives them.
struct Typed {
  std::string utf8;
  std::wstring wide;
};
const Typed kCyrillic{"\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", L"\u0422\u0435\u0441\u0442"};
const Typed kCjk{"\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"};
const Typed kFullWidth{"\xEF\xBC\xA7\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93",
                       L"\uFF27\uFF41\uFF4D\uFF45\uFF53"};

// What the platform shows: a window's wide text, a list box's wide items.
std::wstring Shown(const ui::Control& control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control.Handle())) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control.Handle(), text.data(), static_cast<int>(text.size()))));
  return text;
}
std::vector<std::wstring> ShownItems(const ui::ListBox& list) {
  std::vector<std::wstring> items;
  for (int i = 0; i < list.Count(); ++i) {
    std::wstring item(static_cast<size_t>(SendMessageW(list.Handle(), LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    item.resize(static_cast<size_t>(SendMessageW(list.Handle(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
    items.push_back(item);
  }
  return items;
}

// The characters one by one, as the message loop's translation of the keys
// sends them to the focused field.
void Type(const ui::Control& field, const std::wstring& text) {
  for (wchar_t unit : text) SendMessageW(field.Handle(), WM_CHAR, unit, 1);
}

TEST_F(WizardTest, TextsTypedOutsideTheCodePageReachTheSetupExactly) {
  SetupState& s = TheSetup().State;
  s.SetupPassword = kCyrillic.utf8;
  s.AskCompany = s.AskSerial = true;
  TfWizard wizard;
  wizard.Show();
  for (int i = 0; i < 3; ++i) Next(wizard);
  ASSERT_STREQ(wizard.Flow().PageName(), "Password");
  Type(wizard.pgPassword.edtPwd, kCyrillic.wide);
  Next(wizard);
  EXPECT_TRUE(shown_.empty());
  ASSERT_STREQ(wizard.Flow().PageName(), "Userinfo");
  Type(wizard.pgUserinfo.edtN, kCyrillic.wide);
  Type(wizard.pgUserinfo.edtC, kCjk.wide);
  Type(wizard.pgUserinfo.edtS, kFullWidth.wide);
  EXPECT_EQ(s.UserName, kCyrillic.utf8);
  EXPECT_EQ(s.UserCompany, kCjk.utf8);
  EXPECT_EQ(s.UserSerial, kFullWidth.utf8);
  wizard.pgDestination.edtDest.SetText("");
  Type(wizard.pgDestination.edtDest, L"C:\\" + kFullWidth.wide + L"\\" + kCyrillic.wide);
  EXPECT_EQ(s.DestFolder, "C:\\" + kFullWidth.utf8 + "\\" + kCyrillic.utf8);
}

TEST_F(WizardTest, TheFolderDialogListsAndChoosesFoldersNamedOutsideTheCodePage) {
  testing::MainFormStandIn main;
  TfSelectFolder dialog;
  TfWizard wizard;
  wizard.SelectFolder = &dialog;
  for (const Typed* name : {&kCyrillic, &kCjk, &kFullWidth})
    ASSERT_TRUE(CreateDirectoryW((Wide(Path()) + name->wide).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((Wide(Path()) + kCyrillic.wide + L"\\" + kFullWidth.wide).c_str(), nullptr));
  wizard.pgDestination.edtDest.SetText(Path());
  ui::ModalScript script;
  script.Then([&](ui::Form&) {
    // The list: the folder's chain, then its sub-folders one level deeper.
    std::vector<std::string> items = dialog.lbDir.Items();
    const size_t indent = items.size() - 3;
    ASSERT_GE(items.size(), 4u);
    std::vector<std::string> names(items.end() - 3, items.end());
    for (std::string& name : names) {
      EXPECT_EQ(name.substr(0, indent * 2), std::string(indent * 2, ' '));
      name.erase(0, indent * 2);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kCyrillic.utf8, kCjk.utf8, kFullWidth.utf8}));
    const std::vector<std::wstring> shown = ShownItems(dialog.lbDir);
    for (const Typed* name : {&kCyrillic, &kCjk, &kFullWidth})
      EXPECT_NE(std::find(shown.begin(), shown.end(), std::wstring(indent * 2, L' ') + name->wide), shown.end())
          << name->utf8;
    // Into the Cyrillic folder (a double click), then a click on its full-width one.
    const auto at = std::find(items.begin(), items.end(), std::string(indent * 2, ' ') + kCyrillic.utf8);
    ASSERT_NE(at, items.end());
    dialog.lbDir.SetItemIndex(static_cast<int>(at - items.begin()));
    dialog.lbDir.OnDblClick();
    items = dialog.lbDir.Items();
    EXPECT_EQ(items.back(), std::string((indent + 1) * 2, ' ') + kFullWidth.utf8);
    dialog.lbDir.SetItemIndex(dialog.lbDir.Count() - 1);
    dialog.lbDirClick();
    EXPECT_EQ(dialog.edtFol.Text(), Path(kCyrillic.utf8 + "\\" + kFullWidth.utf8 + "\\DEMO"));
    EXPECT_EQ(Shown(dialog.edtFol), Wide(Path()) + kCyrillic.wide + L"\\" + kFullWidth.wide + L"\\DEMO");
    ui::PostClick(dialog.Button1);
  });
  wizard.btnDestFolderClick();
  EXPECT_EQ(wizard.pgDestination.edtDest.Text(), Path(kCyrillic.utf8 + "\\" + kFullWidth.utf8 + "\\DEMO"));
  EXPECT_EQ(TheSetup().State.DestFolder, Path(kCyrillic.utf8 + "\\" + kFullWidth.utf8 + "\\DEMO"));
}

}  // namespace
}  // namespace zpk
