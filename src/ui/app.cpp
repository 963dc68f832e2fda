#include "ui/app.h"

#include <windows.h>

#include <optional>

#include "common/strings.h"
#include "ui/form.h"

namespace zpk::ui {
namespace {

std::optional<std::string>& SourceOverride() {
  static std::optional<std::string> value;
  return value;
}

bool g_quit = false;
int g_exitCode = 0;
QuitRecorder* g_quitRecorder = nullptr;

void Dispatch(MSG& msg) {
  if (Form::IsDialogMessageOfActiveForm(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

}  // namespace

std::string SourceFolder() {
  if (SourceOverride()) return AddBackslash(*SourceOverride());
  char path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  return ExtractFilePath(std::string(path, n));
}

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
  g_quit = false;
}

bool HandleOneMessage() {
  MSG msg;
  if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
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
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      g_quit = true;
      g_exitCode = static_cast<int>(msg.wParam);
      return;
    }
    Dispatch(msg);
  }
}

}  // namespace zpk::ui
