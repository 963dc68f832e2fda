/*
 * Implements the windowed Control and the Container it lives in. A Control creates its window in
 * its constructor, lists itself in the parent's children_, and tags and subclasses that window so
 * SubclassProc routes messages to the virtual WndProc. Containers reflect children's commands,
 * notifications, colour requests and owner drawing back to the Control found by FromHandle, and
 * they fire their timers. They paint the background and windowless controls through an off-screen
 * bitmap. Every Place is in design pixels, turned into device pixels by DeviceRect at the
 * container's DPI.
 */
#include "ui/control.h"

#include <commctrl.h>

#include <algorithm>

#include "common/numbers.h"
#include "common/wide.h"
#include "ui/form.h"
#include "ui/graphic.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/std_controls.h"
#include "ui/timer.h"

namespace zpk::ui {
namespace {

// The window property holding each window's Control pointer, read back by FromHandle.
const wchar_t kControlProp[] = L"zpk.control";
// Each control takes the next id as its child-window id, which the form's FindControl matches for
// windowless commands.
int g_nextId = 1000;  // above IDOK..IDCONTINUE, which dialog keys send

}  // namespace

std::string WindowText(HWND hwnd) {
  // One extra character for the terminator; the result is cut to what was copied, so "Abc" gives a
  // buffer of 4 cut to 3.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

COLORREF ResolveColor(COLORREF color) {
  // Both sentinels become COLOR_BTNFACE at each call, so a change of system colours shows on the
  // next paint.
  return color == kDefaultColor || color == kButtonFaceColor ? GetSysColor(COLOR_BTNFACE) : color;
}

HBRUSH CachedBrush(COLORREF color) {
  // Searched linearly; each new colour adds a brush that is kept, so a returned handle stays valid
  // and the caller must not delete it.
  static std::vector<std::pair<COLORREF, Brush>> cache;
  for (const auto& [c, b] : cache)
    if (c == color) return b.Get();
  cache.emplace_back(color, Brush(CreateSolidBrush(color)));
  return cache.back().second.Get();
}

const wchar_t* PanelWindowClass() {
  static const wchar_t* name = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"ZpkPanel";
    RegisterClassExW(&wc);
    return L"ZpkPanel";
  }();
  return name;
}

// --- Container ---------------------------------------------------------------

void Container::SetColor(COLORREF color) {
  color_ = color;
  if (HWND h = ContainerHandle()) InvalidateRect(h, nullptr, TRUE);
}

int Container::Unscale(int devicePixels) const { return DesignForDpi(devicePixels, Dpi()); }

RECT Container::DeviceRect(const Place& p) const {
  const POINT o = DesignOrigin();
  const int x = Scale(o.x), y = Scale(o.y);
  // Edges are scaled where they lie in the form, then the container's scaled origin is subtracted,
  // so rounding opens no gaps. With origin x 10, a child at left 5 and width 7 spans
  // Scale(15)-Scale(10) to Scale(22)-Scale(10), and a sibling at left 12 starts exactly at that
  // right edge.
  return RECT{Scale(o.x + p.left) - x, Scale(o.y + p.top) - y, Scale(o.x + p.left + p.width) - x,
              Scale(o.y + p.top + p.height) - y};
}

void Container::ApplyDpiToChildren() {
  // A copy is walked, so a child whose ApplyDpi changes the children list does not break the loop.
  for (Control* c : std::vector<Control*>(children_)) c->ApplyDpi();
  for (GraphicControl* g : graphics_) g->ApplyDpi();
  if (HWND h = ContainerHandle()) InvalidateRect(h, nullptr, TRUE);
}

void Container::PaintBackground(HDC dc, const RECT& area) { FillRect(dc, &area, CachedBrush(Color())); }

void Container::PaintSurface(HDC dc, int dx, int dy, const RECT& area) {
  SavedDc saved(dc);
  // Client point (dx, dy) away from the origin lands at (0, 0): WM_PAINT passes minus the dirty
  // rectangle's corner, so a dirty area at (100, 50) draws from buffer (0, 0).
  OffsetViewportOrgEx(dc, dx, dy, nullptr);
  PaintBackground(dc, area);
  for (GraphicControl* g : graphics_) {
    if (!g->Visible()) continue;
    const RECT bounds = g->DeviceBounds();
    RECT common;
    if (!IntersectRect(&common, &bounds, &area)) continue;
    SavedDc inner(dc);
    // Each control paints with its own top-left as (0, 0), clipped to its share of `area`; SavedDc
    // undoes both afterwards.
    OffsetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
    IntersectClipRect(dc, common.left - bounds.left, common.top - bounds.top, common.right - bounds.left,
                      common.bottom - bounds.top);
    Guarded([&] { g->Paint(dc); });
  }
}

int Container::AccessibleParts() const {
  int count = 0;
  AccessibleFacts facts;
  // Only visible controls whose Describe answers true count; the bool adds 0 or 1.
  for (const GraphicControl* g : graphics_) count += g->Visible() && g->Describe(facts);
  return count;
}

void Container::AccessiblePart(int index, AccessibleFacts& facts) const {
  for (const GraphicControl* g : graphics_)
    if (g->Visible() && g->Describe(facts) && index-- == 0) {
      facts.bounds = g->DeviceBounds();
      return;
    }
}

void Container::NotifyPartChanged(const GraphicControl& control, DWORD event) const {
  HWND self = ContainerHandle();
  // Nothing is sent without a window, for a hidden control, or for a control not in this
  // container.
  if (!self || !control.Visible()) return;
  // The parts come after the standard object's children: every child window.
  int index = 0;
  // With three child windows and two described, visible controls before this one, the index is 5.
  for (HWND child = GetWindow(self, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++index;
  AccessibleFacts facts;
  for (const GraphicControl* g : graphics_) {
    if (g == &control) {
      NotifyAccessibleChange(self, event, index);
      return;
    }
    index += g->Visible() && g->Describe(facts);
  }
}

bool Container::HandleContainerMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND self = ContainerHandle();
  switch (msg) {
    case WM_GETOBJECT:
      result = AnswerGetObject(self, wp, lp);
      return result != 0;
    case WM_COMMAND: {
      Control* c = Control::FromHandle(reinterpret_cast<HWND>(lp));
      if (!c && lp == 0) {
        // Enter and Escape in a form arrive as commands without a window.
        Form& form = OwnerForm();
        const bool escape = LOWORD(wp) == IDCANCEL;
        // Escape means the form's cancel button; any other id is looked up among the form's
        // controls.
        c = escape ? static_cast<Control*>(form.CancelButton()) : form.FindControl(LOWORD(wp));
        // A disabled control gets no click, and Escape then does not close the form either.
        if (c && c->Enabled())
          SendMessageW(c->Handle(), BM_CLICK, 0, 0);
        else if (escape && !c)
          form.Close();  // a form without a cancel button: Escape is its close box
        result = 0;
        return true;
      }
      if (!c) return false;
      Guarded([&] { c->OnCommand(HIWORD(wp)); });
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      Control* c = Control::FromHandle(header->hwndFrom);
      if (!c) return false;
      result = 0;
      Guarded([&] { result = c->OnNotify(header); });
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
      Control* c = Control::FromHandle(reinterpret_cast<HWND>(lp));
      HBRUSH brush = c ? c->OnCtlColor(reinterpret_cast<HDC>(wp)) : nullptr;
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      Control* c = Control::FromHandle(item->hwndItem);
      if (!c) return false;
      Guarded([&] { c->OnDrawItem(*item); });
      result = TRUE;
      return true;
    }
    case WM_TIMER:
      // The timer id in wParam picks the timer; an unknown id falls through to default handling.
      for (Timer* t : timers_)
        if (t->id_ == wp) {
          t->Fire();
          result = 0;
          return true;
        }
      return false;
    case WM_ERASEBKGND:
      result = 1;  // everything is painted in WM_PAINT, off-screen
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(self, &ps);
      RECT r = ps.rcPaint;
      int w = r.right - r.left, h = r.bottom - r.top;
      // An empty update area paints nothing; otherwise the surface is drawn into a bitmap the size
      // of the dirty rectangle and copied in one blit, so the background never shows alone.
      if (w > 0 && h > 0) {
        MemoryDc buffer(dc);
        Bitmap bitmap(CreateCompatibleBitmap(dc, w, h));
        Selection sel(buffer.Get(), bitmap.Get());
        PaintSurface(buffer.Get(), -r.left, -r.top, r);
        BitBlt(dc, r.left, r.top, w, h, buffer.Get(), 0, 0, SRCCOPY);
      }
      EndPaint(self, &ps);
      result = 0;
      return true;
    }
  }
  return false;
}

// --- Control -----------------------------------------------------------------

Control::Control(Container* parent, const Place& place, const wchar_t* windowClass, DWORD style, DWORD exStyle,
                 std::string text, const std::optional<FontInfo>& font, bool visible)
    : style_(style),
      exStyle_(exStyle),
      parent_(parent),
      place_(place),
      class_(windowClass),
      text_(std::move(text)),
      font_(font.value_or(parent->ChildFont())),
      id_(g_nextId++),
      visible_(visible) {
  // A null parent is not allowed; a control without its own font takes the parent's ChildFont.
  parent_->children_.push_back(this);
  // In the base constructor, CreateStyle resolves to Control's own, so the first window uses
  // style_; an override applies on RecreateWnd.
  CreateHandle();
}

Control::~Control() {
  auto& list = parent_->children_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (hwnd_) {
    // The subclass and property are removed first, so messages sent during destruction never reach
    // this object.
    RemoveWindowSubclass(hwnd_, SubclassProc, 0);
    RemovePropW(hwnd_, kControlProp);
    DestroyWindow(hwnd_);
  }
}

void Control::CreateHandle() {
  DWORD style = CreateStyle() | WS_CHILD | (visible_ ? WS_VISIBLE : 0);
  const RECT r = DeviceBounds();
  hwnd_ = CreateWindowExW(exStyle_, class_, Wide(text_).c_str(), style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent_->ContainerHandle(),
                          reinterpret_cast<HMENU>(INT_PTR(id_)), GetModuleHandleW(nullptr), nullptr);
  // Set after creation, so messages sent inside CreateWindowExW do not reach WndProc.
  SetPropW(hwnd_, kControlProp, this);
  SetWindowSubclass(hwnd_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // allScripts_ is only ever set, never cleared: once the dialog face is needed it stays.
  allScripts_ = allScripts_ || !ShowsText(font_, text_);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
}

void Control::RecreateWnd() {
  if (!hwnd_) return;
  bool hadFocus = Focused();
  // Text and visibility are read back from the live window, so the new window gets them.
  text_ = Text();
  visible_ = Visible();
  bool enabled = Enabled();
  SaveState();
  HWND old = hwnd_;
  // The sibling before it in z-order; for the first sibling this is null and HWND_TOP is used.
  HWND after = GetWindow(old, GW_HWNDPREV);
  RemoveWindowSubclass(old, SubclassProc, 0);
  RemovePropW(old, kControlProp);
  hwnd_ = nullptr;
  DestroyWindow(old);
  CreateHandle();
  // Keep the place in the tab sequence.
  SetWindowPos(hwnd_, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EnableWindow(hwnd_, enabled);
  RestoreState();
  if (hadFocus) ::SetFocus(hwnd_);
}

Control* Control::FromHandle(HWND hwnd) { return hwnd ? static_cast<Control*>(GetPropW(hwnd, kControlProp)) : nullptr; }

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<Control*>(data);
  // Messages for a window that is no longer this control's current one pass straight on.
  if (self->hwnd_ != hwnd) return DefSubclassProc(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // No exception may cross the platform's window procedure.
  Guarded([&] {
    // A nonzero accessible answer wins; otherwise the control's WndProc runs.
    if (msg == WM_GETOBJECT) result = AnswerGetObject(hwnd, wp, lp);
    if (!result) result = self->WndProc(msg, wp, lp);
  });
  return result;
}

LRESULT Control::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return DefaultProc(msg, wp, lp); }

LRESULT Control::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(hwnd_, msg, wp, lp); }

void Control::SetBounds(int left, int top, int width, int height) {
  place_ = {left, top, width, height};
  const RECT r = DeviceBounds();
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::ApplyDpi() {
  // WindowFont follows the parent's current DPI, so font first, then bounds.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  SetBounds(place_.left, place_.top, place_.width, place_.height);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Reads the window's own WS_VISIBLE, so a control on a hidden page still answers true.
bool Control::Visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) {
  visible_ = visible;
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

bool Control::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }

std::string Control::Text() const { return WindowText(hwnd_); }

void Control::SetText(const std::string& text) {
  text_ = text;
  // The font switches before the text is shown, so the text never appears in a face that lacks its
  // letters.
  NoteText(text);
  SetWindowTextW(hwnd_, Wide(text).c_str());
}

void Control::SetFont(const FontInfo& font) {
  font_ = font;
  allScripts_ = allScripts_ || !ShowsText(font_, text_);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), TRUE);
}

