// zpkbuild: builds, checks, lists, verifies and extracts setup packages.
#include <cstdio>
#include <string>
#include <vector>

#include "zpkbuild/cli.h"

#if defined(_WIN32)
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "common/wide.h"

// The arguments as UTF-8 texts, whatever the ANSI code page could hold of
// them (a script or folder named in Cyrillic on a Western system); the
// messages, UTF-8 too, shown as such on a console and its code page given
// back at the end.
int main() {
  std::vector<std::string> args;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(zpk::Narrow(wide[i]));
    LocalFree(wide);
  }
  const UINT console = GetConsoleOutputCP();
  if (console) SetConsoleOutputCP(CP_UTF8);
  const int code = zpkbuild::RunCommandLine(args, stdout, stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  if (console) SetConsoleOutputCP(console);
  return code;
}
#else
int main(int argc, char** argv) {
  return zpkbuild::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
#endif
