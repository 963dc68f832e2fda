// Fonts by face and size, one cached font object per distinct description
// and DPI.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/dpi.h"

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

// The cached font object for a description at a DPI (its height for that
// DPI, rounded towards zero); it lives until the process ends. Above 96 DPI
// the raster "MS Sans Serif", which has no letters of those sizes, is drawn
// in its TrueType twin, the dialog face.
HFONT GetFont(const FontInfo& info, int dpi);

// Whether `info`'s face has the letters of `text`: the raster "MS Sans
// Serif" holds only those of the ANSI code page; the other faces are
// TrueType ones, which the platform links to fonts for other scripts.
bool ShowsText(const FontInfo& info, std::string_view text);
// The same font in the platform's TrueType dialog face ("MS Shell Dlg":
// Microsoft Sans Serif, the raster face's twin, with the other scripts).
FontInfo WithAllScripts(FontInfo info);
// The font for showing `text`: `info`, or its twin in the dialog face.
HFONT GetFontFor(const FontInfo& info, std::string_view text, int dpi);

// Width and height of a text in a font.
SIZE TextExtent(HFONT font, const std::string& text);

}  // namespace zpk::ui
