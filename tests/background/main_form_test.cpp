// The main window in-process (hidden windows under Wine): placement, caption
// bar, captions and logo, and the background buffer.
#include "background/main_form.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/files.h"
#include "package/writer.h"
#include "script/setup_model.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "background/titlebar.h"
#include "ui/app.h"
#include "ui/dpi.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/message_box.h"

namespace zpk {
namespace {

// A 24-bit bottom-up BMP of one colour.
std::string Bitmap(int width, int height) {
  // Each BMP row is padded to a multiple of 4 bytes. A width of 40 gives 120 bytes, already
  // aligned; a width of 37 would give 111, rounded up to 112.
  const int row = (width * 3 + 3) & ~3;
  // The 54 is a 14-byte file header plus a 40-byte info header. For 40 by 30 that makes 54 + 120 *
  // 30 = 3654 bytes.
  const int size = 54 + row * height;
  std::string bmp(static_cast<size_t>(size), '\0');
  // Writes v little-endian, lowest byte first, as the BMP headers require.
  auto put32 = [&bmp](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(size));
  // The pixel data starts right after both headers.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as stored bottom-up.
  put32(22, static_cast<uint32_t>(height));
  // Plane count 1 and 24 bits per pixel; the zeroed fields leave the data uncompressed.
  bmp[26] = 1;
  bmp[28] = 24;
  // Every pixel byte and padding byte is 0x40, so each pixel reads back as grey 0x404040.
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = '\x40';
  return bmp;
}

TEST(MainForm, PlacementFollowsShowShowCaptionAndDebugMode) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    bool show, showCaption, debug;
    int left, top, width, height;
    bool captionBar;
    const char* caption;
  } cases[] = {
      {true, true, false, 0, 0, sw + 1, sh, true, "Demo"},
      {true, false, false, -4, -4, sw + 8, sh + 8, false, "Demo"},
      {false, true, false, -65000, 0, sw + 1, sh, true, "Demo"},
      {false, false, false, -65000, 0, sw + 1, sh, true, "Demo"},
      {false, false, true, 0, 0, sw + 1, sh, true, "Demo [DEBUG]"},
      {true, false, true, 0, 0, sw + 1, sh, true, "Demo [DEBUG]"},
  };
  // Each case resets the setup and builds a new window, so no look carries over from the case
  // before.
  for (const Case& c : cases) {
    ResetSetup();
    TfMain main(c.debug);
    TheSetup().Look.Caption = "Demo";
    TheSetup().Look.Show = c.show;
    TheSetup().Look.ShowCaption = c.showCaption;
    main.ApplyLook();
    const std::string name = std::string("show=") + (c.show ? "1" : "0") + " caption=" + (c.showCaption ? "1" : "0") +
                             " debug=" + (c.debug ? "1" : "0");
    // The value -65000 marks the off-screen cases. Only the position matters there: the whole
    // window must lie left of the screen's edge.
    if (c.left == -65000) {
      // Asked for -65000; the platform keeps window coordinates within 16 bits.
      EXPECT_LE(main.Left() + main.Width(), 0) << name;
    } else {
      EXPECT_EQ(main.Left(), c.left) << name;
    }
    EXPECT_EQ(main.Top(), c.top) << name;
    EXPECT_EQ(main.Width(), c.width) << name;
    EXPECT_EQ(main.Height(), c.height) << name;
    // The caption bar is checked twice, once in the window style and once in the ShowCaption
    // control, and both must agree with the case.
    const LONG style = GetWindowLongA(main.Handle(), GWL_STYLE);
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.captionBar) << name;
    EXPECT_EQ(main.ShowCaption.Visible(), c.captionBar) << name;
    EXPECT_EQ(main.Caption(), c.caption) << name;
  }
}

