/*
 * Implements the standard controls by creating platform window classes (STATIC, EDIT, BUTTON) with
 * styles taken from each argument struct, then adjusting them through messages. Colours are
 * settled in OnCtlColor, where a control sets text and background on the device context and
 * returns a cached or null brush. Notifications arrive through OnCommand and reach the user's
 * callbacks. Buttons register with the owner form as its default or cancel button, and radios join
 * the group of the radio made just before them in the same container. Image keeps either an icon
 * or a Picture and draws it at the parent's scale.
 */
#include "ui/std_controls.h"

#include <oleacc.h>

#include "common/files.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "common/wide.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/picture.h"

namespace zpk::ui {

// --- Label -------------------------------------------------------------------

Label::Label(Container* parent, const Place& place, LabelArgs args)
    : Control(parent, place, L"STATIC",
              WS_GROUP | (args.mnemonic ? 0 : SS_NOPREFIX) | (args.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP), 0,
              args.caption, args.font, args.visible),
      args_(std::move(args)) {
  // Fit does nothing without autoSize; with it, the caption's measured size replaces the width and
  // height of the place.
  Fit();
}

void Label::Fit() {
  if (!args_.autoSize) return;
  // DT_CALCRECT only computes the rectangle, so a memory DC with the window's font selected is
  // enough to measure.
  MemoryDc dc;
  Selection sel(dc.Get(), WindowFont());
  RECT r{0, 0, 0, 0};
  const std::wstring text = Wide(Text());
  // Without DT_WORDBREAK, r grows to the widest line and covers every line of the caption, so a
  // two-line caption gives twice the line height.
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT);
  // The measurement is in the DC's pixels and goes through the parent's Unscale before SetBounds;
  // left and top stay as they were.
  SetBounds(Left(), Top(), Parent().Unscale(r.right), Parent().Unscale(r.bottom));
}

void Label::ApplyDpi() {
  Control::ApplyDpi();
  // Re-measured after the base class applies the new DPI, because the font's pixel size changes
  // with it.
  Fit();
}

void Label::SetCaption(const std::string& caption) {
  SetText(caption);
  Fit();
}

void Label::SetTextColor(COLORREF color) {
  args_.textColor = color;
  // Erasing and repainting makes the control ask OnCtlColor again, which picks up the new colour.
  InvalidateRect(Handle(), nullptr, TRUE);
}

void Label::SetLabelFont(const FontInfo& font) {
  SetFont(font);
  Fit();
}

