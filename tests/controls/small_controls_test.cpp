#include <windows.h>

#include <gtest/gtest.h>

#include "controls/check_box95.h"
#include "controls/hs_list_box.h"
#include "controls/new_bevel.h"
#include "ui/form.h"
#include "ui/handles.h"

namespace zpk {
namespace {

class Host : public ui::Form {
 public:
  Host() : Form({.caption = "Host", .clientWidth = 300, .clientHeight = 200, .font = ui::FontPoints("Arial", 8)}) {}
};

// The width the list box must report for a text, measured here on the
// list's window with its own font.
int MeasuredWidth(HWND list, const std::wstring& text) {
  ui::WindowDc dc(list);
  ui::Selection sel(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE s{};
  GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &s);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  return s.cx + tm.tmAveCharWidth;
}
int MeasuredWidth(HWND list, const std::string& ascii) {
  return MeasuredWidth(list, std::wstring(ascii.begin(), ascii.end()));
}

int Extent(const THSListBox& list) {
  return static_cast<int>(SendMessageA(list.Handle(), LB_GETHORIZONTALEXTENT, 0, 0));
}

TEST(THSListBox, TheScrollRangeFollowsTheWidestItem) {
  Host host;
  THSListBox list(&host, {10, 10, 100, 80});
  HWND h = list.Handle();
  const std::string narrow = "i", wide = "C:\\Program Files\\Application\\a rather long file name.txt";
  EXPECT_EQ(list.MaxItemWidth(), 0);

  list.Add(narrow);
  EXPECT_EQ(Extent(list), MeasuredWidth(h, narrow));
  list.Add(wide);
  EXPECT_EQ(Extent(list), MeasuredWidth(h, wide));
  list.Delete(1);  // the widest goes: the rest decides
  EXPECT_EQ(Extent(list), MeasuredWidth(h, narrow));
  EXPECT_EQ(list.MaxItemWidth(), MeasuredWidth(h, narrow));

  list.Insert(0, wide);
  EXPECT_EQ(Extent(list), MeasuredWidth(h, wide));
  // A narrower item going leaves the range alone: no new extent is sent.
  SendMessageA(h, LB_SETHORIZONTALEXTENT, 777, 0);
  list.Delete(1);
  EXPECT_EQ(Extent(list), 777);
  EXPECT_EQ(list.MaxItemWidth(), MeasuredWidth(h, wide));

  // Two items of the same greatest width: deleting one keeps the range.
  list.Add(wide);
  list.Delete(0);
  EXPECT_EQ(Extent(list), MeasuredWidth(h, wide));
  EXPECT_EQ(list.Count(), 1);

  list.Clear();
  EXPECT_EQ(Extent(list), 0);
  EXPECT_EQ(list.MaxItemWidth(), 0);

  // A bad index is refused by the list box and changes nothing.
  list.Add(narrow);
  list.Delete(5);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Extent(list), MeasuredWidth(h, narrow));
}

// On another DPI the list's font changes: the range follows the widest
// item as the new font measures it, and comes back with the old DPI.
TEST(THSListBox, TheScrollRangeIsMeasuredAnewOnADpiChange) {
  Host host;
  THSListBox list(&host, {10, 10, 100, 80});
  HWND h = list.Handle();
  const std::string wide = "C:\\Program Files\\Application\\a rather long file name.txt";
  list.Add("i");
  list.Add(wide);
  const int at96 = Extent(list);
  RECT proposed{0, 0, 600, 450};
  SendMessageW(host.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(Extent(list), MeasuredWidth(h, wide));
  EXPECT_GT(Extent(list), at96 * 5 / 4);
  SendMessageW(host.Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(Extent(list), at96);
}

// Items come to the list box's window as UTF-16: measured as their letters,
// not as the bytes of their UTF-8 nor the question marks of a code page.
TEST(THSListBox, AnItemOutsideTheCodePageIsMeasuredByItsLetters) {
  Host host;
  THSListBox list(&host, {10, 10, 100, 80});
  const std::string cyrillic = "\xD0\x96\xD0\xA9\xD0\xA8\xD0\xAE \xD0\x9C\xD0\xB8\xD1\x80";
  const std::wstring letters = L"\u0416\u0429\u0428\u042E \u041C\u0438\u0440";
  list.Add("i");
  list.Add(cyrillic);
  EXPECT_EQ(Extent(list), MeasuredWidth(list.Handle(), letters));
  EXPECT_EQ(list.ItemWidth(cyrillic), MeasuredWidth(list.Handle(), letters));
  EXPECT_GT(Extent(list), MeasuredWidth(list.Handle(), std::string("???? ???")));
  list.Delete(1);  // recognised as the widest when it goes
  EXPECT_EQ(Extent(list), MeasuredWidth(list.Handle(), std::string("i")));
}

TEST(TCheckBox95, TheWindowStyleCarriesTheTextPositionBits) {
  struct Case {
    CheckBox95Args args;
    DWORD bits;  // style & 0x3F20
  } cases[] = {
      {{}, BS_TOP | BS_LEFT},
      {{.alignment = taCenter, .alignmentBtn = taRightJustify}, BS_TOP | BS_LEFTTEXT | BS_CENTER},
      {{.alignment = taRightJustify, .verticalAlignment = vaCenter}, BS_VCENTER | BS_RIGHT},
      {{.likePushButton = true, .verticalAlignment = vaBottom, .wordWrap = true},
       BS_BOTTOM | BS_LEFT | BS_PUSHLIKE | BS_MULTILINE},
  };
  for (const Case& c : cases) {
    Host host;
    TCheckBox95 box(&host, {10, 10, 150, 17}, c.args);
    DWORD style = GetWindowLongA(box.Handle(), GWL_STYLE);
    EXPECT_EQ(style & 0x3F20, c.bits) << std::hex << c.bits;
    EXPECT_EQ(style & BS_TYPEMASK, DWORD(BS_AUTOCHECKBOX));
  }
}

TEST(TCheckBox95, ASetterRecreatesTheWindowKeepingStateAndFocus) {
  Host host;
  host.Show();
  TCheckBox95 box(&host, {10, 10, 150, 17}, {.caption = "Launch Program File"});
  box.SetChecked(true);
  box.SetFocus();
  HWND before = box.Handle();
  box.SetAlignmentBtn(taLeftJustify);  // unchanged: nothing happens
  EXPECT_EQ(box.Handle(), before);

  box.SetAlignmentBtn(taRightJustify);
  EXPECT_NE(box.Handle(), before);
  EXPECT_TRUE(GetWindowLongA(box.Handle(), GWL_STYLE) & BS_LEFTTEXT);
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(box.Text(), "Launch Program File");
  EXPECT_TRUE(box.Focused());
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  SendMessageA(box.Handle(), BM_CLICK, 0, 0);  // the new window still reaches the handler
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(box.Checked());
}

TEST(TNewBevel, EachStyleDrawsItsEdgePixels) {
  const COLORREF marker = RGB(1, 2, 3);
  struct Case {
    TNewDrawEdgeStyle style;
    COLORREF top0, top1, bottom0, bottom1;  // rows 0 and 1 from the top and from the bottom
  } cases[] = {
      {deRaised, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_BTNSHADOW)},
      {deSunken, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT),
       GetSysColor(COLOR_3DLIGHT)},
      {deThinRaised, GetSysColor(COLOR_BTNHIGHLIGHT), marker, GetSysColor(COLOR_BTNSHADOW), marker},
      {deThinSunken, GetSysColor(COLOR_BTNSHADOW), marker, GetSysColor(COLOR_BTNHIGHLIGHT), marker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Host host;
    TNewBevel bevel(&host, {0, 0, 20, 12}, c.style);
    ui::Surface s(20, 12);
    s.Fill(marker);
    bevel.Paint(s.Dc());
    GdiFlush();
    EXPECT_EQ(s.Pixel(10, 0), c.top0);
    EXPECT_EQ(s.Pixel(10, 1), c.top1);
    EXPECT_EQ(s.Pixel(10, 11), c.bottom0);
    EXPECT_EQ(s.Pixel(10, 10), c.bottom1);
    EXPECT_EQ(s.Pixel(0, 6), c.top0);  // left side as the top
    EXPECT_EQ(s.Pixel(19, 6), c.bottom0);
    EXPECT_EQ(s.Pixel(10, 6), marker);  // nothing inside
  }
}

TEST(TNewBevel, DefaultsAndALaterPaintOnAStyleChange) {
  Host host;
  TNewBevel bevel(&host, {});
  EXPECT_EQ(bevel.Width(), 100);
  EXPECT_EQ(bevel.Height(), 100);
  EXPECT_EQ(bevel.Style(), deSunken);
  EXPECT_FALSE(bevel.Opaque());
  ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(host.Handle());
  bevel.SetStyle(deThinSunken);
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(host.Handle(), &dirty, FALSE));  // marked, not painted yet
  EXPECT_EQ(dirty.right, 100);
  EXPECT_EQ(bevel.Style(), deThinSunken);
}

}  // namespace
}  // namespace zpk
