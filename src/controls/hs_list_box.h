// THSListBox: a list box whose horizontal scroll range follows the width of
// its widest item through every add, insert, delete and clear.
#pragma once

#include <string>

#include "ui/list_controls.h"

namespace zpk {

class THSListBox : public ui::ListBox {
 public:
  THSListBox(ui::Container* parent, const ui::Place& place, ui::ListBoxArgs args = {});

  // The widest item's width in pixels as last measured; 0 when created.
  int MaxItemWidth() const { return maxItemWidth_; }
  // The text extent of `text` in the window's own font plus the font's
  // average character width.
  int ItemWidth(const std::string& text) const;
  // A new DPI brings a new font: every item is measured anew.
  void ApplyDpi() override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int WideItemWidth(const wchar_t* text) const;
  void SetExtent(int width);
  int maxItemWidth_ = 0;
};

}  // namespace zpk
