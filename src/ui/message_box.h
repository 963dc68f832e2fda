// Every message box of the program goes through ShowMessageBox; a test
// scripts the answers and reads what was shown. The general error box of the
// one handler dispatcher lives here too.
#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace zpk::ui {

// Shows a message box (MB_* flags: buttons | icon | default button) and
// answers the button pressed (IDOK, IDYES, ...). Owner null: the active window.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
// The same for a box that no window owns (it does not block the windows).
int ShowUnownedMessageBox(const std::string& text, const std::string& caption, UINT flags);

// The general error box: the message followed by ".", caption "Setup",
// error icon, OK; it stays in front of every window. Running out of memory
// (std::bad_alloc, std::length_error) and an exception that carries no
// message of its own read as kOutOfMemoryText and kUnexpectedErrorText
// instead of the runtime's class names. Throws nothing, even when there is
// no memory left to build the text.
void ShowExceptionBox(const std::exception& e) noexcept;
// The text of that box, without the ".".
std::string ExceptionText(const std::exception& e);
inline constexpr const char* kOutOfMemoryText = "There is not enough memory. Close other programs and try again";
inline constexpr const char* kUnexpectedErrorText = "An unexpected error occurred";

// Runs one event handler; an exception that escapes it is shown by the
// general error box and the program goes on. Every handler the layer calls
// runs through here.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  } catch (...) {
    ShowExceptionBox(std::exception());  // no message of its own: kUnexpectedErrorText
  }
}

// The program's say over every box (nothing set: every box is shown).
// Answer may answer a box without showing it (0: show it); Seen hears every
// box with its answer, shown or not; GeneralError hears the text of every
// general error box before it shows.
struct MessageBoxHooks {
  std::function<int(const std::string& text, const std::string& caption, UINT flags)> Answer;
  std::function<void(const std::string& text, const std::string& caption, int answer, bool shown)> Seen;
  std::function<void(const std::string& text)> GeneralError;
};
void SetMessageBoxHooks(MessageBoxHooks hooks);

// One message box as shown.
struct ShownMessageBox {
  std::string text = {};
  std::string caption = {};
  UINT buttons;        // MB_OK, MB_YESNO, ... (flags & MB_TYPEMASK)
  UINT icon;           // MB_ICONERROR, ... or 0 (flags & MB_ICONMASK)
  UINT defaultButton;  // MB_DEFBUTTON1, ... (flags & MB_DEFMASK)
};

namespace detail {
int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);
}  // namespace detail

// While it lives, message boxes are not shown but recorded; each answers the
// next scripted answer, or the default button's when the script is used up.
class MessageBoxScript {
 public:
  explicit MessageBoxScript(std::deque<int> answers = {});
  ~MessageBoxScript();
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  void Answer(int id) { answers_.push_back(id); }
  const std::vector<ShownMessageBox>& Shown() const { return shown_; }

 private:
  friend int detail::ShowBox(HWND, const std::string&, const std::string&, UINT);
  std::deque<int> answers_;
  std::vector<ShownMessageBox> shown_;
  MessageBoxScript* previous_;
};

// The id of the default button of a box with these flags (what Enter gives).
int DefaultAnswer(UINT flags);

}  // namespace zpk::ui
