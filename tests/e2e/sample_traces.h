// What the sample package leaves outside a test's folder, and how tests
// read it back: shared by the whole-program install tests.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "common/files.h"
#include "common/system.h"
#include "common/wide.h"
#include "driver.h"

namespace zpk::e2e {

inline const char* const kUninstallKey = "software\\microsoft\\windows\\currentversion\\uninstall\\Sunrise Notes";

// The sample's traces outside the test's folder (the demo leaves them in
// the same Wine prefix too).
inline void RemoveSampleTraces() {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Sunrise");
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
  DeleteFileAt(GetSystemDir() + "\\sunrise.dat");
  DeleteFileAt(GetWindowsDir() + "\\unplenvast.exe");
  RemoveTree(UserProgramsFolder() + "Sunrise Notes");
  RemoveTree(CommonProgramsFolder() + "Sunrise Notes");
}

// A value as the registry keeps it: its type and its bytes.
inline std::pair<DWORD, std::string> RawValue(HKEY root, const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {0, "(no key)"};
  DWORD type = 0, size = 0;
  std::string bytes;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
  }
  RegCloseKey(key);
  return {type, bytes};
}

// A text value, read wide (as UTF-8); "(none)" when missing.
inline std::string TextValue(HKEY root, const std::string& path, const std::string& name) {
  wchar_t buffer[4096];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, Wide(path).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return "(none)";
  return Narrow(buffer);
}

// The uninstall entry's command (the sample's, or that of the entry of the
// key given) as program and arguments; false when there is no entry.
inline bool EntryCommand(std::string& program, std::string& arguments, const std::string& key = kUninstallKey) {
  std::string command = TextValue(HKEY_LOCAL_MACHINE, key, "UninstallString");
  if (command == "(none)") return false;
  const size_t blank = command.find(' ');
  if (blank == std::string::npos) return false;
  program = command.substr(0, blank);
  arguments = command.substr(blank + 1);
  return true;
}

inline std::string IniValue(const std::string& file, const char* section, const char* name) {
  char buffer[256];
  GetPrivateProfileStringA(section, name, "(missing)", buffer, sizeof buffer, file.c_str());
  return buffer;
}

}  // namespace zpk::e2e
