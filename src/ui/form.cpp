#include "ui/form.h"

#include <vector>

#include "common/errors.h"
#include "common/wide.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "ui/std_controls.h"

namespace zpk::ui {
namespace {

const wchar_t kFormClass[] = L"ZpkForm";
Form* g_mainForm = nullptr;
// Posted to the main form: hand the activation on to a form it owns.
constexpr UINT kActivateOwned = WM_APP + 0x51;
ModalScript* g_modalScript = nullptr;

void RegisterFormClass(WNDPROC proc) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  done = true;
}

void StylesFor(Border border, DWORD& style, DWORD& exStyle) {
  switch (border) {
    case Border::Dialog:
      style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
      exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case Border::Single:
      style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      exStyle = 0;
      break;
    case Border::Sizeable:
      style = WS_OVERLAPPEDWINDOW;
      exStyle = 0;
      break;
    case Border::None:
      style = WS_POPUP;
      exStyle = 0;
      break;
  }
  style |= WS_CLIPCHILDREN;
  exStyle |= WS_EX_CONTROLPARENT;
}

}  // namespace

Form::Form(const FormArgs& args) : Container(args.font) {
  color_ = args.color;
  RegisterFormClass(StaticProc);
  DWORD style = 0, exStyle = 0;
  StylesFor(args.border, style, exStyle);
  if (args.stayOnTop) exStyle |= WS_EX_TOPMOST;
  // Made at the system DPI; a form that the system puts on a monitor of
  // another DPI takes that one's size at once.
  dpi_ = SystemDpi();
  const auto frame = [&] {
    return FrameForClient(RECT{0, 0, Scale(args.clientWidth), Scale(args.clientHeight)}, style, exStyle, dpi_);
  };
  RECT r = frame();
  // Forms made after the main form are owned by it: an owned window always
  // lies in front of its owner, so a click on the main form cannot bury them.
  HWND owner = g_mainForm ? g_mainForm->hwnd_ : ApplicationWindow();
  CreateWindowExW(exStyle, kFormClass, Wide(args.caption).c_str(), style, args.left, args.top, r.right - r.left,
                  r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), this);
  if (const int shown = WindowDpi(hwnd_); shown != dpi_) {
    dpi_ = shown;
    r = frame();
    SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
  }
  if (args.position == Position::ScreenCenter) CenterOnScreen();
}

