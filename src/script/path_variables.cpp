/*
 * Fills the eleven path-variable values from the system and from this run, and replaces the %name%
 * placeholders in text or in a whole script file, in the order of kPathVariableNames. Start-up
 * expansion stops after the first four names.
 */
#include "script/path_variables.h"

#include <iterator>

#include "common/files.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "common/system.h"

namespace zpk {

const char* const kPathVariableNames[11] = {
    "%programfiles%", "%windows%",     "%windowssystem%", "%temp%",       "%appfolder%",  "%username%",
    "%companyname%",  "%serial%",      "%windowsdrive%",  "%sourcepath%", "%sourcedrive%"};

namespace {

// This is the number of leading table entries that start-up expansion replaces: %programfiles%
// through %temp%.
constexpr size_t kStartupVariables = 4;

std::string Expand(std::string_view text, const PathValues& values, size_t count) {
  // The values must be listed in the same order as kPathVariableNames; the static_assert checks
  // only the count.
  const std::string* const table[] = {
      &values.ProgramFiles, &values.Windows,  &values.WindowsSystem, &values.Temp,
      &values.AppFolder,    &values.UserName, &values.CompanyName,   &values.Serial,
      &values.WindowsDrive, &values.SourcePath, &values.SourceDrive,
  };
  static_assert(std::size(table) == std::size(kPathVariableNames));
  std::string out(text);
  // Each pass works on the result of the one before, so later names are also searched for inside
  // values inserted earlier. count is clamped to the table size.
  for (size_t i = 0; i < count && i < std::size(table); ++i) out = ReplaceAll(out, kPathVariableNames[i], *table[i]);
  return out;
}

}  // namespace

PathValues SystemPathValues() {
  PathValues values;
  values.ProgramFiles = GetProgramFilesDir();
  values.Windows = GetWindowsDir();
  values.WindowsSystem = GetSystemDir();
  // Only Temp has its trailing backslash removed here; the other three are kept as the calls
  // return them.
  values.Temp = RemoveBackslash(GetTempDir());
  return values;
}

PathValues InstallPathValues(const std::string& destFolder, const std::string& userName,
                             const std::string& userCompany, const std::string& userSerial,
                             const std::string& sourceFolder) {
  return CompletePathValues(SystemPathValues(), destFolder, userName, userCompany, userSerial, sourceFolder);
}

PathValues CompletePathValues(PathValues values, const std::string& destFolder, const std::string& userName,
                              const std::string& userCompany, const std::string& userSerial,
                              const std::string& sourceFolder) {
  values.AppFolder = RemoveBackslash(destFolder);
  values.UserName = userName;
  values.CompanyName = userCompany;
  values.Serial = userSerial;
  // A drive is the first two characters: "C:\Windows" gives "C:", and a "\\server\share" source
  // gives "\\".
  values.WindowsDrive = values.Windows.substr(0, 2);
  values.SourcePath = RemoveBackslash(sourceFolder);
  values.SourceDrive = values.SourcePath.substr(0, 2);
  return values;
}

std::string ExpandStartupVariables(std::string_view text, const PathValues& values) {
  return Expand(text, values, kStartupVariables);
}

std::string ExpandPathVariables(std::string_view text, const PathValues& values) {
  // SIZE_MAX asks for every entry, and Expand stops at the end of the table.
  return Expand(text, values, SIZE_MAX);
}

void ExpandScriptFile(const std::string& from, const std::string& to, const PathValues& values) {
  // Written as UTF-8, with its mark when it holds more than ASCII, whatever
  // the script's own encoding: the values put in (the destination, the
  // user's name) are UTF-8.
  const std::string text = ExpandPathVariables(DecodeText(ReadWholeFile(from)), values) + "\r\n";
  // IsAscii checks the expanded text, so a value with non-ASCII characters also adds the mark.
  WriteWholeFile(to, IsAscii(text) ? text : std::string(kUtf8Bom) + text);
}

}  // namespace zpk
