// Fonts by face and size, one cached font object per distinct description,
// and the one pixel-scaling function of the layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zpk::ui {

// A font by face and either a pixel height (negative: character height, as
// the platform takes it) or a point size at 96 dots per inch.
struct FontInfo {
  std::string face = "MS Sans Serif";
  int height = 0;  // used when points is 0
  int points = 8;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  // The platform height: -MulDiv(points, 96, 72) for a point size.
  int PixelHeight() const;
  bool operator==(const FontInfo&) const = default;
};

// Shorthands for the two ways the windows give their fonts.
inline FontInfo FontPoints(std::string face, int points, bool bold = false) {
  FontInfo f;
  f.face = std::move(face);
  f.points = points;
  f.bold = bold;
  return f;
}
inline FontInfo FontHeight(std::string face, int height, bool bold = false) {
  FontInfo f;
  f.face = std::move(face);
  f.height = height;
  f.points = 0;
  f.bold = bold;
  return f;
}

// The cached font object for a description; it lives until the process ends.
HFONT GetFont(const FontInfo& info);

// Whether `info`'s face has the letters of `text`: the raster "MS Sans
// Serif" holds only those of the ANSI code page; the other faces are
// TrueType ones, which the platform links to fonts for other scripts.
bool ShowsText(const FontInfo& info, std::string_view text);
// The same font in the platform's TrueType dialog face ("MS Shell Dlg":
// Microsoft Sans Serif, the raster face's twin, with the other scripts).
FontInfo WithAllScripts(FontInfo info);
// The font for showing `text`: `info`, or its twin in the dialog face.
HFONT GetFontFor(const FontInfo& info, std::string_view text);

// Design pixels (96 dots per inch) to device pixels: the one place where
// high-DPI scaling would be switched on. Identity for now.
int Px(int designPixels);

// Width and height of a text in a font.
SIZE TextExtent(HFONT font, const std::string& text);

}  // namespace zpk::ui