Form::~Form() {
  if (g_mainForm == this) g_mainForm = nullptr;
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

Form* Form::FromHandle(HWND hwnd) {
  wchar_t name[16];
  if (!hwnd || !GetClassNameW(hwnd, name, 16) || lstrcmpW(name, kFormClass) != 0) return nullptr;
  return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK Form::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  // No exception may cross the platform's window procedure.
  Guarded([&] { result = self->WndProc(msg, wp, lp); });
  return result;
}

LRESULT Form::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  if (HandleContainerMessage(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_SHOWWINDOW:
      if (wp)
        Guarded([&] { FormShow(); });
      else
        Guarded([&] { FormHide(); });
      break;
    case WM_SIZE:
      Guarded([&] { FormResize(); });
      break;
    case WM_DPICHANGED:
      ChangeDpi(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    // Colours or the high-contrast setting changed: everything is drawn
    // anew in the colours now in force.
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      break;
    // The dialog manager's way to move the focus (a label's Alt+letter sends
    // it: the label, then the control after it), which only dialog windows
    // answer by themselves.
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd_, GetFocus(), wp != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case DM_GETDEFID:
      if (defaultButton_ && defaultButton_->Enabled() && defaultButton_->Visible())
        return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
      return 0;
    // The main form is a backdrop while it owns a visible form: a click on it
    // does not activate it, and an activation from elsewhere (the task bar,
    // Alt+Tab, a closed dialog giving it back) goes on to the owned form, so
    // that the owned form is also raised on displays that stack by activation.
    case WM_MOUSEACTIVATE:
      if (this == g_mainForm && ActiveOwnedForm()) return MA_NOACTIVATE;
      break;
    case WM_ACTIVATE:
      if (this == g_mainForm && LOWORD(wp) != WA_INACTIVE && ActiveOwnedForm())
        PostMessageW(hwnd_, kActivateOwned, 0, 0);
      break;
    case kActivateOwned:
      if (HWND owned = ActiveOwnedForm(); owned && GetActiveWindow() == hwnd_) SetActiveWindow(owned);
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

HWND Form::ActiveOwnedForm() const {
  HWND popup = GetLastActivePopup(hwnd_);
  if (popup != hwnd_ && IsWindowVisible(popup) && IsWindowEnabled(popup)) return popup;
  // Never active yet: the topmost visible form that this one owns.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetWindow(w, GW_OWNER) == hwnd_ && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
  return nullptr;
}

bool Form::IsDialogMessageOfActiveForm(MSG& msg) {
  // The keys belong to the form that holds the window they are sent to.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (!FromHandle(root)) return false;
  return IsDialogMessageW(root, &msg) != FALSE;
}

void Form::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  // The first focusable control takes the focus, as a dialog's does.
  if (!GetFocus() || !IsChild(hwnd_, GetFocus())) {
    HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (first) ::SetFocus(first);
  }
}

void Form::Hide() { ShowWindow(hwnd_, SW_HIDE); }

bool Form::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Form::ChangeDpi(int dpi, const RECT& proposed) {
  if (dpi <= 0) return;
  dpi_ = dpi;
  ApplyDpiToChildren();
  SetWindowPos(hwnd_, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
               proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Guarded([&] { FormResize(); });
}

bool Form::RunCloseQuery() {
  bool canClose = true;
  Guarded([&] { FormCloseQuery(canClose); });
  return canClose;
}

void Form::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!RunCloseQuery()) return;
  if (g_mainForm == this)
    RequestQuit();
  else
    Hide();
}

int Form::ShowModal() {
  if (modal_ || Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  HWND previousActive = GetActiveWindow();
  // Every other window of the program is disabled while the form is modal.
  std::vector<HWND> disabled;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM list) -> BOOL {
        if (IsWindowVisible(w) && IsWindowEnabled(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  for (HWND w : disabled) EnableWindow(w, FALSE);

  modal_ = true;
  modalResult_ = mrNone;
  Show();
  if (ModalScript* script = g_modalScript) {
    script->shown_.push_back(Caption());
    if (script->steps_.empty()) {
      ++script->unanswered_;
      modalResult_ = mrCancel;
    } else {
      auto step = std::move(script->steps_.front());
      script->steps_.pop_front();
      Guarded([&] { step(*this); });
    }
  }
  while (true) {
    if (modalResult_ != mrNone) {
      if (RunCloseQuery()) break;
      modalResult_ = mrNone;
    }
    if (QuitRequested() || !HandleOneMessage()) {
      modalResult_ = mrCancel;
      break;
    }
  }
  modal_ = false;
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  Hide();
  if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
  return modalResult_;
}

void Form::SetMainForm(Form* form) { g_mainForm = form; }
Form* Form::MainForm() { return g_mainForm; }
void Form::CloseMainForm() {
  if (g_mainForm) g_mainForm->Close();
}

RECT Form::WindowBounds() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return r;
}
RECT Form::ClientBounds() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r;
}
int Form::Left() const { return WindowBounds().left; }
int Form::Top() const { return WindowBounds().top; }
int Form::Width() const {
  const RECT r = WindowBounds();
  return r.right - r.left;
}
int Form::Height() const {
  const RECT r = WindowBounds();
  return r.bottom - r.top;
}
int Form::ClientWidth() const { return ClientBounds().right; }
int Form::ClientHeight() const { return ClientBounds().bottom; }

void Form::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CenterOnScreen() {
  int w = Width(), h = Height();
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h);
}

std::string Form::Caption() const { return WindowText(hwnd_); }

void Form::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Wide(caption).c_str()); }

void Form::SetIcon(HICON icon) {
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void Form::Refresh() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

Control* Form::FindControl(int id) const {
  // Controls may sit inside panels and pages: search every descendant.
  std::pair<int, HWND> found{id, nullptr};
  EnumChildWindows(
      hwnd_,
      [](HWND child, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<std::pair<int, HWND>*>(data);
        if (GetDlgCtrlID(child) != f->first) return TRUE;
        f->second = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return Control::FromHandle(found.second);
}

void PostClick(const Control& button) { PostMessageW(button.Handle(), BM_CLICK, 0, 0); }

ModalScript::ModalScript() : previous_(g_modalScript) { g_modalScript = this; }
ModalScript::~ModalScript() { g_modalScript = previous_; }

ModalScript& ModalScript::Then(std::function<void(Form&)> step) {
  steps_.push_back(std::move(step));
  return *this;
}

}  // namespace zpk::ui
