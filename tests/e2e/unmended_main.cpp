// The control of the DLL planting test: setup.exe's WinMain without its
// first step (the DLL search restricted to the system folder), so the test
// shows that its planted DLL is really loaded when nothing prevents it.
#include <windows.h>

#include <stdlib.h>

#include "app/setup_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return zpk::RunGuarded([] { return zpk::RunSetup(__argc, __argv); });
}
