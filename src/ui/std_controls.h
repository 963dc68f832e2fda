// The standard windowed controls, created in code from small argument
// structs: label, edit, memo, button, check box, radio button, horizontal
// rule and image.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/picture.h"

namespace zpk::ui {

struct LabelArgs {
  std::string caption = {};
  std::optional<FontInfo> font = {};
  COLORREF textColor = kDefaultColor;  // kDefaultColor: the system text colour
  bool transparent = false;            // the parent's surface shows behind the text
  bool autoSize = false;               // the label takes its text's size
  bool wordWrap = true;
  bool visible = true;
  // The caption's "&" marks its mnemonic: Alt+letter moves the focus to the
  // control that follows the label (a label that names an input).
  bool mnemonic = false;
};

// Static text. Line breaks ("\r\n") in the caption start new lines; an "&"
// is shown as it is (names and paths hold them), never as a mnemonic,
// unless the label is made with `mnemonic` (its caption is our own text).
class Label : public Control {
 public:
  Label(Container* parent, const Place& place, LabelArgs args = {});
  void SetCaption(const std::string& caption);
  std::string Caption() const { return Text(); }
  void SetTextColor(COLORREF color);
  void SetLabelFont(const FontInfo& font);
  HBRUSH OnCtlColor(HDC dc) override;
  void ApplyDpi() override;

 private:
  void Fit();
  LabelArgs args_;
};

struct EditArgs {
  std::string text = {};
  std::optional<FontInfo> font = {};
  char passwordChar = 0;  // e.g. '*': every character is shown as it
  bool readOnly = false;
  bool visible = true;
};

class Edit : public Control {
 public:
  Edit(Container* parent, const Place& place, EditArgs args = {});
  void OnCommand(WORD code) override;
  // On every change of the text, by the user or by SetText.
  std::function<void()> OnChange;
};

struct MemoArgs {
  std::optional<FontInfo> font = {};
  bool readOnly = false;
  bool vertScroll = true;
  bool horzScroll = false;
  bool wordWrap = true;
  COLORREF color = kDefaultColor;  // kDefaultColor: the system window colour
  bool visible = true;
};

// A multi-line edit whose text is a list of lines.
class Memo : public Control {
 public:
  Memo(Container* parent, const Place& place, MemoArgs args = {});
  // Lines end in "\r\n" inside; a lone "\n" or "\r" counts as a line end.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& line);
  void Clear() { SetText(""); }
  // Loads the file's lines, its bytes read as text (DecodeShownText): UTF-8
  // after the byte-order mark or when they are valid UTF-8, else the ANSI
  // code page. EFOpenError when it cannot be read.
  void LoadFromFile(const std::string& path);
  HBRUSH OnCtlColor(HDC dc) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  MemoArgs args_;
  HBRUSH brush_ = nullptr;
};

struct ButtonArgs {
  std::string caption = {};
  std::optional<FontInfo> font = {};
  bool isDefault = false;  // Enter presses it
  bool isCancel = false;   // Escape presses it
  int modalResult = 0;     // given to a modal form on a click
  bool visible = true;
};

class Button : public Control {
 public:
  Button(Container* parent, const Place& place, ButtonArgs args = {});
  ~Button() override;
  void SetCaption(const std::string& caption) { SetText(caption); }
  std::string Caption() const { return Text(); }
  void OnCommand(WORD code) override;
  std::function<void()> OnClick;

 private:
  ButtonArgs args_;
};

struct CheckBoxArgs {
  std::string caption = {};
  std::optional<FontInfo> font = {};
  bool checked = false;
  bool visible = true;
};

// A check box. Setting Checked in code does not run OnClick. Screen
// readers learn its role and mark from it (not every platform's standard
// object reads them from the button).
class CheckBox : public Control, public AccessibleSource {
 public:
  CheckBox(Container* parent, const Place& place, CheckBoxArgs args = {});
  bool Checked() const;
  void SetChecked(bool checked);
  void OnCommand(WORD code) override;
  std::function<void()> OnClick;
  bool AccessibleSelf(AccessibleFacts& facts) const override;

 protected:
  void SaveState() override { savedChecked_ = Checked(); }
  void RestoreState() override { SetChecked(savedChecked_); }

 private:
  bool savedChecked_ = false;
};

struct RadioButtonArgs {
  std::string caption = {};
  std::optional<FontInfo> font = {};
  bool checked = false;
  bool newGroup = false;  // starts a group; radios that follow each other in one container share one
  bool visible = true;
};

// A group of options is one stop in the tab order, the checked one (or the
// first while none is), as in a dialog; the arrow keys move within it. The
// platform's button moves the stop with the check mark (BM_SETCHECK); the
// options after the first start without one.
class RadioButton : public Control {
 public:
  RadioButton(Container* parent, const Place& place, RadioButtonArgs args = {});
  bool Checked() const;
  // Checking one clears the others of its group.
  void SetChecked(bool checked);
  void OnCommand(WORD code) override;
  std::function<void()> OnClick;

 private:
  int group_;
};

// An etched horizontal line (2 pixels high).
class HorizontalRule : public Control {
 public:
  HorizontalRule(Container* parent, const Place& place);
};

// An icon or picture stored with the program (a resource of the executable,
// by name or number), or an icon given as a handle; centred in the control,
// at the window's scale: an icon resource in its size for that DPI, a
// picture resource (a PNG, kept small that way) from its larger twin (a PNG
// resource of twice its size) where one is given, else resampled smoothly.
class Image : public Control {
 public:
  Image(Container* parent, const Place& place);
  ~Image() override;
  // Resources of the program: true when found.
  bool LoadIconResource(const wchar_t* name);
  bool LoadPictureResource(const wchar_t* name, const wchar_t* twiceAsLargePng = nullptr);
  // A handle the control takes over (icons of the system are shared: not taken).
  void SetIcon(HICON icon, bool owned);
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  void Drop();
  void DrawPicture(HDC dc, const RECT& area);
  HICON icon_ = nullptr;
  bool ownsIcon_ = false;
  const wchar_t* iconName_ = nullptr;
  HICON scaledIcon_ = nullptr;  // the resource's icon in the size for the DPI
  int scaledIconSize_ = 0;
  Picture picture_;
  const wchar_t* largerName_ = nullptr;
};

}  // namespace zpk::ui
