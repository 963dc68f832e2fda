/*
 * Tests of the control layer: each test builds a Host form, puts controls on it and drives them
 * through their own methods or through window messages sent straight to their handles with
 * SendMessageA, as the platform would. It then checks what the controls report and, where it
 * matters, what the platform reports for the same window. Tables of cases repeat the same steps
 * for each row and name the row with SCOPED_TRACE or a streamed value.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/files.h"
#include "tests/support/temp_folder.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk::ui {
namespace {

class Host : public Form {
 public:
  Host() : Form({.caption = "Host", .clientWidth = 400, .clientHeight = 300, .font = FontPoints("Arial", 8)}) {}
};

TEST(Fonts, PointSizesBecomePixelHeightsAndEachFontIsMadeOnce) {
  struct Case {
    int points;
    int height;
  } cases[] = {{8, -11}, {9, -12}, {16, -21}, {10, -13}};
  for (const Case& c : cases) EXPECT_EQ(FontPoints("Arial", c.points).PixelHeight(), c.height) << c.points;
  // A height given in pixels is kept as it is.
  EXPECT_EQ(FontHeight("Arial", -16, true).PixelHeight(), -16);
  // The same font at the same DPI answers the same handle; bold makes another one.
  EXPECT_EQ(GetFont(FontPoints("Arial", 8), 96), GetFont(FontPoints("Arial", 8), 96));
  EXPECT_NE(GetFont(FontPoints("Arial", 8), 96), GetFont(FontPoints("Arial", 8, true), 96));
  // The handle's font read back from the platform: 9 bold points at 96 DPI.
  LOGFONTA lf{};
  GetObjectA(GetFont(FontPoints("Arial", 9, true), 96), sizeof(lf), &lf);
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST(CheckListBox, AClickOnTheMarkOrTheSpaceBarTogglesAndReachesTheHandler) {
  struct Case {
    const char* name;
    bool onMark;  // mouse on the mark, else on the text
    bool space;
    bool toggled;
  } cases[] = {
      {"mark", true, false, true},
      {"text", false, false, false},
      {"space", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host and list for each row, so a toggle in one row does not carry into the next.
    Host host;
    CheckListBox list(&host, {10, 10, 150, 100});
    list.Add("Program");
    list.Add("Help");
    // Item 1 starts checked, so a toggle shows as Checked(1) turning false; item 0 stays unchecked
    // to show that only the hit item changes.
    list.SetChecked(1, true);
    int clicks = 0, checks = 0;
    list.OnClick = [&] { ++clicks; };
    list.OnClickCheck = [&] { ++checks; };
    RECT r;
    SendMessageA(list.Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    if (c.space) {
      list.SetItemIndex(1);
      SendMessageA(list.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    } else {
      // Four pixels in from the item's left edge lands on the mark, sixty on the text; three
      // pixels down stays inside the row.
      LPARAM at = MAKELPARAM(c.onMark ? r.left + 4 : r.left + 60, r.top + 3);
      SendMessageA(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(list.Handle(), WM_LBUTTONUP, 0, at);
      EXPECT_EQ(clicks, 1);  // the selection moved to the item
      EXPECT_EQ(list.ItemIndex(), 1);
    }
    EXPECT_EQ(list.Checked(1), !c.toggled);
    EXPECT_EQ(checks, c.toggled ? 1 : 0);
    EXPECT_FALSE(list.Checked(0));
  }
}

TEST(RadioButton, CheckingOneClearsTheOthersOfItsGroupOnly) {
  Host host;
  RadioButton a(&host, {10, 10, 100, 17}, {.caption = "Typical", .checked = true});
  RadioButton b(&host, {10, 30, 100, 17}, {.caption = "Minimal"});
  RadioButton c(&host, {10, 50, 100, 17}, {.caption = "Custom"});
  RadioButton other(&host, {10, 70, 100, 17}, {.caption = "Later", .checked = true, .newGroup = true});
  // Checking in code clears a and b, but not other, whose newGroup starts a group of its own.
  c.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_FALSE(b.Checked());
  EXPECT_TRUE(c.Checked());
  EXPECT_TRUE(other.Checked());
  // A click by the user does the same through the platform's group.
  SendMessageA(b.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(b.Checked());
  EXPECT_FALSE(c.Checked());
  EXPECT_TRUE(other.Checked());
}

TEST(PageControl, ShowsExactlyOnePage) {
  Host host;
  PageControl pages(&host, {10, 10, 200, 150}, {.pages = {"Welcome", "License", "Readme"}});
  Label onLicense(&pages.PageNamed("License"), {5, 5, 100, 13}, {.caption = "License Agreement"});
  host.Show();
  EXPECT_EQ(pages.ActivePageName(), "Welcome");
  pages.SetPageIndex(1);
  EXPECT_EQ(pages.ActivePageName(), "License");
  // Only the active page is visible, and a control placed on it shows with it.
  for (int i = 0; i < pages.PageCount(); ++i) EXPECT_EQ(pages.PageAt(i).Visible(), i == 1) << i;
  EXPECT_TRUE(IsWindowVisible(onLicense.Handle()));
  // A name with no page throws rather than answering a default.
  EXPECT_THROW(pages.PageNamed("Nope"), std::out_of_range);
}

TEST(Memo, LoadsLinesWhateverTheirEndings) {
  const testing::TempFolder temp;
  const std::string path = temp.Path("memo.txt");
  // Mixed CRLF and LF endings; the final CRLF must not make an empty last line.
  WriteWholeFile(path, "first\r\nsecond\nthird\r\n");
  Host host;
  Memo memo(&host, {10, 10, 200, 100}, {.readOnly = true});
  memo.LoadFromFile(path);
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"first", "second", "third"}));
  // Text joins the lines with CRLF and adds none after the last.
  EXPECT_EQ(memo.Text(), "first\r\nsecond\r\nthird");
  memo.AddLine("fourth");
  EXPECT_EQ(memo.Lines().back(), "fourth");
  // With the file gone, loading throws EFOpenError naming the path.
  DeleteFileAt(path);
  try {
    memo.LoadFromFile(path);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
  }
}

TEST(ComboBox, ChangeHandlerSeesTypedAndChosenText) {
  Host host;
  ComboBox combo(&host, {10, 10, 162, 21});
  combo.SetItems({"Accessories", "Games"});
  std::vector<std::string> seen;
  combo.OnChange = [&] { seen.push_back(combo.Text()); };
  combo.SetItemIndex(1);
  // Both notifications go to the host, as the platform sends them, and the handler reads Games
  // after each.
  SendMessageA(host.Handle(), WM_COMMAND, MAKEWPARAM(combo.Id(), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo.Handle()));
  SendMessageA(host.Handle(), WM_COMMAND, MAKEWPARAM(combo.Id(), CBN_EDITCHANGE),
               reinterpret_cast<LPARAM>(combo.Handle()));
  EXPECT_EQ(seen, (std::vector<std::string>{"Games", "Games"}));
  combo.SetText("My Group");
  combo.SetItems({"Other"});
  EXPECT_EQ(combo.Text(), "My Group");  // refilling the list keeps the typed text
  EXPECT_EQ(combo.Count(), 1);
}

TEST(Label, AutoSizeFollowsTheCaption) {
  Host host;
  Label label(&host, {10, 10, 0, 0}, {.caption = "Short", .autoSize = true});
  int shortWidth = label.Width();
  label.SetCaption("A much longer caption");
  EXPECT_GT(label.Width(), shortWidth);
  EXPECT_GT(label.Height(), 0);
  SIZE s = TextExtent(GetFont(label.FontOf(), 96), "A much longer caption");
  // The auto-sized width is the caption's extent in the label's own font at 96 DPI.
  EXPECT_EQ(label.Width(), s.cx);
}

TEST(Edit, PasswordStyleHidesTheTextButKeepsIt) {
  Host host;
  Edit pwd(&host, {10, 10, 234, 21}, {.passwordChar = '*'});
  pwd.SetText("secret");
  EXPECT_EQ(pwd.Text(), "secret");
  // Text answers the real text, while the platform holds '*' as the character it shows.
  EXPECT_EQ(SendMessageA(pwd.Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
}

}  // namespace
}  // namespace zpk::ui
