// Keeping windows alive in tests: handling messages until something happens.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/app.h"

namespace zpk::testing {

// Handles messages until `done` answers true or `limitMs` have passed (a
// guard against hanging, not a measurement); answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 3000) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < limitMs) {
    ui::ProcessMessages();
    Sleep(2);
  }
  return done();
}

// Handles messages for a while (for "nothing more happens" checks).
inline void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    ui::ProcessMessages();
    Sleep(2);
  }
}

}  // namespace zpk::testing