// The caption bar taken off and put back changes the window's height by the
// caption's height at the window's own DPI, also after the window moved to
// a monitor of another DPI.
TEST(Titlebar, TheCaptionHeightIsTheWindowsDpis) {
  ui::Form form({.caption = "Bar", .clientWidth = 300, .clientHeight = 200});
  TTitlebar bar(form);
  RECT proposed{0, 0, 480, 400};
  // Sends the same message the platform sends on a move to another monitor: 144 DPI in both words
  // of wParam and a proposed rectangle in lParam.
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&proposed));
  ASSERT_EQ(form.Dpi(), 144);
  // The caption height the window should use at 144 DPI, against which the height change is
  // measured.
  const int caption = ui::SystemMetricForDpi(SM_CYCAPTION, 144);
  EXPECT_GT(caption, GetSystemMetrics(SM_CYCAPTION));  // the system's own is 96 DPI's here
  const int height = form.Height();
  bar.SetVisible(false);
  EXPECT_EQ(form.Height(), height - caption);
  bar.SetVisible(true);
  EXPECT_EQ(form.Height(), height);
}

TEST(MainForm, LabelsFollowTheLogo) {
  const testing::TempFolder temp;
  ForceFolders(temp.Path("img"));
  WriteWholeFile(temp.Path("logo.bmp"), Bitmap(40, 30));
  WriteWholeFile(temp.Path("img\\logo.bmp"), Bitmap(20, 30));
  const testing::TempFolder outside("outside");
  WriteWholeFile(outside.Path("logo.bmp"), Bitmap(40, 30));
  // A relative path that climbs out of the temp folder into the other folder; its expected left of
  // 8 shows that such a logo is not placed.
  const std::string escaping = "..\\" + ExtractFileName(RemoveBackslash(outside.Path())) + "\\logo.bmp";
  struct Case {
    std::string logo;
    int labelsLeft;
  } cases[] = {{"logo.bmp", 50}, {"img\\logo.bmp", 30}, {"missing.bmp", 8}, {"", 8}, {escaping, 8}};
  for (const Case& c : cases) {
    ResetSetup();
    TfMain main(false);
    TheSetup().State.TempFolder = temp.Path();
    TheSetup().Look.Logo = c.logo;
    TheSetup().Look.Title.FontSize = 20;
    main.ApplyLook();
    EXPECT_EQ(main.lbl.Left(), c.labelsLeft) << c.logo;
    EXPECT_EQ(main.lbl2.Left(), c.labelsLeft) << c.logo;
    EXPECT_EQ(main.lblCr.Left(), c.labelsLeft) << c.logo;
    // The second label's top is 8, plus the title's size of 20, plus a gap of 10, which gives 38.
    EXPECT_EQ(main.lbl2.Top(), 8 + 20 + 10) << c.logo;  // the point size counts as pixels
    EXPECT_EQ(main.lblCr.Top(), main.Height() - 50) << c.logo;
  }
}

TEST(MainForm, CaptionFontStyleFlags) {
  struct Case {
    const char* style;
    bool bold, italic, underline, strikeOut;
  } cases[] = {
      {"1010", true, false, true, false}, {"1", true, false, false, false},     {"0101x", false, true, false, true},
      {"", false, false, false, false},   {"2222", false, false, false, false},
  };
  for (const Case& c : cases) {
    // Only the style text varies between cases; the point size must stay 12 whatever the style
    // says.
    const ui::FontInfo font = CaptionFont({"t", "Arial", 12, 0, c.style});
    EXPECT_EQ(font.bold, c.bold) << c.style;
    EXPECT_EQ(font.italic, c.italic) << c.style;
    EXPECT_EQ(font.underline, c.underline) << c.style;
    EXPECT_EQ(font.strikeOut, c.strikeOut) << c.style;
    EXPECT_EQ(font.points, 12);
  }
}

