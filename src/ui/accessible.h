// What screen readers and high-contrast users get from the controls we draw
// ourselves. The
// platform's standard accessible object of a window knows its text, place
// and focus; it cannot know a check mark we paint or a control that has no
// window. A window with more to say answers WM_GETOBJECT with an object that
// asks the standard one and adds its own facts.
#pragma once

#include <windows.h>

#include <string>

namespace zpk::ui {

// What one accessible thing says of itself. For the window itself a role of
// 0 and an empty name or value leave the standard object's answer, and the
// state is added to the standard object's.
struct AccessibleFacts {
  long role = 0;
  long state = 0;
  std::string name;
  std::string value;
  RECT bounds{};  // a part's place in the window's client area, device pixels
};

class AccessibleSource {
 public:
  virtual ~AccessibleSource() = default;
  // The window itself; false leaves all of it to the standard object.
  virtual bool AccessibleSelf(AccessibleFacts& /*facts*/) const { return false; }
  // Its parts without windows of their own, child ids 1, 2, ... after the
  // standard object's children, or in their place when PartsAreChildren
  // (a list's items, which the standard object may count itself).
  virtual int AccessibleParts() const { return 0; }
  virtual void AccessiblePart(int /*index*/, AccessibleFacts& /*facts*/) const {}
  virtual bool PartsAreChildren() const { return false; }
};

// The answer to WM_GETOBJECT for a window of the layer whose Control or Form
// is an AccessibleSource with something to add; 0 leaves the message to the
// default handling (the standard object). The object keeps only the window
// handle and finds its source again on every call, so a screen reader that
// holds it longer than the window lives gets errors, never a dead control.
// oleacc.dll is loaded at the first such request, by its full path in the
// system folder (never by name from the program's folder).
LRESULT AnswerGetObject(HWND hwnd, WPARAM wp, LPARAM lp);

// Tells screen readers that a part's state or value changed (child id
// index + 1 of a list's items).
void NotifyAccessibleChange(HWND hwnd, DWORD event, int index);

// Whether the user has asked for high contrast (SPI_GETHIGHCONTRAST), so
// that what we draw ourselves takes the system's colours instead of fixed
// ones. Asked anew each time: the setting can change while we run.
bool HighContrast();

// While it lives, HighContrast() answers `on`; scoped objects stack.
class HighContrastOverride {
 public:
  explicit HighContrastOverride(bool on);
  ~HighContrastOverride();
  HighContrastOverride(const HighContrastOverride&) = delete;
  HighContrastOverride& operator=(const HighContrastOverride&) = delete;

 private:
  friend bool HighContrast();
  bool on_;
  HighContrastOverride* previous_;
};

}  // namespace zpk::ui
