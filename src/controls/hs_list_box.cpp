/*
 * Keeps the list box's horizontal extent equal to its widest item. WndProc watches the add,
 * insert, delete and reset messages before passing each one to the default procedure.
 * maxItemWidth_ caches the widest width, so an add needs one measurement and a delete rescans only
 * when the widest item goes.
 */
#include "controls/hs_list_box.h"

#include <algorithm>

#include "common/wide.h"
#include "ui/handles.h"

namespace zpk {

THSListBox::THSListBox(ui::Container* parent, const ui::Place& place, ui::ListBoxArgs args)
    : ListBox(parent, place, args) {}

int THSListBox::ItemWidth(const std::string& text) const { return WideItemWidth(Wide(text).c_str()); }

int THSListBox::WideItemWidth(const wchar_t* text) const {
  ui::WindowDc dc(Handle());
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  // When WM_GETFONT returns null (no font set), the system font is measured instead.
  ui::Selection sel(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SIZE s{};
  GetTextExtentPoint32W(dc.Get(), text, lstrlenW(text), &s);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  // The average character width is added as a margin: a 120-pixel text in a font averaging 7
  // pixels gives 127.
  return s.cx + tm.tmAveCharWidth;
}

void THSListBox::SetExtent(int width) { DefaultProc(LB_SETHORIZONTALEXTENT, width, 0); }

void THSListBox::ApplyDpi() {
  ListBox::ApplyDpi();
  maxItemWidth_ = 0;
  for (int i = 0; i < Count(); ++i) maxItemWidth_ = std::max(maxItemWidth_, ItemWidth(Item(i)));
  SetExtent(maxItemWidth_);
}

LRESULT THSListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // The window is a wide one: the item arrives as UTF-16.
      int width = WideItemWidth(lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
      if (width > maxItemWidth_) {
        maxItemWidth_ = width;
        SetExtent(width);
      }
      break;
    }
    case LB_DELETESTRING: {
      int index = static_cast<int>(wp), count = Count();
      // A bad index is left to the list box, which refuses it.
      if (index < 0 || index >= count) break;
      // Only removing an item as wide as the maximum can lower it. The rescan skips that index
      // because the item stays in the list until DefaultProc runs below.
      if (ItemWidth(Item(index)) == maxItemWidth_) {
        maxItemWidth_ = 0;
        for (int i = 0; i < count; ++i)
          if (i != index) maxItemWidth_ = std::max(maxItemWidth_, ItemWidth(Item(i)));
        SetExtent(maxItemWidth_);
      }
      break;
    }
    case LB_RESETCONTENT:
      maxItemWidth_ = 0;
      SetExtent(0);
      break;
  }
  return DefaultProc(msg, wp, lp);
}

}  // namespace zpk
