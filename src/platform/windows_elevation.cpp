#include "platform/windows_elevation.h"

#include <windows.h>

#include <shellapi.h>

#include "common/errors.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "engine/setup_log.h"

namespace zpk {

bool WindowsElevation::Elevated() { return RunsElevated(); }

std::optional<int> WindowsElevation::RunElevated(const std::string& arguments, std::string& cause) {
  // The program's own file by its full path, never a name looked up in the
  // current folder.
  const std::wstring program = Wide(GetProgramPath());
  const std::wstring parameters = Wide(arguments);
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"runas";
  run.lpFile = program.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  LogFormat("Starting again with administrator rights: %s", MaskedCommandLine(arguments).c_str());
  DWORD code = 1;
  {
    // The restart writes its lines into the same log (/LOG is among the
    // arguments): this process lets go of the file until it has ended.
    const SetupLogPause pause;
    if (!ShellExecuteExW(&run) || !run.hProcess) {
      const DWORD error = GetLastError();
      cause = error == ERROR_CANCELLED ? "the request was declined" : Format("system error %lu", error);
      return std::nullopt;
    }
    WaitForSingleObject(run.hProcess, INFINITE);
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
  }
  LogFormat("The run with administrator rights ended with exit code %lu", code);
  return static_cast<int>(code);
}

}  // namespace zpk
