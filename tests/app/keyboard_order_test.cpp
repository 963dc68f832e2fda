// The keyboard's way through every window, as the platform's dialog manager
// walks it (GetNextDlgTabItem, under Wine): each page of the wizard and each
// dialog has its tab stops in reading order (top to bottom, left to right)
// and no two of its mnemonics (Alt+letter) clash.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/wide.h"
#include "progress/exists_form.h"
#include "progress/progress_form.h"
#include "script/setup_model.h"
#include "tests/support/main_form_stand_in.h"
#include "tests/support/temp_folder.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "uninstall/uninstall_form.h"
#include "wizard/select_folder_form.h"
#include "wizard/wizard_form.h"

namespace zpk {
namespace {

std::string Describe(HWND w) {
  wchar_t cls[32] = L"";
  GetClassNameW(w, cls, 32);
  return Narrow(cls) + " \"" + ui::WindowText(w) + "\"";
}

// The tab stops of a form in the order Tab visits them from the first.
std::vector<HWND> TabStops(HWND form) {
  std::vector<HWND> stops;
  const HWND first = GetNextDlgTabItem(form, nullptr, FALSE);
  for (HWND w = first; w && stops.size() < 64; w = GetNextDlgTabItem(form, w, FALSE)) {
    if (!stops.empty() && w == first) break;
    stops.push_back(w);
  }
  return stops;
}

// Each stop after the one before it as a reader goes: on the same row
// (their heights overlap) to its right, else below it.
void ExpectReadingOrder(const std::vector<HWND>& stops) {
  for (size_t i = 1; i < stops.size(); ++i) {
    RECT a{}, b{};
    GetWindowRect(stops[i - 1], &a);
    GetWindowRect(stops[i], &b);
    const bool sameRow = a.top < b.bottom && b.top < a.bottom;
    EXPECT_TRUE(sameRow ? b.left >= a.right : b.top >= a.bottom)
        << Describe(stops[i]) << " comes after " << Describe(stops[i - 1]);
  }
}

// The mnemonic of a window the dialog manager matches Alt+letter against:
// a button's, or a static's that shows "&" as a prefix; 0 for none.
wchar_t Mnemonic(HWND w) {
  wchar_t cls[32] = L"";
  GetClassNameW(w, cls, 32);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  const bool button = lstrcmpiW(cls, L"Button") == 0;
  const LONG type = style & SS_TYPEMASK;
  const bool textStatic = type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
  const bool prefixedStatic = lstrcmpiW(cls, L"Static") == 0 && textStatic && !(style & SS_NOPREFIX);
  if (!button && !prefixedStatic) return 0;
  const std::wstring text = Wide(ui::WindowText(w));
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] != L'&') return static_cast<wchar_t>(std::towupper(text[i + 1]));
    ++i;  // "&&" shows one "&"
  }
  return 0;
}

// No two visible, enabled windows of the form answer the same Alt+letter.
void ExpectUniqueMnemonics(HWND form) {
  std::map<wchar_t, HWND> seen;
  std::vector<HWND> all;
  EnumChildWindows(
      form,
      [](HWND w, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  for (HWND w : all) {
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    const wchar_t key = Mnemonic(w);
    if (!key) continue;
    auto [at, fresh] = seen.emplace(key, w);
    EXPECT_TRUE(fresh) << "Alt+" << Narrow(std::wstring(1, key)) << ": " << Describe(w) << " and "
                       << Describe(at->second);
  }
}

// Alt+letter pressed with the focus on `from`, as the dialog manager takes
// it from the message loop: the window that has the focus afterwards.
HWND AfterAlt(HWND form, HWND from, wchar_t letter) {
  SetFocus(from);
  MSG msg{from, WM_SYSCHAR, static_cast<WPARAM>(letter), LPARAM{1} << 29, 0, {0, 0}};
  IsDialogMessageW(form, &msg);
  return GetFocus();
}

std::vector<HWND> Handles(std::initializer_list<const ui::Control*> controls) {
  std::vector<HWND> handles;
  for (const ui::Control* c : controls) handles.push_back(c->Handle());
  return handles;
}

void ExpectKeyboardWay(HWND form, const std::vector<HWND>& expected, const std::string& where) {
  SCOPED_TRACE(where);
  const std::vector<HWND> stops = TabStops(form);
  std::vector<std::string> got, want;
  for (HWND w : stops) got.push_back(Describe(w));
  for (HWND w : expected) want.push_back(Describe(w));
  EXPECT_EQ(got, want);
  ExpectReadingOrder(stops);
  ExpectUniqueMnemonics(form);
}

class KeyboardOrderTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    ResetSetup();
    SetupModel& model = TheSetup();
    SetupState& s = model.State;
    s.TempFolder = Path();
    // A name with "&" goes into labels: shown as it is, never a mnemonic
    // (here it would take Alt+N from Next).
    s.AppName = "R&N Notes";
    s.ShowLicense = s.ShowReadme = s.ShowUserdata = s.ShowDestination = s.CustomSupported = s.ShowFinish = true;
    s.SetupPassword = "Secret";
    s.AskName = true;
    s.CompanyOptional = s.SerialOptional = true;
    s.DestFolder = Path("dest");
    s.ShortFolderName = "DEMO";
    s.StartMenuGroup = "Demo Group";
    s.ProgramFile = "C:\\notes.exe";
    s.ReadmeFile = "C:\\readme.txt";
    s.ComponentCount = 2;
    model.Components = {{.Name = "Core", .Checked = true, .Description = "The core.", .Size = ComponentSize(10), .Required = true},
                        {.Name = "Help & Tips", .Checked = true, .Description = "R&D notes.", .Size = ComponentSize(10), .Required = false}};
    WriteWholeFile(Path("License.txt"), "licence");
    WriteWholeFile(Path("Readme.txt"), "read me");
  }
};

