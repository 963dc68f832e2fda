#include "background/titlebar.h"

#include <windows.h>

#include "ui/dpi.h"
#include "ui/form.h"

namespace zpk {

void TTitlebar::SetVisible(bool visible) {
  HWND hwnd = form_.Handle();
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  const bool hasBorder = (style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) != 0;
  const LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  const bool toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
  const bool dialogFrame = (exStyle & WS_EX_DLGMODALFRAME) != 0 && !(style & WS_THICKFRAME);
  // The caption at the window's own DPI, asked each time: the window may
  // have moved to another monitor since it was shown.
  const int captionHeight = ui::SystemMetricForDpi(SM_CYCAPTION, form_.Dpi());
  if (!visible && (style & WS_CAPTION) == WS_CAPTION && hasBorder && !toolWindow) {
    if (dialogFrame) {
      style = (style & ~WS_CAPTION) | WS_DLGFRAME;
      SetWindowLongW(hwnd, GWL_EXSTYLE, exStyle | WS_EX_DLGMODALFRAME);
    } else {
      style = (style & ~WS_DLGFRAME) | WS_BORDER;  // a sizeable form keeps its sizing frame
    }
    SetWindowLongW(hwnd, GWL_STYLE, style);
    if (visible_) form_.SetBounds(form_.Left(), form_.Top(), form_.Width(), form_.Height() - captionHeight);
  } else if (visible && !visible_ && hasBorder && (style & WS_CAPTION) != WS_CAPTION && !toolWindow) {
    SetWindowLongW(hwnd, GWL_STYLE, style | WS_CAPTION);
    form_.SetBounds(form_.Left(), form_.Top(), form_.Width(), form_.Height() + captionHeight);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  form_.Refresh();
  visible_ = visible;
}

}  // namespace zpk