TEST(MainForm, BackgroundBufferReplicatesTheGradientStrip) {
  ResetSetup();
  TfMain main(false);
  TheSetup().Look.Color1 = 0x0000FF;
  TheSetup().Look.Color2 = 0x00FF00;
  TheSetup().Look.Color3 = static_cast<int32_t>(0x80000005u);  // split as stored: red 5
  main.ApplyLook();
  // An odd width and height, so the copy of the strip is checked on a size that is not a round
  // number.
  main.grBk.SetBounds(0, 0, 37, 601);
  HDC buffer = main.grBk.BufferDC();
  // The colour each row should have, computed by the same function the control uses.
  const auto expected = LineGradientColors(601, main.grBk.Gradient());
  // Every 25th row is sampled at both edges, because each row is one colour across the whole
  // width.
  for (int y = 0; y < 601; y += 25) {
    EXPECT_EQ(GetPixel(buffer, 0, y), expected[static_cast<size_t>(y)]) << y;
    EXPECT_EQ(GetPixel(buffer, 36, y), expected[static_cast<size_t>(y)]) << y;
  }
  // COLORREF is 0x00BBGGRR, so the top row is pure red, which is Color1.
  EXPECT_EQ(GetPixel(buffer, 20, 0), 0x0000FFu);
  // The last row repeats the row above it.
  EXPECT_EQ(GetPixel(buffer, 20, 600), GetPixel(buffer, 20, 599));
}

// TMP and TEMP point at a folder for as long as it lives.
class TempDirOverride {
 public:
  explicit TempDirOverride(const std::string& folder) {
    for (const char* name : {"TMP", "TEMP"}) SetEnvironmentVariableA(name, folder.c_str());
  }
  ~TempDirOverride() {
    // An empty saved value passes nullptr, which deletes the variable instead of setting it to an
    // empty text.
    for (size_t i = 0; i < 2; ++i) SetEnvironmentVariableA(kNames[i], saved_[i].empty() ? nullptr : saved_[i].c_str());
  }

 private:
  static constexpr const char* kNames[2] = {"TMP", "TEMP"};
  // Member initializers run before the constructor body, so the old values are read before the
  // constructor overwrites them.
  std::string saved_[2] = {Get(kNames[0]), Get(kNames[1])};
  static std::string Get(const char* name) {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, buffer, MAX_PATH);
    // GetEnvironmentVariableA returns 0 when the variable is unset, or the needed size when the
    // buffer is too small. Both cases are saved as empty.
    return length < MAX_PATH ? std::string(buffer, length) : std::string();
  }
};

