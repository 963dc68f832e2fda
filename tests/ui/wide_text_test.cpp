// Texts outside the ANSI code page through the window layer: what a control
// is given it shows and gives back exactly (the platform's wide text is
// compared with literals of its own, not with our conversion), what the user
// types arrives whole, text is measured and drawn as its own letters rather
// than as the "?" of a code-page conversion, and a readme's bytes are read by
// their mark.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/unicode.h"
#include "tests/support/temp_folder.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/handles.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk::ui {
namespace {

struct TextCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

const std::vector<TextCase>& Cases() {
  static const std::vector<TextCase> cases = {
      {"cyrillic", "\xD0\x96\xD0\xA9\xD0\xA8\xD0\xAE \xD0\x9C\xD0\xB8\xD1\x80",
       L"\u0416\u0429\u0428\u042E \u041C\u0438\u0440"},
      {"cjk", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB8\xAC\xE8\xA9\xA6", L"\u4E2D\u6587\u6E2C\u8A66"},
      {"full width", "\xEF\xBC\xA7\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93", L"\uFF27\uFF41\uFF4D\uFF45\uFF53"},
      {"beyond the BMP", "\xC3\x9C" "ber \xF0\x9F\x98\x80", L"\u00DC" L"ber \xD83D\xDE00"},
  };
  return cases;
}

std::wstring PlatformText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring PlatformItem(HWND list, int index, UINT lenMsg, UINT textMsg) {
  std::wstring text(static_cast<size_t>(SendMessageW(list, lenMsg, index, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(list, textMsg, index, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

class Host : public Form {
 public:
  Host() : Form({.caption = "Host", .clientWidth = 400, .clientHeight = 300, .font = FontPoints("Tahoma", 8)}) {}
};

TEST(WideText, EveryKindOfControlShowsAndGivesBackTheExactText) {
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Host host;
    Label label(&host, {10, 10, 0, 0}, {.caption = c.utf8, .autoSize = true});
    Edit edit(&host, {10, 30, 200, 21});
    Memo memo(&host, {10, 60, 200, 60});
    Button button(&host, {220, 10, 150, 23}, {.caption = c.utf8});
    CheckBox check(&host, {220, 40, 150, 17}, {.caption = c.utf8});
    GroupBox group(&host, {220, 70, 150, 50}, {.caption = c.utf8});
    ListBox list(&host, {10, 130, 200, 60});
    ComboBox combo(&host, {220, 130, 150, 21});
    edit.SetText(c.utf8);
    memo.SetLines({c.utf8, c.utf8});
    list.Add(c.utf8);
    combo.Add(c.utf8);
    combo.SetText(c.utf8);
    host.SetCaption(c.utf8);

    for (Control* control : std::vector<Control*>{&label, &edit, &button, &check, &group, &combo}) {
      EXPECT_EQ(PlatformText(control->Handle()), c.wide);
      EXPECT_EQ(control->Text(), c.utf8);
    }
    EXPECT_EQ(PlatformText(memo.Handle()), c.wide + L"\r\n" + c.wide);
    EXPECT_EQ(memo.Lines(), (std::vector<std::string>{c.utf8, c.utf8}));
    EXPECT_EQ(PlatformText(host.Handle()), c.wide);
    EXPECT_EQ(host.Caption(), c.utf8);
    EXPECT_EQ(PlatformItem(list.Handle(), 0, LB_GETTEXTLEN, LB_GETTEXT), c.wide);
    EXPECT_EQ(list.Item(0), c.utf8);
    EXPECT_EQ(PlatformItem(combo.Handle(), 0, CB_GETLBTEXTLEN, CB_GETLBTEXT), c.wide);
    EXPECT_EQ(combo.Item(0), c.utf8);
    // A chosen item becomes the combo box's text as it is.
    combo.SetText("");
    combo.SetItemIndex(0);
    SendMessageW(host.Handle(), WM_COMMAND, MAKEWPARAM(combo.Id(), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo.Handle()));
    EXPECT_EQ(combo.Text(), c.utf8);
  }
}

TEST(WideText, TypedCharactersArriveWhole) {
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Host host;
    Edit edit(&host, {10, 10, 200, 21});
    Edit password(&host, {10, 40, 200, 21}, {.passwordChar = '*'});
    std::string seen;
    edit.OnChange = [&] { seen = edit.Text(); };
    // The keyboard's characters, as the message loop's translation posts them.
    for (wchar_t unit : c.wide) {
      SendMessageW(edit.Handle(), WM_CHAR, unit, 1);
      SendMessageW(password.Handle(), WM_CHAR, unit, 1);
    }
    EXPECT_EQ(edit.Text(), c.utf8);
    EXPECT_EQ(seen, c.utf8);
    EXPECT_EQ(password.Text(), c.utf8);
  }
}

// What a conversion to a code page leaves of letters outside it: one "?"
// for each (the ASCII ones stay).
std::string Questioned(const std::wstring& wide) {
  std::string marks;
  for (wchar_t unit : wide)
    if (!IS_LOW_SURROGATE(unit)) marks += unit < 0x80 ? static_cast<char>(unit) : '?';
  return marks;
}

// The platform's own measure of the wide text.
int PlatformWidth(HFONT font, const std::wstring& text) {
  MemoryDc dc;
  Selection sel(dc.Get(), font);
  SIZE s{};
  GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &s);
  return s.cx;
}

// A white 32-bit bitmap of the given size, painted on by `paint`.
template <typename Paint>
std::vector<DWORD> Painted(int width, int height, Paint paint) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  MemoryDc dc;
  Bitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  Selection sel(dc.Get(), bitmap.Get());
  RECT all{0, 0, width, height};
  FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  paint(dc.Get());
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  return std::vector<DWORD>(pixels, pixels + size_t(width) * height);
}

TEST(WideText, MeasuredAndDrawnAsItsOwnLetters) {
  Host host;
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Label label(&host, {10, 10, 0, 0}, {.caption = c.utf8, .autoSize = true});
    const HFONT font = GetFont(label.FontOf(), 96);
    EXPECT_EQ(label.Width(), PlatformWidth(font, c.wide));
    EXPECT_EQ(TextExtent(font, c.utf8).cx, PlatformWidth(font, c.wide));
  }

  // The background's title: sized by its letters, drawn as them (shadow one
  // pixel up and left, then the text), not as the question marks of a
  // code-page conversion.
  const TextCase& cyrillic = Cases()[0];
  const FontInfo titleFont = FontPoints("Tahoma", 16);
  ShadowLabel title(&host, {0, 0, 0, 0}, {.text = cyrillic.utf8, .font = titleFont, .shadowColor = RGB(0, 0, 255)});
  ShadowLabel asMarks(&host, {0, 0, 0, 0},
                      {.text = Questioned(cyrillic.wide), .font = titleFont, .shadowColor = RGB(0, 0, 255)});
  EXPECT_EQ(title.Width(), PlatformWidth(GetFont(titleFont, 96), cyrillic.wide) + 1);
  EXPECT_GT(title.Width(), asMarks.Width());
  const int w = title.Width() + 2, h = title.Height() + 2;
  const std::vector<DWORD> drawn = Painted(w, h, [&](HDC dc) { title.Paint(dc); });
  const std::vector<DWORD> expected = Painted(w, h, [&](HDC dc) {
    Selection sel(dc, GetFont(titleFont, 96));
    SetBkMode(dc, TRANSPARENT);
    const int n = static_cast<int>(cyrillic.wide.size());
    ::SetTextColor(dc, RGB(0, 0, 255));
    TextOutW(dc, 0, 0, cyrillic.wide.c_str(), n);
    ::SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 1, 1, cyrillic.wide.c_str(), n);
  });
  EXPECT_NE(drawn, std::vector<DWORD>(size_t(w) * h, 0xFFFFFF));  // the font has the letters
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, Painted(w, h, [&](HDC dc) { asMarks.Paint(dc); }));
}

