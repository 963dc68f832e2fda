#include "ui/dpi.h"

#include "common/numbers.h"
#include "common/system_library.h"

namespace zpk::ui {
namespace {

// The DPI calls exist only on newer systems (GetDpiForWindow and the
// awareness contexts from Windows 10, SetProcessDPIAware from Vista): taken
// from user32, which every window program has loaded already, by name.
template <typename Function>
Function User32Entry(const char* name) {
  return LibraryEntry<Function>(GetModuleHandleW(L"user32.dll"), name);
}

}  // namespace

void DeclareDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwareFn = BOOL(WINAPI*)(void);
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; the call fails, changing
  // nothing, when the manifest has set the awareness already.
  if (const auto setContext = User32Entry<SetContextFn>("SetProcessDpiAwarenessContext")) {
    setContext(reinterpret_cast<HANDLE>(-4));
    return;
  }
  if (const auto setAware = User32Entry<SetAwareFn>("SetProcessDPIAware")) setAware();
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
  using GetDpiFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = User32Entry<GetDpiFn>("GetDpiForWindow");
  const UINT dpi = getDpi && window ? getDpi(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

int Px(int designPixels, int dpi) { return ScaleForDpi(designPixels, dpi); }

RECT FrameForClient(RECT client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = User32Entry<AdjustFn>("AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&client, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  return client;
}

int SystemMetricForDpi(int index, int dpi) {
  using MetricFn = int(WINAPI*)(int, UINT);
  static const auto metric = User32Entry<MetricFn>("GetSystemMetricsForDpi");
  if (metric) return metric(index, static_cast<UINT>(dpi));
  return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

}  // namespace zpk::ui
