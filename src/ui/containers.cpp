/*
 * Builds three containers on ContainerControl. Panel adds an optional bevel over the background,
 * and GroupBox an etched frame with its caption. PageControl owns one hidden Page per name and
 * shows one page at a time by toggling visibility.
 */
#include "ui/containers.h"

#include <stdexcept>

#include "common/wide.h"
#include "ui/handles.h"

namespace zpk::ui {

Panel::Panel(Container* parent, const Place& place, PanelArgs args)
    : ContainerControl(parent, place, 0, 0, "", args.font, args.visible), bevel_(args.bevel) {}

void Panel::PaintBackground(HDC dc, const RECT& area) {
  Container::PaintBackground(dc, area);
  if (bevel_ == PanelBevel::None) return;
  RECT r{};
  GetClientRect(Handle(), &r);
  // The edge spans the whole client rectangle, whatever part `area` covers.
  DrawEdge(dc, &r, bevel_ == PanelBevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
}

GroupBox::GroupBox(Container* parent, const Place& place, GroupBoxArgs args)
    : ContainerControl(parent, place, 0, 0, args.caption, args.font, args.visible) {}

void GroupBox::PaintBackground(HDC dc, const RECT& area) {
  Container::PaintBackground(dc, area);
  Selection sel(dc, WindowFont());
  const std::wstring caption = Wide(Text());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The frame runs through the middle of the caption's line.
  RECT frame{};
  GetClientRect(Handle(), &frame);
  frame.top = tm.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption.empty()) return;
  SIZE s{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &s);
  const int indent = Scale(8);
  RECT text{indent, 0, indent + s.cx + 4, tm.tmHeight};
  // The box is filled with the container's colour to hide the frame behind the caption, 2 pixels
  // wider than the text on each side: with indent 8 and text 40 wide it runs from 8 to 52 and the
  // text starts at 10.
  FillRect(dc, &text, CachedBrush(Color()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  text.left += 2;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_LEFT | DT_SINGLELINE);
}

Page::Page(Container* parent, const Place& place, std::string name)
    : ContainerControl(parent, place, 0, 0, "", {}, false), name_(std::move(name)) {}

PageControl::PageControl(Container* parent, const Place& place, PageControlArgs args)
    : ContainerControl(parent, place, 0, 0, "", args.font, true) {
  // Each page is created hidden at the control's full design size, in the order of the names.
  for (const auto& name : args.pages)
    pages_.push_back(std::make_unique<Page>(this, Place{0, 0, place.width, place.height}, name));
  if (!pages_.empty()) pages_[0]->SetVisible(true);
}

Page& PageControl::PageNamed(const std::string& name) {
  // The first match wins when names repeat.
  for (auto& p : pages_)
    if (p->Name() == name) return *p;
  throw std::out_of_range("no page " + name);
}

void PageControl::SetPageIndex(int index) {
  if (index < 0 || index >= PageCount() || index == index_) return;
  // Shown before the old page is hidden, so a page is always visible; an index out of range or
  // already active is ignored.
  pages_[index]->SetVisible(true);
  pages_[index_]->SetVisible(false);
  index_ = index;
}

}  // namespace zpk::ui
