/*
 * Wraps the LISTBOX and COMBOBOX window classes, reading and changing their items only through the
 * controls' own messages and converting text with Wide and Narrow. CheckListBox is an owner-drawn,
 * fixed-height list box that stores each item's mark and fixed flag as bits in the item's data. It
 * draws the mark and the text itself in OnDrawItem and toggles marks from its own WndProc. Screen
 * readers see each item as a check button. ComboBox copies the chosen item into its edit field
 * before it runs OnChange. The parent delivers notification codes through OnCommand.
 */
#include "ui/list_controls.h"

#include <oleacc.h>

#include "common/wide.h"
#include "ui/handles.h"

namespace zpk::ui {
namespace {

// Asks for the length first, then for the text, into a buffer one character longer to hold the
// terminator. The result is cut to the length that the text message returns. A negative answer to
// either message, as for an index past the end, gives an empty string.
std::wstring ListText(HWND list, int index, UINT lenMsg, UINT textMsg) {
  LRESULT n = SendMessageW(list, lenMsg, index, 0);
  if (n < 0) return L"";
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = SendMessageW(list, textMsg, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return text;
}

}  // namespace

// --- ListBox -----------------------------------------------------------------

ListBox::ListBox(Container* parent, const Place& place, ListBoxArgs args) : ListBox(parent, place, 0, args) {}

// LBS_HASSTRINGS keeps the item text inside the control even when it is owner-drawn, so Item and
// ListText work for CheckListBox too. LBS_NOINTEGRALHEIGHT keeps the exact placed height instead
// of rounding it to whole items.
ListBox::ListBox(Container* parent, const Place& place, DWORD extraStyle, ListBoxArgs args)
    : Control(parent, place, L"LISTBOX",
              WS_GROUP | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                  (args.sorted ? LBS_SORT : 0) | extraStyle,
              WS_EX_CLIENTEDGE, "", args.font, args.visible) {}

int ListBox::Count() const { return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0)); }

std::string ListBox::Item(int index) const { return Narrow(ListText(Handle(), index, LB_GETTEXTLEN, LB_GETTEXT)); }

std::vector<std::string> ListBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0, n = Count(); i < n; ++i) items.push_back(Item(i));
  return items;
}

// Answers the new item's index, which with LBS_SORT is its sorted position, or a negative error
// code. The temporary wide string lives until SendMessageW returns.
int ListBox::Add(const std::string& item) {
  NoteText(item);
  return static_cast<int>(SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str())));
}

// Index -1 appends. LB_INSERTSTRING places the item at the given index even in a sorted list.
void ListBox::Insert(int index, const std::string& item) {
  NoteText(item);
  SendMessageW(Handle(), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(Wide(item).c_str()));
}

void ListBox::Delete(int index) { SendMessageW(Handle(), LB_DELETESTRING, index, 0); }
void ListBox::Clear() { SendMessageW(Handle(), LB_RESETCONTENT, 0, 0); }
int ListBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }
void ListBox::SetItemIndex(int index) { SendMessageW(Handle(), LB_SETCURSEL, index, 0); }

// Each notification code runs at most one handler, and a handler that is not set is skipped.
void ListBox::OnCommand(WORD code) {
  if (code == LBN_SELCHANGE && OnClick) OnClick();
  if (code == LBN_DBLCLK && OnDblClick) OnDblClick();
  if (code == LBN_SETFOCUS && OnEnter) OnEnter();
}

// --- CheckListBox ------------------------------------------------------------

CheckListBox::CheckListBox(Container* parent, const Place& place, ListBoxArgs args)
    : ListBox(parent, place, LBS_OWNERDRAWFIXED, args) {
  // The window exists by now, so LB_SETITEMHEIGHT reaches it.
  FitItemHeight();
}

