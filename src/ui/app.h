// The process-wide side of the layer: the program's own folder, the message
// loop, processing pending messages and the quit request with its record.
#pragma once

#include <windows.h>

#include <string>

namespace zpk::ui {

// The folder of the running program, ending in "\" (SourceFolder). A test
// points it at a fixture folder with SourceFolderOverride.
std::string SourceFolder();

// The application title: the text of the program's one task-bar button.
// The first call creates the application window that owns every form
// created after it (owned windows get no task-bar buttons of their own).
void SetApplicationTitle(const std::string& title);
// The application window, or null before SetApplicationTitle.
HWND ApplicationWindow();

class SourceFolderOverride {
 public:
  explicit SourceFolderOverride(std::string folder);
  ~SourceFolderOverride();
  SourceFolderOverride(const SourceFolderOverride&) = delete;
  SourceFolderOverride& operator=(const SourceFolderOverride&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_;
};

// Asks the program to end: posts the platform's quit request. The handler
// that asks finishes its statements; the loops below then stop (a modal form
// ends with mrCancel). While a QuitRecorder lives, the request is recorded
// and nothing is posted.
void RequestQuit();
// True once RequestQuit ran (or the quit message was met).
bool QuitRequested();

// Records quit requests instead of posting them; forgets them when it ends.
class QuitRecorder {
 public:
  QuitRecorder();
  ~QuitRecorder();
  QuitRecorder(const QuitRecorder&) = delete;
  QuitRecorder& operator=(const QuitRecorder&) = delete;
  int Count() const { return count_; }

 private:
  friend void RequestQuit();
  int count_ = 0;
  QuitRecorder* previous_;
};

// Runs the message loop until the quit request; answers its exit code.
int RunMessageLoop();
// Handles every pending message, then returns (keeps windows alive during
// long work). A quit message met here stops the loops as RequestQuit does.
void ProcessMessages();
// Gets and handles one message, waiting for it; false at the quit message.
bool HandleOneMessage();

}  // namespace zpk::ui