TEST(MainForm, WhatTheStartupReadingTellsComesAfterTheWizardOpens) {
  struct Case {
    const char* name;
    std::vector<PackageFile> package;
    const char* box;
    bool placed;  // the window took its place from the script
  } cases[] = {
      {"a Groups value that is not a number",
       {{"Setup.idx", "setup.zpk",
         "[Background]\r\nCaption=Broken\r\n[Files]\r\nComponents=1\r\nC1=A\r\n[A]\r\nGroups=11x\r\n"}},
       "'x' is not a valid integer value\r\n[A] Groups is '11x': three digits 0 or 1.",
       true},
      {"a script missing from the package",
       {{"Setup.idx", "//README", "r"}},
       "Error 09-0: SETUP.ZYZ / SETUP.IDX corrupted. Please obtain a new copy of the installation package",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempFolder source("source"), temp("temp");
    WritePackage(source.Path(), c.package);
    const ui::SourceFolderOverride sourceFolder(source.Path());
    // TMP and TEMP point into this case's own folder, so the temp folder the setup creates is
    // removed at the case's end.
    const TempDirOverride tempDir(temp.Path());
    ResetSetup();
    ui::MessageBoxScript boxes;
    TfMain main(false);
    // The value 99 stays only if the hook never runs, so in that case the check against 0 fails.
    size_t boxesWhenTheWizardOpened = 99;
    bool opened = false;
    // Counts the boxes already shown when the wizard opens. A count of 0 proves the error box
    // comes afterwards.
    main.OnStartupDone = [&] {
      opened = true;
      boxesWhenTheWizardOpened = boxes.Shown().size();
    };
    main.Show();
    // Pumps messages until the startup reading has shown its first box; a timeout stops the case.
    ASSERT_TRUE(testing::PumpUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_TRUE(opened);
    EXPECT_EQ(boxesWhenTheWizardOpened, 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.box);
    // The broken script was still read far enough for its caption and position to be applied
    // before the error.
    if (c.placed) {
      EXPECT_EQ(main.Left(), 0);
      EXPECT_EQ(main.Caption(), "Broken");
      EXPECT_FALSE(main.MD.Visible());
    } else {
      EXPECT_LT(main.Left(), 0);  // stays off-screen with its design look
    }
    main.Hide();
    // Removes the temp folder the setup recorded in its state, so the next case starts without it.
    RemoveTree(TheSetup().State.TempFolder);
  }
}

TEST(MainForm, BillboardReplacesTheCaptionsWhileShown) {
  TfMain main(false);
  // The sample's billboard, a GIF of one frame; Wine shows the host's root as Z:.
  std::string bill = std::string("Z:") + ZPK_SAMPLE_BILLBOARD;
  // Replaces forward slashes in the host path with backslashes, giving a Windows path under Z:.
  for (char& c : bill)
    if (c == '/') c = '\\';
  main.ShowBillboard(bill);
  EXPECT_FALSE(main.lbl.Visible());
  EXPECT_FALSE(main.lbl2.Visible());
  EXPECT_FALSE(main.lblCr.Visible());
  EXPECT_TRUE(main.imgGif.Visible());
  EXPECT_EQ(main.imgGif.Left(), 0);
  EXPECT_EQ(main.imgGif.Top(), 0);
  EXPECT_EQ(main.imgGif.Width(), 400);  // sized to the picture
  EXPECT_EQ(main.imgGif.GetPicture().FrameCount(), 1);
  main.HideBillboard();
  EXPECT_TRUE(main.lbl.Visible() && main.lbl2.Visible() && main.lblCr.Visible());
  EXPECT_FALSE(main.imgGif.Visible());
  // A missing file shows no picture.
  main.ShowBillboard("C:\\no such folder\\bill.gif");
  // A missing file leaves the picture hidden, as before the call.
  EXPECT_FALSE(main.imgGif.Visible());
}

// Both sit in the top-left corner; while files are copied the billboard is
// the one seen, the logo below it.
TEST(MainForm, TheBillboardIsInFrontOfTheLogo) {
  const testing::TempFolder temp;
  WriteWholeFile(temp.Path("logo.bmp"), Bitmap(40, 30));  // grey 0x404040
  ResetSetup();
  TfMain main(false);
  TheSetup().State.TempFolder = temp.Path();
  TheSetup().Look.Logo = "logo.bmp";
  main.ApplyLook();
  // Stops the test unless the logo really loaded, so that the pixel checks below compare two
  // overlapping pictures.
  ASSERT_EQ(main.imgLogo.Width(), 40);
  std::string bill = std::string("Z:") + ZPK_SAMPLE_BILLBOARD;
  for (char& c : bill)
    if (c == '/') c = '\\';
  main.ShowBillboard(bill);
  ASSERT_TRUE(main.imgGif.Visible());

  // The window's surface over the logo's place, and the billboard drawn alone.
  const HDC screen = GetDC(nullptr);
  // Two 50 by 40 memory surfaces, big enough for the 40 by 30 logo: one for the window's painting,
  // one for the billboard alone.
  ui::MemoryDc surface(screen), alone(screen);
  ui::Bitmap surfaceBits(CreateCompatibleBitmap(screen, 50, 40)), aloneBits(CreateCompatibleBitmap(screen, 50, 40));
  ReleaseDC(nullptr, screen);
  ui::Selection s1(surface.Get(), surfaceBits.Get()), s2(alone.Get(), aloneBits.Get());
  // Paints the window's own surface for the logo's corner into the first buffer.
  main.PaintSurface(surface.Get(), 0, 0, RECT{0, 0, 50, 40});
  main.imgGif.GetPicture().Draw(alone.Get(), 0, 0, main.imgGif.Frame());
  for (const POINT p : {POINT{10, 12}, POINT{24, 21}, POINT{40, 32}}) {
    const COLORREF billboard = GetPixel(alone.Get(), p.x, p.y);
    ASSERT_NE(billboard, 0x404040u) << p.x << "," << p.y;  // the point tells the two apart
    // Where the billboard's pixel differs from the grey logo, the window shows the billboard's
    // colour, so the billboard is drawn over the logo.
    EXPECT_EQ(GetPixel(surface.Get(), p.x, p.y), billboard) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace zpk