// The window's font is measured in a scratch memory DC, and the inner braces release the Selection
// and the DC before the message is sent. For example, if Scale(2) answers 3 and the font is 16
// pixels high, the item height is 19.
void CheckListBox::FitItemHeight() {
  // The owner-drawn height is set here: the parent's WM_MEASUREITEM comes
  // during creation, before the control is known to it.
  TEXTMETRICW tm{};
  {
    MemoryDc dc;
    Selection sel(dc.Get(), WindowFont());
    GetTextMetricsW(dc.Get(), &tm);
  }
  // itemHeight_ also serves as the width of the mark column, in WndProc's hit test and in
  // OnDrawItem.
  itemHeight_ = tm.tmHeight + Parent().Scale(2);
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, itemHeight_);
}

// Re-measures after the base class's DPI work, so that the height follows both the font metrics
// and Scale.
void CheckListBox::ApplyDpi() {
  Control::ApplyDpi();
  FitItemHeight();
}

namespace {
// Two independent bits in each item's data. With only these bits, the data stays between 0 and 3.
constexpr LRESULT kMarked = 1;
constexpr LRESULT kFixed = 2;
}  // namespace

// An invalid index answers LB_ERR, which is read as no flags, so Checked and Fixed answer false
// there.
LRESULT CheckListBox::Flags(int index) const {
  const LRESULT data = SendMessageW(Handle(), LB_GETITEMDATA, index, 0);
  return data == LB_ERR ? 0 : data;
}

// Read, modify and write keep the other bit. For example, data 3 (marked and fixed) with kMarked
// cleared stores 2. Accessibility hears of the change only when the store succeeds.
void CheckListBox::SetFlag(int index, LRESULT flag, bool on) {
  const LRESULT data = Flags(index);
  if (SendMessageW(Handle(), LB_SETITEMDATA, index, on ? data | flag : data & ~flag) == LB_ERR) return;
  NotifyAccessibleChange(Handle(), EVENT_OBJECT_STATECHANGE, index);
}

bool CheckListBox::Checked(int index) const { return (Flags(index) & kMarked) != 0; }

// Only that item's rectangle is repainted. FALSE skips erasing because OnDrawItem fills the whole
// row. This does not run OnClickCheck; only Toggle does.
void CheckListBox::SetChecked(int index, bool checked) {
  SetFlag(index, kMarked, checked);
  RECT r;
  if (SendMessageW(Handle(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
    InvalidateRect(Handle(), &r, FALSE);
}

bool CheckListBox::Fixed(int index) const { return (Flags(index) & kFixed) != 0; }
void CheckListBox::SetFixed(int index, bool fixed) { SetFlag(index, kFixed, fixed); }

bool CheckListBox::AccessibleSelf(AccessibleFacts& facts) const {
  facts.role = ROLE_SYSTEM_LIST;
  return true;
}

// An item that is scrolled out of the client area is flagged invisible and offscreen. The bounds
// are in client coordinates, as LB_GETITEMRECT gives them.
void CheckListBox::AccessiblePart(int index, AccessibleFacts& facts) const {
  facts.role = ROLE_SYSTEM_CHECKBUTTON;
  facts.name = Item(index);
  facts.state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
  if (Checked(index)) facts.state |= STATE_SYSTEM_CHECKED;
  if (Fixed(index)) facts.state |= STATE_SYSTEM_READONLY;
  if (index == ItemIndex()) facts.state |= STATE_SYSTEM_SELECTED | (Focused() ? STATE_SYSTEM_FOCUSED : 0);
  RECT r{}, client{};
  SendMessageW(Handle(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  GetClientRect(Handle(), &client);
  RECT shown;
  if (!IntersectRect(&shown, &r, &client)) facts.state |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  facts.bounds = r;
}

// An index out of range, including the -1 that ItemIndex gives when nothing is selected, does
// nothing and runs no handler.
void CheckListBox::Toggle(int index) {
  if (index < 0 || index >= Count()) return;
  SetChecked(index, !Checked(index));
  if (OnClickCheck) OnClickCheck();
}

// The second press of a double click arrives as WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN, so
// both are handled and every press on a mark toggles it.
LRESULT CheckListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The default handling runs first, so the press selects and focuses the item before the mark
      // changes.
      LRESULT result = DefaultProc(msg, wp, lp);
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // HIWORD 0 means that the point lies in the client area, and LOWORD is then the nearest
      // item. With itemHeight_ 20, a press at x 12 toggles the mark, and a press at x 25 only
      // selects.
      LRESULT hit = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
      // A click on the mark toggles it; a click on the text only selects.
      if (HIWORD(hit) == 0 && p.x < itemHeight_) Toggle(LOWORD(hit));
      return result;
    }
    // Space toggles the selected item and is swallowed here.
    case WM_KEYDOWN:
      if (wp == VK_SPACE) {
        Toggle(ItemIndex());
        return 0;
      }
      break;
    // The matching ' ' character is swallowed too, so the list box's own handling of typed
    // characters never sees it.
    case WM_CHAR:
      if (wp == ' ') return 0;
      break;
  }
  return DefaultProc(msg, wp, lp);
}

// The box is a square with side itemHeight_ - 2 * margin. For example, itemHeight_ 20 and margin 2
// give a box from (left + 2, top + 2) to (left + 18, top + 18).
RECT CheckListBox::MarkRect(const RECT& item) const {
  const int margin = Parent().Scale(2);
  const int box = itemHeight_ - 2 * margin;
  return {item.left + margin, item.top + margin, item.left + margin + box, item.top + margin + box};
}

// An itemID of -1, as sent for an empty list, draws nothing. The highlight covers only the text's
// extent plus margins, so the mark never looks selected, and the focus rectangle frames that same
// area.
void CheckListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) return;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  RECT mark = MarkRect(r);
  DrawFrameControl(dc, &mark, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (Checked(item.itemID) ? DFCS_CHECKED : 0));
  const int margin = Parent().Scale(2);
  RECT text{r.left + itemHeight_ + Parent().Scale(1), r.top, r.right, r.bottom};
  const std::wstring s = ListText(Handle(), static_cast<int>(item.itemID), LB_GETTEXTLEN, LB_GETTEXT);
  SIZE extent{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &extent);
  RECT back{text.left, text.top, text.left + extent.cx + 2 * margin, text.bottom};
  FillRect(dc, &back, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  text.left += margin;
  DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &back);
}