HBRUSH Label::OnCtlColor(HDC dc) {
  // The system's text colour for the surface below: the pair stays
  // readable in every scheme, high contrast included.
  const bool buttonFace = Parent().RawColor() == kDefaultColor || Parent().RawColor() == kButtonFaceColor;
  ::SetTextColor(dc, args_.textColor != kDefaultColor ? args_.textColor
                                                      : GetSysColor(buttonFace ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
  // An opaque label uses the parent's colour for both the background and the brush, so the
  // static's fill matches what surrounds it.
  if (!args_.transparent) {
    SetBkColor(dc, Parent().Color());
    return CachedBrush(Parent().Color());
  }
  // The parent's own surface (background and windowless controls) is drawn
  // behind the text; the static then fills nothing.
  const RECT area = DeviceBounds();
  // The origin is shifted by the control's device offset so the parent's surface lines up with the
  // part lying under the label.
  Parent().PaintSurface(dc, -area.left, -area.top, area);
  SetBkMode(dc, TRANSPARENT);
  // A null brush together with TRANSPARENT mode draws the text over the painted surface without
  // the static erasing it.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// --- Edit --------------------------------------------------------------------

Edit::Edit(Container* parent, const Place& place, EditArgs args)
    : Control(parent, place, L"EDIT",
              WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL | (args.passwordChar ? ES_PASSWORD : 0) |
                  (args.readOnly ? ES_READONLY : 0),
              WS_EX_CLIENTEDGE, args.text, args.font, args.visible) {
  // The cast to BYTE keeps a char above 127 from being sign-extended into a huge WPARAM.
  if (args.passwordChar) SendMessageW(Handle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(args.passwordChar), 0);
}

void Edit::OnCommand(WORD code) {
  if (code != EN_CHANGE) return;
  // NoteText runs on every change, before the user's callback.
  NoteText(Text());  // typed letters of another script
  if (OnChange) OnChange();
}

// --- Memo --------------------------------------------------------------------

Memo::Memo(Container* parent, const Place& place, MemoArgs args)
    : Control(parent, place, L"EDIT",
              WS_GROUP | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                  (args.readOnly ? ES_READONLY : 0) | (args.vertScroll ? WS_VSCROLL : 0) |
                  (args.horzScroll ? WS_HSCROLL : 0) | (args.wordWrap ? 0 : ES_AUTOHSCROLL),
              WS_EX_CLIENTEDGE, "", args.font, args.visible),
      args_(args) {
  SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // no 32 KB limit on typing
}

std::vector<std::string> Memo::Lines() const { return SplitLines(Text()); }

// The lines are joined with "\r\n" between them and none after the last; an empty list gives empty
// text.
void Memo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void Memo::AddLine(const std::string& line) {
  // Appended at the end without resetting the text: keeps the scroll place.
  NoteText(line);
  // The length is counted in UTF-16 units, which EM_SETSEL also uses, so the empty selection lands
  // after the last character.
  int end = GetWindowTextLengthW(Handle());
  // The separator is added only when text already exists, so the first line added to an empty memo
  // has no leading break.
  const std::wstring piece = Wide((end > 0 ? "\r\n" : "") + line);
  SendMessageW(Handle(), EM_SETSEL, end, end);
  SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
}

void Memo::LoadFromFile(const std::string& path) { SetLines(SplitLines(DecodeShownText(ReadWholeFile(path)))); }

LRESULT Memo::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Default processing runs first, so the edit's own dialog code is the one filtered.
  LRESULT result = DefaultProc(msg, wp, lp);
  // A multi-line edit asks for every key, Return, Escape and Tab included;
  // a read-only one has no use for them, and the form's default and cancel
  // buttons and the tab order must still answer while it has the focus.
  if (msg == WM_GETDLGCODE && args_.readOnly) result &= ~DLGC_WANTALLKEYS;
  return result;
}

HBRUSH Memo::OnCtlColor(HDC dc) {
  // ResolveColor turns any other stored colour into the value to paint.
  COLORREF color = args_.color == kDefaultColor ? GetSysColor(COLOR_WINDOW) : ResolveColor(args_.color);
  SetBkColor(dc, color);
  ::SetTextColor(dc, GetSysColor(args_.color == kButtonFaceColor ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
  return CachedBrush(color);
}

// --- Button ------------------------------------------------------------------

Button::Button(Container* parent, const Place& place, ButtonArgs args)
    : Control(parent, place, L"BUTTON", WS_GROUP | WS_TABSTOP | (args.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
              args.caption, args.font, args.visible),
      args_(std::move(args)) {
  // Registration lets the form route Enter and Escape to this button.
  Form& form = Parent().OwnerForm();
  if (args_.isDefault) form.SetDefaultButton(this);
  if (args_.isCancel) form.SetCancelButton(this);
}

Button::~Button() {
  Form& form = Parent().OwnerForm();
  // Each pointer is cleared only while it still names this button, so a button registered later
  // stays in place.
  if (form.DefaultButton() == this) form.SetDefaultButton(nullptr);
  if (form.CancelButton() == this) form.SetCancelButton(nullptr);
}

void Button::OnCommand(WORD code) {
  if (code != BN_CLICKED) return;
  // The modal result is set before OnClick runs, so the handler sees it already given.
  if (args_.modalResult) Parent().OwnerForm().SetModalResult(args_.modalResult);
  if (OnClick) OnClick();
}

// --- CheckBox ----------------------------------------------------------------

CheckBox::CheckBox(Container* parent, const Place& place, CheckBoxArgs args)
    : Control(parent, place, L"BUTTON", WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 0, args.caption, args.font,
              args.visible) {
  // BM_SETCHECK sends no BN_CLICKED, so OnClick does not run for the starting state.
  SetChecked(args.checked);
}

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::OnCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

bool CheckBox::AccessibleSelf(AccessibleFacts& facts) const {
  facts.role = ROLE_SYSTEM_CHECKBUTTON;
  // An indeterminate state is reported as unchecked, since only BST_CHECKED counts.
  facts.state = Checked() ? STATE_SYSTEM_CHECKED : 0;
  return true;
}

// --- RadioButton -------------------------------------------------------------

RadioButton::RadioButton(Container* parent, const Place& place, RadioButtonArgs args)
    : Control(parent, place, L"BUTTON", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, args.caption, args.font,
              args.visible) {
  // One counter serves every container, so two groups never share a number.
  static int nextGroup = 1;
  const auto& siblings = Siblings();
  // The index size - 2 takes the sibling before the last, the last being this radio itself.
  auto* previous = siblings.size() >= 2 ? dynamic_cast<RadioButton*>(siblings[siblings.size() - 2]) : nullptr;
  if (previous && !args.newGroup) {
    group_ = previous->group_;
    // Both the stored style and the live window style drop the two flags, so dialog navigation
    // treats this radio as part of the preceding group.
    style_ &= ~(WS_GROUP | WS_TABSTOP);
    SetWindowLongW(Handle(), GWL_STYLE, GetWindowLongW(Handle(), GWL_STYLE) & ~(WS_GROUP | WS_TABSTOP));
  } else {
    group_ = nextGroup++;
  }
  // SetChecked is used rather than a plain message, so checking clears an already checked option
  // of the group.
  if (args.checked) SetChecked(true);
}

bool RadioButton::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RadioButton::SetChecked(bool checked) {
  // BM_SETCHECK does not uncheck the other buttons, so the group's other members are cleared one
  // by one by their shared group number.
  if (checked)
    for (Control* c : Siblings())
      if (auto* r = dynamic_cast<RadioButton*>(c); r && r != this && r->group_ == group_)
        SendMessageW(r->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioButton::OnCommand(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

// --- HorizontalRule ----------------------------------------------------------

HorizontalRule::HorizontalRule(Container* parent, const Place& place)
    : Control(parent, {place.left, place.top, place.width, 2}, L"STATIC", WS_GROUP | SS_ETCHEDHORZ, 0, "", {}, true) {}

// --- Image -------------------------------------------------------------------

Image::Image(Container* parent, const Place& place)
    : Control(parent, place, L"STATIC", WS_GROUP | SS_OWNERDRAW, 0, "", {}, true) {}

Image::~Image() { Drop(); }

void Image::Drop() {
  // Only owned icons are destroyed here, while scaledIcon_ is always one this control loaded
  // itself.
  if (icon_ && ownsIcon_) DestroyIcon(icon_);
  if (scaledIcon_) DestroyIcon(scaledIcon_);
  picture_.Clear();
  icon_ = scaledIcon_ = nullptr;
  ownsIcon_ = false;
  // The names are cleared so that a handle set later is not rescaled from an earlier resource.
  iconName_ = largerName_ = nullptr;
  scaledIconSize_ = 0;
}

bool Image::LoadIconResource(const wchar_t* name) {
  // The design size is the standard icon's 32 pixels (a size of 0 would take
  // the system's icon size, which already follows the system DPI).
  auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  if (!icon) return false;
  SetIcon(icon, true);
  // The name is set after SetIcon because the Drop inside SetIcon clears it.
  iconName_ = name;
  return true;
}

bool Image::LoadPictureResource(const wchar_t* name, const wchar_t* twiceAsLargePng) {
  Picture picture;
  // Loading into a local first keeps the current picture when loading fails.
  if (!picture.LoadFromResource(name)) return false;
  Drop();
  picture_ = std::move(picture);
  // The name is set after Drop, which clears largerName_.
  largerName_ = twiceAsLargePng;
  InvalidateRect(Handle(), nullptr, TRUE);
  return true;
}

void Image::SetIcon(HICON icon, bool owned) {
  Drop();
  icon_ = icon;
  ownsIcon_ = owned;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void Image::OnDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  // An owner-drawn static paints nothing itself, so the background is filled before the icon or
  // picture goes on top.
  FillRect(dc, &r, CachedBrush(Parent().Color()));
  int w = 0, h = 0;
  if (icon_) {
    ICONINFO info{};
    if (GetIconInfo(icon_, &info)) {
      BITMAP bm{};
      // GetIconInfo hands back bitmaps that the caller deletes below. A monochrome icon's mask
      // stacks two images, so a 32x64 mask means a 32x32 icon.
      GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
      w = bm.bmWidth;
      h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    HICON shown = icon_;
    // An icon of the program comes in the size for the DPI, from the
    // resource's images (the system picks the nearest and scales that).
    if (const int size = Parent().Scale(w); iconName_ && (size != w || size != h)) {
      if (scaledIconSize_ != size) {
        if (scaledIcon_) DestroyIcon(scaledIcon_);
        scaledIcon_ = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), iconName_, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        scaledIconSize_ = size;
      }
      // Without one (a system without PNG icons), the 32-pixel image stretched.
      if (scaledIcon_) shown = scaledIcon_;
      w = h = size;
    }
    // The rectangle's left and top are 0, so these offsets centre the icon.
    DrawIconEx(dc, (r.right - w) / 2, (r.bottom - h) / 2, shown, w, h, 0, nullptr, DI_NORMAL);
  } else if (!picture_.Empty()) {
    DrawPicture(dc, r);
  }
}

void Image::DrawPicture(HDC dc, const RECT& area) {
  const int w = Parent().Scale(picture_.Width()), h = Parent().Scale(picture_.Height());
  const int x = (area.right - w) / 2, y = (area.bottom - h) / 2;
  // Larger: from the twice-as-large picture where there is one (exact at
  // 200 %, shrunk smoothly below), else the picture itself, resampled.
  Picture larger;
  // The larger resource is loaded on each paint, and only when the scaled size differs from the
  // picture's own; if loading fails, the small picture is resampled instead.
  if ((w != picture_.Width() || h != picture_.Height()) && largerName_ && larger.LoadFromResource(largerName_))
    larger.DrawScaled(dc, x, y, w, h);
  else
    picture_.DrawScaled(dc, x, y, w, h);
}

}  // namespace zpk::ui
