// The windowed child control base and the container that owns, reflects to
// and paints children. Forms, panels, group boxes and pages are containers.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/accessible.h"
#include "ui/fonts.h"

namespace zpk::ui {

class Control;
class Form;
class GraphicControl;
class Timer;

// Where a control sits in its parent's client area, in design pixels.
struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A colour in 0x00BBGGRR; the button-face colour of the system by default.
inline constexpr COLORREF kDefaultColor = 0xFFFFFFFF;
// The system's button-face colour as it is when drawn (it changes with the
// high-contrast setting), where a control's default is another colour.
inline constexpr COLORREF kButtonFaceColor = 0xFFFFFFFE;
COLORREF ResolveColor(COLORREF color);
// A window's text (WM_GETTEXT through the wide function) as UTF-8.
std::string WindowText(HWND hwnd);
// A solid brush per colour, kept until the process ends.
HBRUSH CachedBrush(COLORREF color);

// A container tells screen readers of its windowless controls (its parts).
class Container : public AccessibleSource {
 public:
  ~Container() override = default;
  virtual HWND ContainerHandle() const = 0;
  // The form this container belongs to (itself for a form).
  virtual Form& OwnerForm() = 0;

  const FontInfo& ChildFont() const { return font_; }

  // The DPI the container is shown at (its form's), and its design pixels
  // (96 dots per inch) there: every Place is scaled by this one rule.
  virtual int Dpi() const = 0;
  int Scale(int designPixels) const { return Px(designPixels, Dpi()); }
  // The smallest design length covering a measured device length.
  int Unscale(int devicePixels) const;
  // A place in device pixels: its edges scaled where they lie in the form,
  // so that neighbours stay neighbours and a child as large as its
  // container fills it exactly, at any depth.
  RECT DeviceRect(const Place& place) const;
  // Where the container's client area lies in its form, in design pixels.
  virtual POINT DesignOrigin() const { return POINT{0, 0}; }
  COLORREF Color() const { return ResolveColor(color_); }
  COLORREF RawColor() const { return color_; }
  void SetColor(COLORREF color);

  // Paints the background and the windowless controls of `area` (client
  // coordinates) into `dc`, whose origin is the client's (0, 0) moved by
  // (dx, dy). Transparent windowed labels paint their back through this.
  void PaintSurface(HDC dc, int dx, int dy, const RECT& area);

  int AccessibleParts() const override;
  void AccessiblePart(int index, AccessibleFacts& facts) const override;
  // Tells screen readers that what a windowless control of this container
  // describes has changed (EVENT_OBJECT_VALUECHANGE, say): the event names
  // the control's part of the container's accessible object.
  void NotifyPartChanged(const GraphicControl& control, DWORD event) const;

 protected:
  explicit Container(FontInfo font) : font_(std::move(font)) {}
  // Handles what every container does for its children; true when handled.
  bool HandleContainerMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Paints the background below the windowless controls.
  virtual void PaintBackground(HDC dc, const RECT& clientArea);
  // Places, sizes and fonts every child anew at the container's DPI.
  void ApplyDpiToChildren();

  FontInfo font_;
  COLORREF color_ = kDefaultColor;

 private:
  friend class Control;
  friend class GraphicControl;
  friend class Timer;
  std::vector<GraphicControl*> graphics_;  // z-order, bottom first
  std::vector<Timer*> timers_;
  std::vector<Control*> children_;
};

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND Handle() const { return hwnd_; }
  Container& Parent() const { return *parent_; }
  int Id() const { return id_; }

  int Left() const { return place_.left; }
  int Top() const { return place_.top; }
  int Width() const { return place_.width; }
  int Height() const { return place_.height; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, place_.top, place_.width, place_.height); }
  void SetTop(int top) { SetBounds(place_.left, top, place_.width, place_.height); }
  // Where the window is, in its parent's device pixels.
  RECT DeviceBounds() const { return parent_->DeviceRect(place_); }
  // Places, sizes and fonts the window anew at its container's DPI.
  virtual void ApplyDpi();

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Text() const;
  void SetText(const std::string& text);
  const FontInfo& FontOf() const { return font_; }
  void SetFont(const FontInfo& font);
  // The window's font: FontOf(), or its twin in the dialog face from the
  // first text on that FontOf()'s face cannot show (ShowsText).
  HFONT WindowFont() const;
  void SetFocus();
  bool Focused() const;
  // Moves the control to position `order` among its siblings in the tab
  // sequence (0 first).
  void SetTabOrder(int order);

  // Destroys and creates the window again (a changed style takes effect);
  // text, bounds, visibility, enabled state and focus carry over.
  void RecreateWnd();

  // Reflected from the parent: notifications, colours and owner drawing.
  virtual void OnCommand(WORD /*code*/) {}
  virtual LRESULT OnNotify(NMHDR* /*header*/) { return 0; }
  // Answers the brush for the background, or null for the default.
  virtual HBRUSH OnCtlColor(HDC /*dc*/) { return nullptr; }
  virtual void OnDrawItem(const DRAWITEMSTRUCT& /*item*/) {}

  // The Control behind a window of the layer, or null.
  static Control* FromHandle(HWND hwnd);

 protected:
  // Creates the window at once; subclasses pass their class and style.
  Control(Container* parent, const Place& place, const wchar_t* windowClass, DWORD style, DWORD exStyle,
          std::string text, const std::optional<FontInfo>& font, bool visible);
  // The style used on (re)creation; subclasses adjust it.
  virtual DWORD CreateStyle() const { return style_; }
  // State the window keeps that must survive RecreateWnd (check marks ...).
  virtual void SaveState() {}
  virtual void RestoreState() {}
  // The control's own window procedure; the default passes on.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);
  // A text the window is about to show: the window takes the dialog face
  // (and keeps it) when its font's face lacks the text's letters.
  void NoteText(std::string_view text);
  // The controls of the same container, in creation order.
  const std::vector<Control*>& Siblings() const { return parent_->children_; }

  DWORD style_;
  DWORD exStyle_;

 private:
  void CreateHandle();
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

  Container* parent_;
  Place place_;
  const wchar_t* class_;
  std::string text_;
  FontInfo font_;
  int id_;
  bool visible_;
  bool allScripts_ = false;
  HWND hwnd_ = nullptr;
};

// A child window that is itself a container (panel, group box, page).
class ContainerControl : public Control, public Container {
 public:
  HWND ContainerHandle() const override { return Handle(); }
  Form& OwnerForm() override { return Parent().OwnerForm(); }
  int Dpi() const override { return Parent().Dpi(); }
  POINT DesignOrigin() const override;
  void ApplyDpi() override;

 protected:
  ContainerControl(Container* parent, const Place& place, DWORD style, DWORD exStyle, std::string text,
                   const std::optional<FontInfo>& font, bool visible);
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

// Registers a window class once (DefWindowProc; the layer subclasses).
const wchar_t* PanelWindowClass();

}  // namespace zpk::ui
