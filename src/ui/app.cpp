/*
 * Keeps process-wide UI state in file-local globals. One is an optional source-folder override
 * that SourceFolderOverride sets and restores in nested order. Another is the zero-size
 * application window behind the task-bar button. The last is the quit flag and exit code shared by
 * RequestQuit, QuitRecorder and the loops. RunMessageLoop calls HandleOneMessage until the flag is
 * set, ProcessMessages drains the queue without waiting, and both route messages through Dispatch.
 */
#include "ui/app.h"

#include <windows.h>

#include <optional>

#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "ui/form.h"
#include "ui/message_box.h"

namespace zpk::ui {
namespace {

// Built on first use; an empty optional means no override, which differs from an override to an
// empty string.
std::optional<std::string>& SourceOverride() {
  static std::optional<std::string> value;
  return value;
}

HWND g_applicationWindow = nullptr;
bool g_quit = false;
int g_exitCode = 0;
// The innermost live recorder; each one keeps the recorder before it, so they nest.
QuitRecorder* g_quitRecorder = nullptr;

// The application window only carries the task-bar button. Its close (from
// the task bar) is the main form's close, which the program may refuse; the
// default would destroy every form it owns and leave the process running.
LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    Guarded([] { Form::CloseMainForm(); });
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Dispatch(MSG& msg) {
  // A message the active form's dialog handling consumes is neither translated nor dispatched
  // again.
  if (Form::IsDialogMessageOfActiveForm(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

std::string SourceFolder() {
  if (SourceOverride()) return AddBackslash(*SourceOverride());
  return GetProgramDir();
}

void SetApplicationTitle(const std::string& title) {
  // Only the first call registers the class and creates the window; later calls just change its
  // title.
  if (!g_applicationWindow) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ApplicationProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = L"ZpkApplication";
    RegisterClassExW(&wc);
    // Shown, but of no size: only its task-bar button is seen.
    g_applicationWindow = CreateWindowExW(0, wc.lpszClassName, Wide(title).c_str(),
                                          WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                          GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                          nullptr, nullptr, wc.hInstance, nullptr);
    // Centred on the primary screen (1920x1080 puts it at 960, 540) at size zero, and shown
    // without activation.
    ShowWindow(g_applicationWindow, SW_SHOWNOACTIVATE);
  } else {
    SetWindowTextW(g_applicationWindow, Wide(title).c_str());
  }
}

HWND ApplicationWindow() { return g_applicationWindow; }

// Saves the current override and whether one existed; instances must end in reverse order of
// creation.
SourceFolderOverride::SourceFolderOverride(std::string folder)
    : previous_(SourceOverride().value_or("")), hadPrevious_(SourceOverride().has_value()) {
  SourceOverride() = std::move(folder);
}

SourceFolderOverride::~SourceFolderOverride() {
  if (hadPrevious_)
    SourceOverride() = previous_;
  else
    SourceOverride().reset();
}

void RequestQuit() {
  // The flag is set even while recording, so RunMessageLoop stops either way.
  g_quit = true;
  if (g_quitRecorder) {
    ++g_quitRecorder->count_;
    return;
  }
  PostQuitMessage(0);
}

bool QuitRequested() { return g_quit; }

QuitRecorder::QuitRecorder() : previous_(g_quitRecorder) { g_quitRecorder = this; }

QuitRecorder::~QuitRecorder() {
  g_quitRecorder = previous_;
  // Clearing the flag forgets a recorded request, so later loops run again.
  g_quit = false;
}

bool HandleOneMessage() {
  MSG msg;
  // GetMessageW answers 0 for WM_QUIT and -1 on failure; both end the loop, with wParam taken as
  // the exit code.
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
    g_quit = true;
    g_exitCode = static_cast<int>(msg.wParam);
    return false;
  }
  Dispatch(msg);
  return true;
}

int RunMessageLoop() {
  while (!g_quit) HandleOneMessage();
  return g_exitCode;
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      g_quit = true;
      g_exitCode = static_cast<int>(msg.wParam);
      return;
    }
    Dispatch(msg);
  }
}

}  // namespace zpk::ui
