// Scaling by DPI inside the layer: a form re-laid out when the system says
// its monitor has another DPI (WM_DPICHANGED, which no single-monitor test
// display sends by itself), and the smooth resampling of pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "ui/containers.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/list_controls.h"
#include "ui/picture.h"
#include "ui/std_controls.h"

namespace zpk::ui {
namespace {

class DpiForm : public Form {
 public:
  DpiForm() : Form({.caption = "Dpi", .clientWidth = 300, .clientHeight = 200}) {}
  Button btn{this, {10, 170, 75, 23}, {.caption = "&OK"}};
  Panel panel{this, {100, 10, 190, 150}};
  Edit edt{&panel, {-5, 20, 80, 21}};  // reaching out of its panel to the left, as designed
  Label lbl{&panel, {8, 60, 0, 0}, {.caption = "A caption that measures itself", .autoSize = true}};
  CheckListBox list{&panel, {8, 90, 170, 50}};
  ShadowLabel shadow{this, {10, 10, 0, 0}, {.text = "Title", .font = FontPoints("Arial", 16)}};
};

RECT ChildRect(const Control& c) {
  RECT r{};
  GetWindowRect(c.Handle(), &r);
  MapWindowPoints(nullptr, GetParent(c.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG FontHeight(HWND window) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf.lfHeight;
}

TEST(FormDpi, AChangedDpiPlacesSizesAndFontsEverythingAnewAndTakesTheProposedRectangle) {
  DpiForm form;
  ASSERT_EQ(form.Dpi(), 96);  // the test program declares no awareness: the design size
  EXPECT_EQ(form.ClientWidth(), 300);
  const LONG buttonFont = FontHeight(form.btn.Handle());
  const int labelWidth = form.lbl.Width(), shadowWidth = form.shadow.Width();
  const LRESULT itemHeight = SendMessageW(form.list.Handle(), LB_GETITEMHEIGHT, 0, 0);

  RECT proposed{40, 30, 40 + 480, 30 + 360};
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&proposed));

  EXPECT_EQ(form.Dpi(), 144);
  RECT outer{};
  GetWindowRect(form.Handle(), &outer);
  EXPECT_EQ(outer.left, 40);
  EXPECT_EQ(outer.top, 30);
  EXPECT_EQ(outer.right - outer.left, 480);
  EXPECT_EQ(outer.bottom - outer.top, 360);

  struct Case {
    const Control* control;
    RECT expected;  // 1.5 times the design place, each edge rounded where it lies in the form
  } cases[] = {
      {&form.btn, {15, 255, 128, 290}},
      {&form.panel, {150, 15, 435, 240}},
      {&form.edt, {-7, 30, 113, 62}},  // reaching out to the left as designed (its edges scaled in the form)
      {&form.list, {12, 135, 267, 210}},
  };
  for (const Case& c : cases) {
    const RECT r = ChildRect(*c.control);
    EXPECT_EQ(r.left, c.expected.left) << c.control->Text();
    EXPECT_EQ(r.top, c.expected.top) << c.control->Text();
    EXPECT_EQ(r.right, c.expected.right) << c.control->Text();
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.control->Text();
  }
  // Fonts for the new DPI; measured sizes measured again, still in design pixels.
  EXPECT_EQ(buttonFont, -11);                   // 8 points at 96 DPI
  EXPECT_EQ(FontHeight(form.btn.Handle()), -16);  // and at 144 DPI
  EXPECT_NEAR(form.lbl.Width(), labelWidth, labelWidth / 10 + 2);
  EXPECT_NEAR(form.shadow.Width(), shadowWidth, shadowWidth / 10 + 2);
  EXPECT_GT(SendMessageW(form.list.Handle(), LB_GETITEMHEIGHT, 0, 0), itemHeight);
  // The check list's margins are the new DPI's too: 2 design pixels are 3.
  const RECT item{0, 0, 200, static_cast<LONG>(SendMessageW(form.list.Handle(), LB_GETITEMHEIGHT, 0, 0))};
  const RECT mark = form.list.MarkRect(item);
  EXPECT_EQ(mark.left, 3);
  EXPECT_EQ(mark.top, 3);
  EXPECT_EQ(mark.bottom, item.bottom - 3);

  // And back: the design places again.
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&proposed));
  const RECT back = ChildRect(form.btn);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.top, 170);
  EXPECT_EQ(back.right, 85);
  EXPECT_EQ(FontHeight(form.btn.Handle()), buttonFont);
  EXPECT_EQ(form.list.MarkRect(item).left, 2);
}

// Premultiplied pixels 0xAARRGGBB.
DWORD Grey(int v, int a = 255) { return DWORD(a) << 24 | DWORD(v) << 16 | DWORD(v) << 8 | DWORD(v); }

TEST(Picture, ResamplesSmoothly) {
  // The same size: unchanged.
  const std::vector<DWORD> two{Grey(0), Grey(200)};
  EXPECT_EQ(ResamplePixels(two, 2, 1, 2, 1), two);
  // Enlarged: the ends keep their colour, between them it runs evenly.
  const std::vector<DWORD> wide = ResamplePixels(two, 2, 1, 4, 1);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[0], Grey(0));
  EXPECT_EQ(wide[1], Grey(50));
  EXPECT_EQ(wide[2], Grey(150));
  EXPECT_EQ(wide[3], Grey(200));
  // Shrunk to half: a checkerboard becomes its average, not one of its colours.
  std::vector<DWORD> checker(16);
  for (int i = 0; i < 16; ++i) checker[size_t(i)] = ((i % 4) + (i / 4)) % 2 ? Grey(200) : Grey(0);
  for (DWORD p : ResamplePixels(checker, 4, 4, 2, 2)) EXPECT_EQ(p, Grey(100));
  // Transparency is resampled with the colour (premultiplied: no dark fringes).
  const std::vector<DWORD> fade = ResamplePixels({Grey(0, 0), Grey(255)}, 2, 1, 4, 1);
  EXPECT_EQ(fade[0], Grey(0, 0));
  EXPECT_EQ(fade[1], Grey(64, 64));
  EXPECT_EQ(fade[3], Grey(255));
  // Nothing to make: nothing made.
  EXPECT_TRUE(ResamplePixels(two, 2, 1, 0, 3).empty());
}

}  // namespace
}  // namespace zpk::ui
