// The form base class: a top-level window with child controls at pixel
// positions, member handlers, modeless and modal showing, the close query,
// and the modal-form seam that tests use to press a form's buttons.
//
// Usage (a window of the setup, declared in code):
//
//   class TfClose : public zpk::ui::Form {
//    public:
//     TfClose()
//         : Form({.caption = "Cancel Setup", .clientWidth = 367, .clientHeight = 139,
//                 .border = Border::Dialog, .stayOnTop = true, .position = Position::ScreenCenter,
//                 .font = FontPoints("MS Sans Serif", 8)}) {
//       Button1.OnClick = [this] { Button1Click(); };
//       T.OnTimer = [this] { T.SetEnabled(false); /* runs once */ };
//     }
//     // Controls are members, created in declaration order (= tab order)
//     // at their design positions; {left, top, width, height}.
//     Label Label1{this, {50, 10, 312, 95}, {.caption = "Are you sure ..."}};
//     Button Button1{this, {108, 110, 75, 23}, {.caption = "&Yes"}};
//     Button Button2{this, {194, 110, 75, 23}, {.caption = "&No", .isDefault = true, .modalResult = mrNo}};
//     ShadowLabel lbl{this, {108, 8, 0, 0}, {.text = "Title", .font = FontPoints("Arial", 16)}};
//     Timer T{this, {.interval = 1, .enabled = true}};
//     void Button1Click() { RequestQuit(); }
//     // Refuse to close and hand the request on to another form.
//     void FormCloseQuery(bool& canClose) override { canClose = false; fMain->Close(); }
//   };
//
//   int r = fClose.ShowModal();   // mrNo after "&No"; owner windows disabled meanwhile
//   fWizard.Show();               // modeless
//
// In tests, ModalScript decides which button of a modal form is pressed:
//   ModalScript script;
//   script.Then([](Form& f) { PostClick(static_cast<TfClose&>(f).Button2); });
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace zpk::ui {

class Button;

// Modal results, as the buttons of a modal form give them.
enum ModalResult : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrYes = IDYES, mrNo = IDNO };

enum class Border { Dialog, Single, Sizeable, None };
enum class Position { Designed, ScreenCenter };

struct FormArgs {
  std::string caption = {};
  int clientWidth = 300;
  int clientHeight = 200;
  Border border = Border::Dialog;
  bool stayOnTop = false;
  Position position = Position::Designed;
  int left = 0;  // with Position::Designed: outer position in pixels
  int top = 0;
  FontInfo font = FontPoints("MS Sans Serif", 8);
  COLORREF color = kDefaultColor;
};

class Form : public Container {
 public:
  explicit Form(const FormArgs& args);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND Handle() const { return hwnd_; }
  HWND ContainerHandle() const override { return hwnd_; }
  Form& OwnerForm() override { return *this; }
  // The DPI of the monitor the form is on (as the system last told it).
  int Dpi() const override { return dpi_; }
  static Form* FromHandle(HWND hwnd);

  // Showing and closing.
  void Show();
  void Hide();
  bool Visible() const;
  // Runs the close query; an accepted close hides the form (the main form's
  // asks the program to quit; a modal form's ends with mrCancel).
  void Close();
  // Shows the form modally: other windows of the program are disabled, the
  // form runs its own message loop until its ModalResult is set (by a button
  // with a modal result, SetModalResult or Close) and the close query agrees,
  // or until the quit request (mrCancel). Answers the ModalResult.
  int ShowModal();
  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool IsModal() const { return modal_; }

  // The main form: its accepted close asks the program to quit, a close of
  // the application window is handed to it, and forms created after it is
  // set are owned by it (they stay in front of it).
  static void SetMainForm(Form* form);
  static Form* MainForm();
  // Hands a close request to the main form, if there is one: how the other
  // forms turn their own closes into the main form's question.
  static void CloseMainForm();

  // Outer bounds in pixels, and the client area (device pixels; a design
  // length from them through Unscale).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  int ClientWidth() const;
  int ClientHeight() const;
  void CenterOnScreen();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetIcon(HICON icon);
  // Repaints the form and its children now.
  void Refresh();

  // The default button (Enter) and the cancel button (Escape; without one,
  // Escape closes the form as its close box does).
  Button* DefaultButton() const { return defaultButton_; }
  Button* CancelButton() const { return cancelButton_; }
  void SetDefaultButton(Button* button) { defaultButton_ = button; }
  void SetCancelButton(Button* button) { cancelButton_ = button; }
  Control* FindControl(int id) const;

  // Lets the form that a message is for handle Tab, Enter and Escape; used
  // by the loops.
  static bool IsDialogMessageOfActiveForm(MSG& msg);

 protected:
  // Handlers; each runs through the dispatcher.
  virtual void FormShow() {}
  virtual void FormHide() {}
  virtual void FormResize() {}
  virtual void FormCloseQuery(bool& /*canClose*/) {}

  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  static LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
  RECT WindowBounds() const;
  RECT ClientBounds() const;
  // A visible, enabled form owned by this one (the last active first), or null.
  HWND ActiveOwnedForm() const;
  bool RunCloseQuery();
  // WM_DPICHANGED: everything placed and sized anew at `dpi`, the form
  // moved to the rectangle the system proposes.
  void ChangeDpi(int dpi, const RECT& proposed);

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  int modalResult_ = mrNone;
  bool modal_ = false;
  Button* defaultButton_ = nullptr;
  Button* cancelButton_ = nullptr;
};

// Posts a click to a button (BM_CLICK): it is pressed when the message loop
// running at that moment (a modal form's) gets to it.
void PostClick(const Control& button);

// While it lives, ShowModal hands each modal form, once shown and inside its
// own loop, to the next step of the script (which usually posts a click).
// A modal form shown with no step left is recorded and ends with mrCancel.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  ModalScript& Then(std::function<void(Form&)> step);
  // Captions of the modal forms shown, in order.
  const std::vector<std::string>& Shown() const { return shown_; }
  int Unanswered() const { return unanswered_; }

 private:
  friend class Form;
  std::deque<std::function<void(Form&)>> steps_;
  std::vector<std::string> shown_;
  int unanswered_ = 0;
  ModalScript* previous_;
};

}  // namespace zpk::ui
