// A small driver for whole-program tests: starts the real setup.exe, finds
// its windows by class and caption, reads their texts, presses buttons and
// answers message boxes, from a second process on the same desktop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zpk::e2e {

// Folder paths of the host side (Linux under Wine) as Windows paths ("Z:\...").
std::string HostPathToWindows(const std::string& path);

class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `exe` with `arguments` in `folder`; false when it cannot start.
  // A non-empty `temp` becomes the program's TMP and TEMP.
  bool Start(const std::string& exe, const std::string& arguments, const std::string& folder,
             const std::string& temp = "");
  DWORD Id() const { return info_.dwProcessId; }
  // Waits for the end; the exit code, or -1 on a time-out.
  long WaitExit(int timeout_ms);
  bool Running() const;
  // Ends the process if it is still running (a test that failed half-way).
  void Kill();

 private:
  PROCESS_INFORMATION info_{};
};

// Top-level windows of the process (pid 0: of every process) in z-order.
std::vector<HWND> WindowsOf(DWORD pid, bool visible_only);
// Polls until a top-level window of the process matches (class and/or
// caption; nullptr = any) or the time runs out (nullptr then).
HWND WaitForWindow(DWORD pid, const char* window_class, const char* caption, int timeout_ms);
// A message box (dialog class #32770) of the process.
HWND WaitForMessageBox(DWORD pid, int timeout_ms);
std::string TextOf(HWND window);
// The text of a message box: its static control with the id 0xFFFF.
std::string MessageBoxText(HWND box);
// A child (any depth) by class and/or caption.
HWND FindChild(HWND parent, const char* window_class, const char* caption);
// Posts a click (BM_CLICK) to the child button with that caption or id;
// posting keeps the driver free while a modal box opens.
bool PressButton(HWND parent, const char* caption);
bool PressButtonId(HWND parent, int id);
// Sets the text of the first visible edit field in the window (as typing
// would: the program hears of the change).
bool TypeIntoVisibleEdit(HWND parent, const std::string& text);
// The text of the window's first visible edit field (empty when none).
std::string VisibleEditText(HWND parent);
// Asks the window to close, as its close button would.
void RequestClose(HWND window);
// A real left click at a screen point (the mouse moves there), as a user's.
void ClickAt(int x, int y);
// Presses a button of the wizard and waits until the page with that heading
// is shown; false when the button is not there or the page does not come.
bool PressAndWaitForPage(HWND wizard, const char* button, const char* heading, int timeout_ms);
// The current user's and all users' start-menu Programs folders, ending in "\".
std::string UserProgramsFolder();
std::string CommonProgramsFolder();
// Polls `done` until it answers true or the time runs out; answers done().
bool Eventually(const std::function<bool()>& done, int timeout_ms);
// The colour on screen at a point, as the display shows it.
COLORREF ScreenPixel(int x, int y);

}  // namespace zpk::e2e

namespace zpk::e2e {

// A symbolic link at `link` to `target` (Windows paths), made as Wine's file
// system has them: a Unix link (Wine's own call for links does not make
// one). It stands in for a link or junction that an ordinary user plants.
// False when it cannot be made.
bool MakeHostLink(const std::string& link, const std::string& target);

}  // namespace zpk::e2e

namespace zpk::e2e {

// The setup's private work folder in `temp` ("_zpktmp." and a random name),
// with its trailing "\"; empty when there is none, or more than one.
std::string WorkFolderIn(const std::string& temp);

}  // namespace zpk::e2e

namespace zpk::e2e {

// A real key press as the keyboard gives it (SendInput), while `modifier` is
// held (0: none; VK_MENU: Alt), into `window`, made the foreground window
// first; `extended` for the keypad's Enter. False when the window does not
// come to the foreground.
bool PressKey(HWND window, WORD key, WORD modifier = 0, bool extended = false);
// A left click at a screen point once the mouse rests there: the display
// may still report a place of the mouse from before it moved, and a click
// sent at once can land there instead.
void ClickWhenThere(int x, int y);
// The captions of the checked radio buttons among the window's shown children.
std::vector<std::string> CheckedRadioButtons(HWND parent);

}  // namespace zpk::e2e
