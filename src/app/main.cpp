// setup.exe: the whole program, with an outermost handler around it.
#include <windows.h>

#include <stdlib.h>

#include "app/setup_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return zpk::RunGuarded([] { return zpk::RunSetup(__argc, __argv); });
}
