#include "ui/picture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "common/files.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "ui/form.h"

namespace zpk::ui {
namespace {

// Two frames of 4 x 4 and 50 ms each: all red, then a 2 x 2 blue piece at
// (1, 1) drawn over the first.
const unsigned char kTwoFrameGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x21, 0xf9, 0x04, 0x04, 0x05, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45,
    0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02,
    0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x04, 0x05, 0x00, 0x00, 0x00, 0x2c, 0x01, 0x00, 0x01, 0x00,
    0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x02, 0x84, 0x51, 0x00, 0x3b};

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

std::string WriteTemp(const std::string& name, const std::string& data) {
  std::string path = GetTempDir() + name;
  WriteWholeFile(path, data);
  return path;
}

// A 2 x 2 bitmap file: green, blue / red, green (bottom-up rows, 24 bits).
std::string TwoByTwoBmp() {
  std::string file(54 + 16, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  const unsigned char rows[16] = {0, 0,   255, 0,   255, 0, 0, 0,   // bottom row: red, green (+2 padding)
                                  0, 255, 0,   255, 0,   0, 0, 0};  // top row: green, blue
  std::memcpy(&file[54], rows, 16);
  return file;
}

COLORREF DrawnPixel(const Picture& p, int frame, int x, int y) {
  Surface s(p.Width(), p.Height());
  s.Fill(RGB(255, 255, 255));
  p.Draw(s.Dc(), 0, 0, frame);
  GdiFlush();
  return s.Pixel(x, y);
}

TEST(Picture, LoadsTheFileKindsByExtension) {
  Picture bmp;
  ASSERT_TRUE(bmp.LoadFromFile(WriteTemp("zpk_pic.BMP", TwoByTwoBmp())));
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.FrameCount(), 1);
  EXPECT_EQ(DrawnPixel(bmp, 0, 0, 0), kGreen);
  EXPECT_EQ(DrawnPixel(bmp, 0, 1, 0), kBlue);
  EXPECT_EQ(DrawnPixel(bmp, 0, 0, 1), kRed);

  // A metafile made here, 2 x 1 cm.
  std::string emf = GetTempDir() + "zpk_pic.emf";
  RECT frame{0, 0, 2000, 1000};
  HDC dc = CreateEnhMetaFileA(nullptr, emf.c_str(), &frame, nullptr);
  FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  Picture meta;
  ASSERT_TRUE(meta.LoadFromFile(emf));
  EXPECT_EQ(meta.Width(), MulDiv(2000, 96, 2540));
  EXPECT_EQ(meta.Height(), MulDiv(1000, 96, 2540));

  Picture none;
  EXPECT_FALSE(none.LoadFromFile(GetTempDir() + "zpk_missing.gif"));
  EXPECT_FALSE(none.LoadFromFile(WriteTemp("zpk_pic.txt", "not a picture")));
  EXPECT_FALSE(none.LoadFromFile(WriteTemp("zpk_bad.gif", "GIF89a broken")));
  EXPECT_TRUE(none.Empty());
}

// The logo and the billboard are found by their paths as they are: a folder
// named in Cyrillic, CJK and full-width letters, and one past the plain
// form's 260 characters.
TEST(Picture, LoadsFromFoldersOutsideTheCodePageAndPastThePlainPathLimit) {
  const std::string emfSource = GetTempDir() + "zpk_source.emf";
  RECT frame{0, 0, 2000, 1000};
  DeleteEnhMetaFile(CloseEnhMetaFile(CreateEnhMetaFileA(nullptr, emfSource.c_str(), &frame, nullptr)));
  const std::string emf = ReadWholeFile(emfSource);
  DeleteFileAt(emfSource);
  const std::string gif(reinterpret_cast<const char*>(kTwoFrameGif), sizeof(kTwoFrameGif));
  const testing::TempFolder temp;
  std::string deep = temp.Path();
  while (deep.size() < 300) deep += std::string(40, 'd') + "\\";
  for (const std::string& folder :
       {temp.Path("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xE4\xB8\xAD\xE6\x96\x87 \xEF\xBC\xA7\xEF\xBD\x81\\"), deep}) {
    SCOPED_TRACE(folder);
    ForceFolders(folder);
    WriteWholeFile(folder + "logo.bmp", TwoByTwoBmp());
    WriteWholeFile(folder + "logo.emf", emf);
    WriteWholeFile(folder + "billboard.bin", gif);
    Picture bmp, meta, billboard;
    ASSERT_TRUE(bmp.LoadFromFile(folder + "logo.bmp"));
    EXPECT_EQ(DrawnPixel(bmp, 0, 1, 0), kBlue);
    ASSERT_TRUE(meta.LoadFromFile(folder + "logo.emf"));
    EXPECT_EQ(meta.Width(), MulDiv(2000, 96, 2540));
    ASSERT_TRUE(billboard.LoadFromFile(folder + "billboard.bin", Picture::Kind::Gif));
    EXPECT_EQ(billboard.FrameCount(), 2);
  }
}

TEST(Picture, AGifKeepsEveryFrameComposedOverThePreviousOne) {
  Picture gif;
  // The billboard is loaded as a GIF whatever its name.
  std::string data(reinterpret_cast<const char*>(kTwoFrameGif), sizeof(kTwoFrameGif));
  ASSERT_TRUE(gif.LoadFromFile(WriteTemp("zpk_billboard.bin", data), Picture::Kind::Gif));
  ASSERT_EQ(gif.FrameCount(), 2);
  EXPECT_EQ(gif.Width(), 4);
  EXPECT_EQ(gif.Height(), 4);
  EXPECT_EQ(gif.FrameDelay(0), 50u);
  EXPECT_EQ(DrawnPixel(gif, 0, 1, 1), kRed);
  EXPECT_EQ(DrawnPixel(gif, 1, 1, 1), kBlue);
  EXPECT_EQ(DrawnPixel(gif, 1, 2, 2), kBlue);
  EXPECT_EQ(DrawnPixel(gif, 1, 3, 3), kRed);  // outside the second piece: the first frame
  EXPECT_EQ(DrawnPixel(gif, 1, 0, 0), kRed);
}

// A GIF of `frames` red 1 x 1 pieces at the top left of a logical screen
// of w x h pixels.
std::string SmallFramesGif(uint16_t w, uint16_t h, int frames) {
  std::string gif = "GIF89a";
  auto put16 = [&](uint16_t v) { gif += char(v & 0xFF), gif += char(v >> 8); };
  put16(w);
  put16(h);
  gif += std::string("\x80\x00\x00\xff\x00\x00\x00\x00\x00", 9);  // two colours: red, black
  for (int i = 0; i < frames; ++i) {
    gif += std::string("\x21\xf9\x04\x00\x05\x00\x00\x00", 8);  // 50 ms
    gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif += std::string("\x02\x02\x44\x01\x00", 5);  // colour 0
  }
  return gif + "\x3b";
}

// The header's claims decide what composing the frames allocates; a picture
// from the package beyond the bounds is shown as its first frame, or not at
// all, and never costs more than the bounds.
TEST(Picture, AGifBeyondTheBoundsIsCutDownOrRefused) {
  struct Case {
    const char* name;
    uint16_t w, h;
    int frames;
    bool loads;
    int frameCount;
  } cases[] = {
      {"small animation", 4, 4, 3, true, 3},
      {"screen at the bound", 4096, 4096, 1, true, 1},
      {"screen of 65535 x 65535", 65535, 65535, 1, false, 0},
      {"screen one wider than the bound", 4097, 16, 2, false, 0},
      {"screen one higher than the bound", 16, 4097, 2, false, 0},
      {"frames within the pixel budget", 1024, 1024, 16, true, 16},
      {"frames beyond the pixel budget", 1024, 1024, 17, true, 1},
      {"as many frames as allowed", 2, 2, 1000, true, 1000},
      {"too many frames", 2, 2, 1001, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture gif;
    ASSERT_EQ(gif.LoadFromFile(WriteTemp("zpk_bounds.gif", SmallFramesGif(c.w, c.h, c.frames))), c.loads);
    EXPECT_EQ(gif.FrameCount(), c.frameCount);
    EXPECT_EQ(gif.Empty(), !c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(gif.Width(), c.w);
    EXPECT_EQ(gif.Height(), c.h);
    EXPECT_EQ(DrawnPixel(gif, 0, 0, 0), kRed);
  }
}

TEST(PictureBox, AnimatesAGifInALoop) {
  Form host({.caption = "Gif", .clientWidth = 50, .clientHeight = 50});
  ShowWindow(host.Handle(), SW_SHOWNOACTIVATE);
  PictureBox box(&host, {5, 5, 0, 0});
  std::string data(reinterpret_cast<const char*>(kTwoFrameGif), sizeof(kTwoFrameGif));
  ASSERT_TRUE(box.LoadFromFile(WriteTemp("zpk_anim.gif", data)));
  EXPECT_EQ(box.Width(), 4);  // sized to the picture
  EXPECT_EQ(box.Frame(), 0);
  EXPECT_TRUE(testing::PumpUntil([&] { return box.Frame() == 1; }));
  EXPECT_TRUE(testing::PumpUntil([&] { return box.Frame() == 0; }));  // and round again
}

}  // namespace
}  // namespace zpk::ui