TEST(WideText, AFontFaceOutsideTheCodePageIsAskedForByItsName) {
  const std::string face = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(GetFont(FontPoints(face, 9), 96), sizeof(lf), &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, L"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  EXPECT_EQ(lf.lfHeight, -12);
}

// The window's font's face, and whether that font has every letter of a text.
std::wstring FaceOf(HWND hwnd) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
  return lf.lfFaceName;
}
bool HasLetters(HWND hwnd, const std::wstring& text) {
  MemoryDc dc;
  Selection sel(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  std::vector<WORD> glyphs(text.size());
  if (GetGlyphIndicesW(dc.Get(), text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
    return false;
  return std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

// The raster "MS Sans Serif" holds only the ANSI code page's letters: a
// window whose text goes beyond them takes the TrueType dialog face, the
// others keep the face they were given.
TEST(WideText, TheRasterDialogFaceGivesWayWhereItLacksTheLetters) {
  const TextCase& cyrillic = Cases()[0];
  const FontInfo raster = FontHeight("MS Sans Serif", -11);
  Host host;
  Label western(&host, {10, 10, 0, 0}, {.caption = "\xC3\x9C" "ber", .font = raster, .autoSize = true});
  Label label(&host, {10, 30, 0, 0}, {.caption = cyrillic.utf8, .font = raster, .autoSize = true});
  Button later(&host, {10, 50, 100, 23}, {.caption = "OK", .font = raster});
  ListBox list(&host, {10, 80, 150, 60}, {.font = raster});
  Edit typed(&host, {10, 150, 150, 21}, {.font = raster});
  Label arial(&host, {10, 180, 0, 0}, {.caption = cyrillic.utf8, .font = FontHeight("Arial", -11)});
  EXPECT_EQ(FaceOf(western.Handle()), L"MS Sans Serif");
  EXPECT_EQ(FaceOf(later.Handle()), L"MS Sans Serif");
  EXPECT_EQ(FaceOf(arial.Handle()), L"Arial");
  Label refontedLater(&host, {10, 200, 0, 0}, {.caption = cyrillic.utf8, .font = FontHeight("Arial", -11)});
  refontedLater.SetLabelFont(raster);
  later.SetText(cyrillic.utf8);
  list.Add("Core");
  EXPECT_EQ(FaceOf(list.Handle()), L"MS Sans Serif");
  list.Add(cyrillic.utf8);
  for (wchar_t unit : cyrillic.wide) SendMessageW(typed.Handle(), WM_CHAR, unit, 1);
  for (const Control* control : std::vector<const Control*>{&label, &later, &list, &typed, &refontedLater}) {
    EXPECT_EQ(FaceOf(control->Handle()), L"MS Shell Dlg");
    EXPECT_TRUE(HasLetters(control->Handle(), cyrillic.wide));
  }
  // Sized in the font it is shown in.
  EXPECT_EQ(label.Width(), PlatformWidth(label.WindowFont(), cyrillic.wide));
}

TEST(WideText, AReadmeIsReadAsUtf8AfterItsMarkOrWhenValidElseInTheAnsiCodePage) {
  if (AnsiCodePage() != 1252) GTEST_SKIP() << "the 1252 case needs a Western code page";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\r\n\xEF\xBC\xA7 \xC3\x9C" "ber",
       {L"\u041F\u0440\u0438", L"\uFF27 \u00DC" L"ber"}},
      {"1252", "\xDC" "ber caf\xE9\r\n\x80 5", {L"\u00DC" L"ber caf\u00E9", L"\u20AC 5"}},
      // Without the mark, valid UTF-8 is UTF-8 too, as the builder reads a script.
      {"UTF-8 without its mark", "\xC3\x9C", {L"\u00DC"}},
  };
  const testing::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(temp.Path("readme.txt"), c.bytes);
    Host host;
    Memo memo(&host, {10, 10, 300, 100}, {.readOnly = true});
    memo.LoadFromFile(temp.Path("readme.txt"));
    std::wstring expected;
    for (const std::wstring& line : c.lines) expected += (expected.empty() ? L"" : L"\r\n") + line;
    EXPECT_EQ(PlatformText(memo.Handle()), expected);
    EXPECT_EQ(memo.Lines().size(), c.lines.size());
  }
}

}  // namespace
}  // namespace zpk::ui
