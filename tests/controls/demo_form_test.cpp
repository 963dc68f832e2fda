// A demonstration form with every control kind of the layer and the custom
// controls. ZPK_DEMO_HOLD_MS keeps it on screen that long (for a screenshot).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/check_box95.h"
#include "controls/hs_list_box.h"
#include "controls/new_bevel.h"
#include "controls/new_gauge.h"
#include "tests/support/pump.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {
namespace {

using namespace ui;

// A form holding one control of each kind. Every control is a member built with its parent pointer
// and bounds, so all of them exist before the constructor body fills them.
class TfDemo : public Form {
 public:
  TfDemo()
      : Form({.caption = "Setup - controls",
              .clientWidth = 520,
              .clientHeight = 360,
              .stayOnTop = true,
              .position = Position::ScreenCenter,
              .font = FontHeight("Arial", -11)}) {
    // The body runs after every member is built. That lets it fill the lists, tick items 0 and 2,
    // set the gauge to 50 and switch the page control to its second page, whose controls the test
    // then expects to be visible.
    for (const char* s : {"Program files", "Help files", "Samples"}) lbCps.Add(s);
    lbCps.SetChecked(0, true);
    lbCps.SetChecked(2, true);
    for (const char* s : {"C:\\Program Files\\Demo\\demo.exe", "readme.txt"}) lbFiles.Add(s);
    cmbSMG.SetItems({"Accessories", "Games", "Startup"});
    cmbSMG.SetText("Demo Application");
    mLic.SetLines(
        {"Please read the following license agreement.", "", "1. Grant of licence.", "2. No warranty of any kind."});
    imgWarn.SetIcon(LoadIcon(nullptr, IDI_WARNING), false);
    Prg.SetProgress(50);
    nWiz.SetPageIndex(1);
  }

  ShadowLabel lblTitle{this, {10, 6, 0, 0}, {.text = "Demo Setup", .font = FontPoints("Arial", 16, true)}};
  TNewBevel NewBevel1{this, {8, 40, 124, 140}, deThinSunken};
  Image imgWarn{this, {20, 50, 32, 32}};
  Label lblPlain{this, {60, 50, 68, 30}, {.caption = "Label on the form"}};
  Panel panColor{this, {12, 90, 116, 86}, {.bevel = PanelBevel::Lowered}};
  // Members are built in declaration order, so a parent such as panColor, grpType or nWiz must be
  // declared above the controls placed on it. Moving a child above its parent would hand it a
  // parent not yet built.
  Label lblTransparent{&panColor, {6, 6, 100, 13}, {.caption = "Transparent label", .transparent = true}};
  TCheckBox95 chProgram{&panColor, {6, 26, 104, 17}, {.caption = "Launch Program", .checked = true}};
  TCheckBox95 chReadme{&panColor,
                       {6, 46, 104, 34},
                       {.caption = "Open Readme (box right)", .alignmentBtn = taRightJustify, .wordWrap = true}};

  PageControl nWiz{this, {140, 36, 370, 150}, {.pages = {"Welcome", "Userinfo"}}};
  // PageAt(1) is the second of the two pages named in nWiz's arguments.
  Label lblHead{
      &nWiz.PageAt(1), {0, 0, 300, 20}, {.caption = "User information", .font = FontHeight("Arial", -16, true)}};
  Label lblName{&nWiz.PageAt(1), {0, 30, 90, 13}, {.caption = "Name(*):"}};
  Edit edtN{&nWiz.PageAt(1), {100, 28, 150, 21}, {.text = "Jane Doe"}};
  Label lblPwd{&nWiz.PageAt(1), {0, 58, 90, 13}, {.caption = "Password:"}};
  Edit edtPwd{&nWiz.PageAt(1), {100, 56, 150, 21}, {.text = "secret", .passwordChar = '*'}};
  GroupBox grpType{&nWiz.PageAt(1), {0, 84, 250, 62}, {.caption = "Setup Type"}};
  RadioButton radTypical{&grpType, {10, 18, 100, 17}, {.caption = "Typical", .checked = true}};
  RadioButton radCustom{&grpType, {10, 38, 100, 17}, {.caption = "C&ustom"}};
  CheckListBox lbCps{&nWiz.PageAt(1), {258, 28, 110, 60}};
  ComboBox cmbSMG{&nWiz.PageAt(1), {258, 96, 110, 21}};

  Memo mLic{this, {10, 192, 240, 80}, {.readOnly = true, .color = GetSysColor(COLOR_BTNFACE)}};
  THSListBox lbFiles{this, {260, 192, 250, 80}};
  TNewGauge Prg{this, {10, 282, 300, 22}};
  HorizontalRule rule{this, {10, 314, 500, 2}};
  CheckBox chkNo{this, {10, 328, 180, 17}, {.caption = "Do not create any icons."}};
  Button btnBack{this, {277, 326, 75, 23}, {.caption = "< &Back"}};
  Button btnNext{this, {353, 326, 75, 23}, {.caption = "&Next >", .isDefault = true}};
  Button btnCancel{this, {436, 326, 75, 23}, {.caption = "&Cancel", .isCancel = true}};
};

// Shows the form, forces a repaint and pumps messages for 100 ms, so the paints have happened
// before windows and pixels are checked.
TEST(DemoForm, ShowsEveryControlKindAndPaintsTheWindowlessOnesOnItsSurface) {
  TfDemo form;
  form.Show();
  form.Refresh();
  testing::PumpFor(100);
  // Every windowed control is on screen (the second page shows).
  for (const Control* c : std::initializer_list<const Control*>{
           &form.imgWarn, &form.lblPlain, &form.panColor, &form.lblTransparent, &form.chProgram, &form.chReadme,
           &form.edtN, &form.edtPwd, &form.grpType, &form.radTypical, &form.lbCps, &form.cmbSMG, &form.mLic,
           &form.lbFiles, &form.rule, &form.chkNo, &form.btnNext})
    EXPECT_TRUE(IsWindowVisible(c->Handle())) << c->Id();

  // The windowless gauge and bevel are drawn on the form's own surface.
  HDC dc = GetDC(form.Handle());
  // The gauge face starts 2 pixels in, past its frame. At progress 50 the fill covers half of the
  // 296-pixel face, 148 columns, so column 10 has the gauge's starting foreground colour, while a
  // pixel 10 from the right edge is still background.
  EXPECT_EQ(GetPixel(dc, form.Prg.Left() + 2 + 10, form.Prg.Top() + 3), COLORREF(0x800000));
  EXPECT_EQ(GetPixel(dc, form.Prg.Left() + form.Prg.Width() - 10, form.Prg.Top() + 3), COLORREF(0xFFFFFF));
  // Row 0 of a thin sunken bevel is the button shadow colour, as the bevel's own pixel test also
  // checks.
  EXPECT_EQ(GetPixel(dc, form.NewBevel1.Left() + 60, form.NewBevel1.Top()), GetSysColor(COLOR_BTNSHADOW));
  ReleaseDC(form.Handle(), dc);

  // Without the variable the test ends at once, and atoi of a non-numeric value gives 0, so then
  // no extra time is pumped.
  if (const char* hold = std::getenv("ZPK_DEMO_HOLD_MS")) testing::PumpFor(static_cast<DWORD>(std::atoi(hold)));
}

}  // namespace
}  // namespace zpk