TEST_F(KeyboardOrderTest, EveryWizardPageInReadingOrderWithUniqueMnemonics) {
  ui::QuitRecorder quit;
  testing::MainFormStandIn main;
  TfWizard w;
  w.FreeBytes = [](const std::string&) -> int64_t { return int64_t(1) << 40; };
  w.OnInstall = [] { return false; };
  w.Show();
  const HWND h = w.Handle();
  auto next = [&] {
    ui::MessageBoxScript boxes;
    w.btnNextClick();
  };
  const ui::Control *back = &w.btnBack, *nxt = &w.btnNext, *cancel = &w.btnCancel;

  ASSERT_STREQ(w.Flow().PageName(), "Welcome");
  ExpectKeyboardWay(h, Handles({nxt, cancel}), "Welcome");
  next();
  ASSERT_STREQ(w.Flow().PageName(), "License");
  ExpectKeyboardWay(h, Handles({&w.pgLicense.mLic, back, nxt, cancel}), "License");
  next();
  ExpectKeyboardWay(h, Handles({&w.pgReadme.mReadme, back, nxt, cancel}), "Readme");
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Password");
  ExpectKeyboardWay(h, Handles({&w.pgPassword.edtPwd, back, nxt, cancel}), "Password");
  // A label that names an input takes the focus there with its letter.
  EXPECT_EQ(AfterAlt(h, cancel->Handle(), L'p'), w.pgPassword.edtPwd.Handle());
  w.pgPassword.edtPwd.SetText("Secret");
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Userinfo");
  w.pgUserinfo.edtN.SetText("Ann");
  ExpectKeyboardWay(h, Handles({&w.pgUserinfo.edtN, back, nxt, cancel}), "Userinfo");
  EXPECT_EQ(AfterAlt(h, cancel->Handle(), L'a'), w.pgUserinfo.edtN.Handle());
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Destination");
  ExpectKeyboardWay(h, Handles({&w.pgDestination.edtDest, &w.pgDestination.btnDestFolder, back, nxt, cancel}),
                    "Destination");
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Setuptype");
  // The three options are one stop: the checked one.
  ExpectKeyboardWay(h, Handles({&w.pgSetuptype.radTypical, back, nxt, cancel}), "Setuptype");
  SendMessageW(w.pgSetuptype.radCustom.Handle(), BM_CLICK, 0, 0);
  ExpectKeyboardWay(h, Handles({&w.pgSetuptype.radCustom, back, nxt, cancel}), "Setuptype, Custom chosen");
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Customsetup");
  ExpectKeyboardWay(h, Handles({&w.pgCustomsetup.lbCps, back, nxt, cancel}), "Customsetup");
  EXPECT_EQ(AfterAlt(h, cancel->Handle(), L'm'), w.pgCustomsetup.lbCps.Handle());
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Startmenu");
  ExpectKeyboardWay(h, Handles({&w.pgStartmenu.cmbSMG, &w.pgStartmenu.chkNo, back, nxt, cancel}), "Startmenu");
  // The combo box's edit field takes the focus within the combo box.
  EXPECT_TRUE(IsChild(w.pgStartmenu.cmbSMG.Handle(), AfterAlt(h, cancel->Handle(), L'm')) ||
              AfterAlt(h, cancel->Handle(), L'm') == w.pgStartmenu.cmbSMG.Handle());
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Summary");
  ExpectKeyboardWay(h, Handles({&w.pgSummary.mSum, back, nxt, cancel}), "Summary");
  EXPECT_EQ(AfterAlt(h, cancel->Handle(), L's'), w.pgSummary.mSum.Handle());
  next();
  ASSERT_STREQ(w.Flow().PageName(), "Complete");
  ExpectKeyboardWay(h, Handles({&w.pgComplete.chProgram, &w.pgComplete.chReadme, nxt}), "Complete");
}

TEST_F(KeyboardOrderTest, TheRestartChoiceIsOneStopAtTheCheckedOption) {
  TheSetup().State.AllowRestart = true;
  testing::MainFormStandIn main;
  TfWizard w;
  w.Show();
  w.nWiz.SetPageIndex(static_cast<int>(WizardPage::Complete));
  w.pgComplete.panRestart.SetVisible(true);
  w.btnBack.SetEnabled(false);
  w.btnCancel.SetEnabled(false);
  ExpectKeyboardWay(w.Handle(), Handles({&w.pgComplete.rbLater, &w.btnNext}), "Complete with the restart");
}

TEST_F(KeyboardOrderTest, EveryDialogInReadingOrderWithUniqueMnemonics) {
  testing::MainFormStandIn main;
  {
    TfSelectFolder f;
    f.Show();
    ExpectKeyboardWay(f.Handle(), Handles({&f.edtFol, &f.lbDir, &f.Button1, &f.Button2, &f.cmbDr}), "Select Folder");
  }
  {
    TfExists f;
    f.Show();
    ExpectKeyboardWay(f.Handle(), Handles({&f.b1, &f.b2, &f.b3, &f.b4, &f.b5}), "File Exists");
  }
  {
    TfProgress f;
    f.Show();
    f.SetDetail("C:\\R&D\\notes.txt");  // a path with "&" is no mnemonic either
    ExpectKeyboardWay(f.Handle(), Handles({&f.btnCnc}), "progress");
  }
  {
    TfUninstall f;
    f.Show();
    f.ShowStep("C:\\R&D\\notes.txt", 1, 2);
    ExpectKeyboardWay(f.Handle(), {}, "uninstall");
  }
}

}  // namespace
}  // namespace zpk
