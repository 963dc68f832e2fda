// zpkdrive: the driver as a command for scripts (the demo): waits for
// windows, reads their texts and presses their buttons, across processes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"

namespace {

int Usage() {
  std::puts(
      "usage: zpkdrive COMMAND ...\n"
      "  wait CAPTION [MS]          wait until a visible window has this caption (exit 1 on time-out)\n"
      "  gone CAPTION [MS]          wait until no visible window has this caption\n"
      "  close CAPTION              ask the window to close, as its close button does\n"
      "  press CAPTION BUTTON       click the button (by its caption, '&' included) in that window\n"
      "  text CAPTION               print the window's message text (message boxes) or caption\n"
      "  type CAPTION TEXT          put TEXT into the window's first visible edit field\n"
      "  click X Y                  a left click at that screen point, as a user's\n"
      "  pixel X Y                  print the colour on screen there (0xBBGGRR)\n"
      "  list                       print every visible top-level window in z-order (top first):\n"
      "                             class and caption; the foreground window is marked with *\n"
      "  hold [READY-FILE]          keep the desktop in use until ended (a message-only window);\n"
      "                             READY-FILE is created once the desktop is up");
  return 2;
}

int Timeout(int argc, char** argv, int index) { return argc > index ? std::atoi(argv[index]) : 15000; }

}  // namespace

int main(int argc, char** argv) {
  using namespace zpk::e2e;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return Usage();
  const std::string command = argv[1];
  if (command == "hold") {
    // Wine closes its desktop a moment after the last program that uses it
    // ends, and the next program to need one starts it again, handing it its
    // own standard output: a test runner reading that output then waits for
    // the desktop's end. Held from a start with no output attached, the
    // desktop stays up for the whole run.
    // A window on the desktop (hidden) rather than a message-only one: the
    // desktop counts only its own windows as programs using it.
    GetDesktopWindow();  // starts the desktop now
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "zpkdrive hold", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                         nullptr))
      return 1;
    // The desktop is up: the caller that waits for this file may start the
    // tests now (started before, one of them could start the desktop first).
    if (argc > 2) {
      const HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
  }
  if (command == "list") {
    const HWND foreground = GetForegroundWindow();
    for (HWND window : WindowsOf(0, true)) {
      char name[256] = {};
      GetClassNameA(window, name, sizeof name);
      std::printf("%s%s\t%s\n", window == foreground ? "*" : "", name, TextOf(window).c_str());
    }
    return 0;
  }
  if (command == "pixel" && argc >= 4) {
    std::printf("0x%06lX\n", static_cast<unsigned long>(ScreenPixel(std::atoi(argv[2]), std::atoi(argv[3]))));
    return 0;
  }
  if (command == "click" && argc >= 4) {
    ClickAt(std::atoi(argv[2]), std::atoi(argv[3]));
    return 0;
  }
  if (argc < 3) return Usage();
  const char* caption = argv[2];
  if (command == "wait") return WaitForWindow(0, nullptr, caption, Timeout(argc, argv, 3)) ? 0 : 1;
  if (command == "gone") {
    const DWORD start = GetTickCount();
    while (WaitForWindow(0, nullptr, caption, 0)) {
      if (GetTickCount() - start > static_cast<DWORD>(Timeout(argc, argv, 3))) return 1;
      Sleep(50);
    }
    return 0;
  }
  HWND window = WaitForWindow(0, nullptr, caption, 5000);
  if (!window) {
    std::fprintf(stderr, "zpkdrive: no window \"%s\"\n", caption);
    return 1;
  }
  if (command == "close") {
    RequestClose(window);
    return 0;
  }
  if (command == "text") {
    const std::string text = MessageBoxText(window);
    std::printf("%s\n", text.empty() ? TextOf(window).c_str() : text.c_str());
    return 0;
  }
  if (command == "press" && argc >= 4) return PressButton(window, argv[3]) ? 0 : 1;
  if (command == "type" && argc >= 4) return TypeIntoVisibleEdit(window, argv[3]) ? 0 : 1;
  return Usage();
}
