// A DLL planted beside setup.exe under the name of a system DLL: loaded, it
// leaves "planted.marker" in its own folder and ends the process at once
// with exit code 77 (it has none of the real DLL's functions to offer).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  while (n > 0 && path[n - 1] != '\\') --n;
  lstrcpynA(path + n, "planted.marker", MAX_PATH - static_cast<int>(n));
  HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  TerminateProcess(GetCurrentProcess(), 77);
  return FALSE;
}
