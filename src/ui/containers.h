// Windowed containers: panel, group box and the page container that shows
// one of several named pages. Controls are placed on them by passing the
// container (or a page) as their parent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace zpk::ui {

enum class PanelBevel { None, Raised, Lowered };

struct PanelArgs {
  std::optional<FontInfo> font = {};
  PanelBevel bevel = PanelBevel::None;
  bool visible = true;
};

class Panel : public ContainerControl {
 public:
  Panel(Container* parent, const Place& place, PanelArgs args = {});

 protected:
  void PaintBackground(HDC dc, const RECT& area) override;

 private:
  PanelBevel bevel_;
};

struct GroupBoxArgs {
  std::string caption = {};
  std::optional<FontInfo> font = {};
  bool visible = true;
};

// An etched frame with its caption on the top edge.
class GroupBox : public ContainerControl {
 public:
  GroupBox(Container* parent, const Place& place, GroupBoxArgs args = {});

 protected:
  void PaintBackground(HDC dc, const RECT& area) override;
};

// One page of a PageControl: a container that fills it.
class Page : public ContainerControl {
 public:
  Page(Container* parent, const Place& place, std::string name);
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

struct PageControlArgs {
  std::vector<std::string> pages = {};  // the page names, in order
  std::optional<FontInfo> font = {};
};

// Shows exactly one of its pages; no tabs (the windows move between pages
// in code).
class PageControl : public ContainerControl {
 public:
  PageControl(Container* parent, const Place& place, PageControlArgs args);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Page& PageAt(int index) { return *pages_.at(index); }
  // The page of that name; std::out_of_range when there is none.
  Page& PageNamed(const std::string& name);
  int PageIndex() const { return index_; }
  const std::string& ActivePageName() const { return pages_.at(index_)->Name(); }
  void SetPageIndex(int index);

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  int index_ = 0;
};

}  // namespace zpk::ui