// --- ComboBox ----------------------------------------------------------------

ComboBox::ComboBox(Container* parent, const Place& place, ComboBoxArgs args)
    : Control(parent, {place.left, place.top, place.width, args.dropDownHeight}, L"COMBOBOX",
              WS_GROUP | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | (args.listOnly ? CBS_DROPDOWNLIST : CBS_DROPDOWN),
              0, "", args.font, args.visible) {}

// Like ListBox, negative answers signal errors.
int ComboBox::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }
std::string ComboBox::Item(int index) const { return Narrow(ListText(Handle(), index, CB_GETLBTEXTLEN, CB_GETLBTEXT)); }

int ComboBox::Add(const std::string& item) {
  NoteText(item);
  return static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str())));
}

// CB_RESETCONTENT also empties the edit field, so the text is read before the reset and put back
// afterwards.
void ComboBox::Clear() {
  // Clearing the list keeps the text of an editable combo box.
  const std::wstring text = Wide(Text());
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  SetWindowTextW(Handle(), text.c_str());
}

// The current text survives because Clear keeps it, and each item passes through Add and therefore
// NoteText.
void ComboBox::SetItems(const std::vector<std::string>& items) {
  Clear();
  for (const auto& item : items) Add(item);
}

// Answers CB_ERR (-1) when no item is selected.
int ComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }
void ComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

// A selection of -1 leaves the text as it is. CBN_EDITCHANGE comes only from the editable kind,
// and the typed text goes to NoteText before the handler runs.
void ComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE) {
    // The edit field takes the chosen item only after this notification;
    // the handler must see it already.
    int index = ItemIndex();
    if (index >= 0) SetWindowTextW(Handle(), ListText(Handle(), index, CB_GETLBTEXTLEN, CB_GETLBTEXT).c_str());
    if (OnChange) OnChange();
  } else if (code == CBN_EDITCHANGE) {
    NoteText(Text());
    if (OnChange) OnChange();
  }
}

}  // namespace zpk::ui
