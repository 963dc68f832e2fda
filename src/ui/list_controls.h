// List controls: list box, combo box (edit with drop-down list, or list
// only) and the check-list box whose marks the user toggles.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace zpk::ui {

struct ListBoxArgs {
  std::optional<FontInfo> font = {};
  bool sorted = false;
  bool visible = true;
};

// The items are added, inserted, deleted and cleared through the list box's
// own messages, so a subclass that watches those sees every change.
class ListBox : public Control {
 public:
  ListBox(Container* parent, const Place& place, ListBoxArgs args = {});

  int Count() const;
  std::string Item(int index) const;
  std::vector<std::string> Items() const;
  int Add(const std::string& item);
  void Insert(int index, const std::string& item);
  void Delete(int index);
  void Clear();
  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);

  void OnCommand(WORD code) override;
  std::function<void()> OnClick;  // the selection changed (click or keys)
  std::function<void()> OnDblClick;
  std::function<void()> OnEnter;  // the list receives the focus (Tab, a click, code)

 protected:
  ListBox(Container* parent, const Place& place, DWORD extraStyle, ListBoxArgs args);
};

// A list box with a check mark in front of each item. A click on the mark
// or the space bar toggles it and runs OnClickCheck; assign one handler to
// OnClick and OnClickCheck to hear about both. Screen readers see each item
// as a check box with its mark; a fixed item's mark is read-only there (the
// owner keeps it set).
class CheckListBox : public ListBox, public AccessibleSource {
 public:
  CheckListBox(Container* parent, const Place& place, ListBoxArgs args = {});
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  bool Fixed(int index) const;
  void SetFixed(int index, bool fixed);
  std::function<void()> OnClickCheck;
  // Where an item's check mark is drawn in its rectangle: margins of the
  // window's DPI around a box as high as the item allows.
  RECT MarkRect(const RECT& item) const;
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;
  void ApplyDpi() override;

  bool AccessibleSelf(AccessibleFacts& facts) const override;
  int AccessibleParts() const override { return Count(); }
  void AccessiblePart(int index, AccessibleFacts& facts) const override;
  bool PartsAreChildren() const override { return true; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Toggle(int index);
  // The items' height from the window's font.
  void FitItemHeight();
  int itemHeight_ = 0;
  // The item's data: the mark and the fixed flag.
  LRESULT Flags(int index) const;
  void SetFlag(int index, LRESULT flag, bool on);
};

struct ComboBoxArgs {
  std::optional<FontInfo> font = {};
  bool listOnly = false;  // false: an edit field with a drop-down list
  int dropDownHeight = 150;
  bool visible = true;
};

class ComboBox : public Control {
 public:
  ComboBox(Container* parent, const Place& place, ComboBoxArgs args = {});

  int Count() const;
  std::string Item(int index) const;
  int Add(const std::string& item);
  void Clear();
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const;
  void SetItemIndex(int index);

  void OnCommand(WORD code) override;
  // On every change of the text: typing, or choosing from the list (Text()
  // already holds the chosen item then).
  std::function<void()> OnChange;
};

}  // namespace zpk::ui
