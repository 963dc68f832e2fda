// Dots per inch: what the process declares to the system, what a window is
// shown at, and the one rule that turns the windows' design pixels (96 dots
// per inch) into device pixels.
#pragma once

#include <windows.h>

namespace zpk::ui {

// Asks the system for per-monitor DPI awareness (version 2, else version 1
// through the older call, else system-wide) where the manifest was not
// honoured; a no-op where it was. Call before the first window.
void DeclareDpiAwareness();
// The DPI of the primary display as this process sees it (96 for a process
// that the system scales as a bitmap).
int SystemDpi();
// The DPI that a window is shown at: its monitor's for a per-monitor-aware
// process on systems that tell it, the system DPI otherwise.
int WindowDpi(HWND window);
// Design pixels at `dpi` (ScaleForDpi): the one place where lengths scale.
int Px(int designPixels, int dpi);
// The outer size of a window with this style whose client area is
// `client` at `dpi` (the frame's metrics at that DPI where the system can).
RECT FrameForClient(RECT client, DWORD style, DWORD exStyle, int dpi);
// A system metric (SM_CYCAPTION, say) at `dpi`: the system's own where it
// can tell, else the system DPI's metric scaled.
int SystemMetricForDpi(int index, int dpi);

}  // namespace zpk::ui