HFONT Control::WindowFont() const { return GetFont(allScripts_ ? WithAllScripts(font_) : font_, parent_->Dpi()); }

void Control::NoteText(std::string_view text) {
  if (allScripts_ || ShowsText(font_, text)) return;
  allScripts_ = true;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), TRUE);
}

void Control::SetFocus() { ::SetFocus(hwnd_); }
bool Control::Focused() const { return GetFocus() == hwnd_; }

void Control::SetTabOrder(int order) {
  HWND parent = GetParent(hwnd_);
  HWND after = HWND_TOP;
  int index = 0;
  // Counts the other siblings up to `order`, inserting after the last one passed. With siblings A,
  // B, this and C, order 2 goes after B and order 0 goes first. An order past the end goes last.
  for (HWND w = GetWindow(parent, GW_CHILD); w && index < order; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == hwnd_) continue;
    after = w;
    ++index;
  }
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- ContainerControl --------------------------------------------------------

ContainerControl::ContainerControl(Container* parent, const Place& place, DWORD style, DWORD exStyle, std::string text,
                                   const std::optional<FontInfo>& font, bool visible)
    : Control(parent, place, PanelWindowClass(), style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
              exStyle | WS_EX_CONTROLPARENT, std::move(text), font, visible),
      Container(FontOf()) {
  // Control is the first base, so its font_ exists when Container takes FontOf() for the children.
  // WS_CLIPCHILDREN keeps painting off the children, and WS_EX_CONTROLPARENT lets dialog
  // navigation enter the container.
  color_ = parent->RawColor();  // a child container takes its parent's colour
}

POINT ContainerControl::DesignOrigin() const {
  // Adds lefts and tops up the chain until a container keeping the default origin (0, 0).
  const POINT o = Parent().DesignOrigin();
  return POINT{o.x + Left(), o.y + Top()};
}

void ContainerControl::ApplyDpi() {
  Control::ApplyDpi();
  ApplyDpiToChildren();
}

LRESULT ContainerControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleContainerMessage(msg, wp, lp, result)) return result;
  return DefaultProc(msg, wp, lp);
}

}  // namespace zpk::ui
