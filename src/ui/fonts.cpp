#include "ui/fonts.h"

#include <memory>
#include <vector>

#include "common/strings.h"
#include "common/unicode.h"
#include "common/wide.h"
#include "ui/handles.h"

namespace zpk::ui {

int FontInfo::PixelHeight() const { return points != 0 ? -MulDiv(points, 96, 72) : height; }

HFONT GetFont(const FontInfo& info, int dpi) {
  struct Entry {
    FontInfo info;
    int dpi;
    Font font;
  };
  // Few distinct fonts exist in a run; a linear search is the cheapest cache.
  static std::vector<std::unique_ptr<Entry>> cache;
  for (const auto& e : cache)
    if (e->dpi == dpi && e->info == info) return e->font.Get();
  if (dpi != 96 && SameTextAscii(info.face, "MS Sans Serif")) return GetFont(WithAllScripts(info), dpi);
  LOGFONTW lf{};
  // Rounded towards zero: a text may grow a little less than the boxes
  // laid out for it, never more (8 points at 144 DPI are 16 pixels, not
  // the 16.5 that scaling the 11 of 96 DPI would round up to 17).
  lf.lfHeight = dpi == 96 ? info.PixelHeight() : info.points != 0 ? -(info.points * dpi / 72) : info.height * dpi / 96;
  lf.lfWeight = info.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = info.italic;
  lf.lfUnderline = info.underline;
  lf.lfStrikeOut = info.strikeOut;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, Wide(info.face).c_str(), LF_FACESIZE);
  auto e = std::make_unique<Entry>(Entry{info, dpi, Font(CreateFontIndirectW(&lf))});
  HFONT font = e->font.Get();
  cache.push_back(std::move(e));
  return font;
}

bool ShowsText(const FontInfo& info, std::string_view text) {
  if (IsAscii(text) || !SameTextAscii(info.face, "MS Sans Serif")) return true;
  bool lossless = false;
  Utf8ToCodePage(text, 0, &lossless);
  return lossless;
}

FontInfo WithAllScripts(FontInfo info) {
  info.face = "MS Shell Dlg";
  return info;
}

HFONT GetFontFor(const FontInfo& info, std::string_view text, int dpi) {
  return GetFont(ShowsText(info, text) ? info : WithAllScripts(info), dpi);
}

SIZE TextExtent(HFONT font, const std::string& text) {
  MemoryDc dc;
  Selection sel(dc.Get(), font);
  SIZE size{};
  const std::wstring wide = Wide(text);
  GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size;
}

}  // namespace zpk::ui
