/*
 * Drives other programs' windows from the test process, mostly by polling: Process starts a
 * program, optionally with its own TMP and TEMP, and owns its handles. WindowsOf and WaitForWindow
 * find top-level windows by process id, and FindChild searches descendants. Each enumeration
 * callback gets a small search struct through its LPARAM and writes its result back into it.
 * Clicks go out as posted BM_CLICK messages or as real SendInput events. Waits repeat a check
 * every 20 ms until a deadline, either in Eventually or in loops of the same shape. Under Wine,
 * MakeHostLink runs the host's ln through UnixPathOf.
 */
#include "driver.h"

#include <shlobj.h>

#include <cstring>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"

namespace zpk::e2e {

namespace {

// Shared with CollectTopLevel through EnumWindows' LPARAM; a pid of 0 matches windows of every
// process.
struct Search {
  DWORD pid;
  bool visible_only;
  std::vector<HWND> found;
};

// Always answers TRUE, so EnumWindows visits every top-level window and all matches are gathered.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if ((search->pid == 0 || pid == search->pid) && (!search->visible_only || IsWindowVisible(window)))
    search->found.push_back(window);
  return TRUE;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A null class or caption matches anything, so with both null every window matches.
bool Matches(HWND window, const char* window_class, const char* caption) {
  if (window_class && ClassOf(window) != window_class) return false;
  if (caption && TextOf(window) != caption) return false;
  return true;
}

struct ChildSearch {
  const char* window_class;
  const char* caption;
  HWND found;
};

// Answering FALSE at the first match stops EnumChildWindows, so the first match in enumeration
// order (any depth) is the one found.
BOOL CALLBACK FindChildProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (Matches(window, search->window_class, search->caption)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Only paths starting with '/' change: "/tmp/a b" becomes "Z:\tmp\a b"; an empty, relative or
// Windows path comes back as it is.
std::string HostPathToWindows(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Kill runs first because it needs hProcess, which is closed only afterwards.
Process::~Process() {
  Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

namespace {

// This process's environment with TMP and TEMP replaced, as a block for CreateProcess.
// Wide, so that a temporary folder outside the code page reaches the program.
std::wstring EnvironmentWithTemp(const std::string& temp) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    // The test is case-insensitive, so "Tmp=" or "temp=" are dropped too before the new values are
    // added.
    if (!_wcsnicmp(entry, L"TMP=", 4) || !_wcsnicmp(entry, L"TEMP=", 5)) continue;
    block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(strings);
  block.append(Wide("TEMP=" + temp)).push_back(L'\0');
  block.append(Wide("TMP=" + temp)).push_back(L'\0');
  // Each entry ends in its own NUL, and one more NUL ends the block: "A=1\0TEMP=x\0TMP=x\0\0".
  block.push_back(L'\0');
  return block;
}

}  // namespace

bool Process::Start(const std::string& exe, const std::string& arguments, const std::string& folder,
                    const std::string& temp) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The program path is quoted so that a folder with blanks stays one argument.
  std::wstring command = Wide("\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments));
  std::wstring environment = temp.empty() ? std::wstring() : EnvironmentWithTemp(temp);
  const std::wstring where = Wide(folder);
  // CreateProcessW may write into the command line, hence the mutable buffer. An empty environment
  // or folder passes nullptr, so the child inherits this process's environment or current
  // directory. CREATE_UNICODE_ENVIRONMENT matches the wide block.
  return CreateProcessW(Wide(exe).c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(), folder.empty() ? nullptr : where.c_str(),
                        &startup, &info_) != 0;
}

long Process::WaitExit(int timeout_ms) {
  // A zero time-out only checks whether the process has ended; -1 also covers a process that never
  // started.
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<long>(code);
}

bool Process::Running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

// Ends the process with exit code 99, then waits up to 5 s for it to be gone before returning.
void Process::Kill() {
  if (Running()) {
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

std::vector<HWND> WindowsOf(DWORD pid, bool visible_only) {
  Search search{pid, visible_only, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(DWORD pid, const char* window_class, const char* caption, int timeout_ms) {
  // The check runs at least once, even with a zero time-out; the unsigned subtraction keeps the
  // deadline right when the tick count wraps.
  const DWORD start = GetTickCount();
  do {
    // Only visible windows are considered, so a window that exists but is hidden is not found.
    for (HWND window : WindowsOf(pid, true))
      if (Matches(window, window_class, caption)) return window;
    Sleep(20);
  } while (GetTickCount() - start < static_cast<DWORD>(timeout_ms));
  return nullptr;
}

HWND WaitForMessageBox(DWORD pid, int timeout_ms) { return WaitForWindow(pid, "#32770", nullptr, timeout_ms); }

std::string TextOf(HWND window) {
  // Text longer than 4095 characters comes back cut short.
  wchar_t text[4096] = {};
  // WM_GETTEXT rather than GetWindowText: the latter does not read controls of other processes.
  SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

std::string MessageBoxText(HWND box) {
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? TextOf(text) : std::string();
}

HWND FindChild(HWND parent, const char* window_class, const char* caption) {
  ChildSearch search{window_class, caption, nullptr};
  EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool PressButton(HWND parent, const char* caption) {
  HWND button = FindChild(parent, "Button", caption);
  // True once the click is queued, not once it has been handled.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

bool PressButtonId(HWND parent, int id) {
  HWND button = GetDlgItem(parent, id);
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

namespace {
// Stops at the first visible Edit in enumeration order; hidden edits on other pages are skipped.
BOOL CALLBACK FindVisibleEdit(HWND window, LPARAM data) {
  if (ClassOf(window) == "Edit" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

bool TypeIntoVisibleEdit(HWND parent, const std::string& text) {
  HWND edit = nullptr;
  EnumChildWindows(parent, FindVisibleEdit, reinterpret_cast<LPARAM>(&edit));
  const std::wstring wide = Wide(text);
  // WM_SETTEXT answers TRUE when the text was taken.
  return edit && SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string VisibleEditText(HWND parent) {
  HWND edit = nullptr;
  EnumChildWindows(parent, FindVisibleEdit, reinterpret_cast<LPARAM>(&edit));
  return edit ? TextOf(edit) : std::string();
}

// The program still decides whether to close; nothing here waits for it.
void RequestClose(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void ClickAt(int x, int y) {
  SetCursorPos(x, y);
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // The mouse events carry no position, so they act where SetCursorPos left the cursor.
  SendInput(2, input, sizeof(INPUT));
}

bool Eventually(const std::function<bool()>& done, int timeout_ms) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < static_cast<DWORD>(timeout_ms)) Sleep(20);
  // done is asked once more after the loop, so the answer reflects the latest state even after the
  // time-out; done must be safe to call repeatedly.
  return done();
}

bool PressAndWaitForPage(HWND wizard, const char* button, const char* heading, int timeout_ms) {
  if (!PressButton(wizard, button)) return false;
  return Eventually(
      [&] {
        // A page counts as shown when a visible Static with the heading text exists; labels of
        // other pages are still there but hidden.
        HWND label = FindChild(wizard, "Static", heading);
        return label && IsWindowVisible(label);
      },
      timeout_ms);
}

namespace {

// Through the shell's older call, not the known-folder service the setup
// uses: the test sees the folders its own way.
std::string ShellFolderOf(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // Empty when the folder cannot be found; otherwise it ends in a backslash.
  return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? AddBackslash(Narrow(path)) : std::string();
}

}  // namespace

std::string UserProgramsFolder() { return ShellFolderOf(CSIDL_PROGRAMS); }
std::string CommonProgramsFolder() { return ShellFolderOf(CSIDL_COMMON_PROGRAMS); }

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  // A point off the screen gives CLR_INVALID.
  const COLORREF color = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return color;
}

}  // namespace zpk::e2e

namespace zpk::e2e {

namespace {

// The Unix path of a Windows path, from Wine's own kernel32; empty elsewhere.
std::string UnixPathOf(const std::string& path) {
  using UnixName = char*(CDECL*)(LPCWSTR);  // Wine's own export of kernel32
  // The export is looked up at run time; when it is absent the answer is empty.
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return std::string();
  std::wstring wide(path.begin(), path.end());
  char* name = unixName(wide.c_str());
  if (!name) return std::string();
  std::string out = name;
  // The string is copied before the returned buffer is released to the process heap.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

}  // namespace

bool MakeHostLink(const std::string& link, const std::string& target) {
  // Wine hands a Unix program its arguments split at blanks whatever the
  // quotes: the link is made from its own folder under its bare name (the
  // folder may hold blanks, the name may not; nor may the target).
  const std::string name = ExtractFileName(link), unixTarget = UnixPathOf(target);
  // Refused when Wine gives no Unix path or a blank would split the arguments.
  if (unixTarget.empty() || unixTarget.find(' ') != std::string::npos || name.find(' ') != std::string::npos)
    return false;
  // Wine starts a Unix program as it starts a Windows one. A link that an
  // earlier test of the same (reused) process id left is replaced, never
  // followed: "ln -s" alone would put the new link inside its target.
  std::string command = "Z:\\bin\\ln -sfn " + unixTarget + " " + name;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The link's folder is ln's working directory, so the bare name is created there.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, ExtractFilePath(link).c_str(),
                      &startup, &process))
    return false;
  // Both handles are closed at once: the wait below watches the file instead.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The handle of a Unix program tells nothing of its end: the link is waited for.
  return Eventually([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
}

}  // namespace zpk::e2e

namespace zpk::e2e {

std::string WorkFolderIn(const std::string& temp) {
  std::string found;
  int count = 0;
  for (const FolderEntry& entry : ListFolder(temp)) {
    // rfind at position 0 is a prefix test. With temp "C:\t" and one folder "_zpktmp.ab12", the
    // answer is "C:\t\_zpktmp.ab12\".
    if (entry.IsFolder && entry.Name.rfind("_zpktmp.", 0) == 0) {
      found = AddBackslash(temp) + entry.Name + "\\";
      ++count;
    }
  }
  return count == 1 ? found : std::string();
}

}  // namespace zpk::e2e

namespace zpk::e2e {

namespace {

INPUT KeyInput(WORD key, bool up, bool extended) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  // Both the virtual key and its scan code are filled in.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

BOOL CALLBACK CollectCheckedRadio(HWND window, LPARAM data) {
  // BS_TYPEMASK isolates the button type, so check boxes and push buttons are left out.
  const LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
  if (ClassOf(window) == "Button" && IsWindowVisible(window) &&
      (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) &&
      SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED)
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(TextOf(window));
  // Always continues, so every checked radio button at any depth is collected, in enumeration
  // order.
  return TRUE;
}

}  // namespace

bool PressKey(HWND window, WORD key, WORD modifier, bool extended) {
  SetForegroundWindow(window);
  if (!Eventually([&] { return GetForegroundWindow() == window; }, 5000)) return false;
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(KeyInput(modifier, false, false));
  inputs.push_back(KeyInput(key, false, extended));
  inputs.push_back(KeyInput(key, true, extended));
  if (modifier) inputs.push_back(KeyInput(modifier, true, false));
  // Modifier down, key down, key up, modifier up; true only when all events were injected.
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

void ClickWhenThere(int x, int y) {
  const auto there = [x, y] {
    POINT p{};
    return GetCursorPos(&p) && p.x == x && p.y == y;
  };
  // Placed again until it stays put for a while.
  for (int steady = 0, tries = 0; steady < 5 && tries < 200; ++tries) {
    if (!there()) {
      SetCursorPos(x, y);
      steady = 0;
    } else {
      ++steady;
    }
    Sleep(20);
  }
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
}

std::vector<std::string> CheckedRadioButtons(HWND parent) {
  std::vector<std::string> checked;
  EnumChildWindows(parent, CollectCheckedRadio, reinterpret_cast<LPARAM>(&checked));
  return checked;
}

}  // namespace zpk::e2e
