// setup.exe: checks the package beside the program, creates the six windows
// once and runs the message loop until a window asks the program to end.
#include <windows.h>

#include <objbase.h>
#include <stdlib.h>

#include "common/files.h"
#include "startup/main_form.h"
#include "startup/setup_app.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace {

constexpr const char* kPackageMissing =
    "The files SETUP.ZYZ and SETUP.IDX could not be found. Thees files are required to start the "
    "installation.\r\n\r\nPlease obtain a new copy of the installation package.";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string source = zpk::ui::SourceFolder();
  if (!zpk::FileExists(source + "Setup.idx") || !zpk::FileExists(source + "Setup.zyz")) {
    zpk::ui::ShowUnownedMessageBox(kPackageMissing, "Fatal Error", MB_OK | MB_ICONERROR);
    return 0;
  }
  CoInitialize(nullptr);
  zpk::ui::SetApplicationTitle("Setup");
  int code = 0;
  {
    zpk::SetupApplication app(zpk::IsDebugSwitch(__argc, __argv));
    zpk::Forms().Main->Show();
    code = zpk::ui::RunMessageLoop();
  }
  CoUninitialize();
  return code;
}
