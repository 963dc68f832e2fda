// Path variables: the %name% placeholders of script text and their values.
#pragma once

#include <string>
#include <string_view>

namespace zpk {

// The values, each without a trailing "\", in the order they are replaced.
struct PathValues {
  std::string ProgramFiles;   // %programfiles%: ProgramFilesDir as stored
  std::string Windows;        // %windows%
  std::string WindowsSystem;  // %windowssystem%
  std::string Temp;           // %temp%
  std::string AppFolder;      // %appfolder%: DestFolder
  std::string UserName;       // %username%
  std::string CompanyName;    // %companyname%
  std::string Serial;         // %serial%
  std::string WindowsDrive;   // %windowsdrive%: first two characters of Windows
  std::string SourcePath;     // %sourcepath%: the setup program's folder
  std::string SourceDrive;    // %sourcedrive%: first two characters of SourcePath
};

// The eleven variables in the order they are replaced (the first four are
// the start-up ones), each as written: "%programfiles%", ...
extern const char* const kPathVariableNames[11];

// The first four values, read from the running system (start-up uses only these).
PathValues SystemPathValues();
// All eleven: the four system values given, then the user's and the folders
// of this run (the drives are the first two characters of their folders).
PathValues CompletePathValues(PathValues system, const std::string& destFolder, const std::string& userName,
                              const std::string& userCompany, const std::string& userSerial,
                              const std::string& sourceFolder);
// All eleven: the system's, then the user's and the folders of this run.
PathValues InstallPathValues(const std::string& destFolder, const std::string& userName,
                             const std::string& userCompany, const std::string& userSerial,
                             const std::string& sourceFolder);

// Replaces the first four variables (%programfiles% to %temp%) in order.
std::string ExpandStartupVariables(std::string_view text, const PathValues& values);
// Replaces all eleven in order. Each is replaced exactly and case-sensitively
// in the whole text, so a value inserted by an earlier variable is searched
// for the later ones.
std::string ExpandPathVariables(std::string_view text, const PathValues& values);

// Expands the script file `from` into `to` (the text followed by one line end).
void ExpandScriptFile(const std::string& from, const std::string& to, const PathValues& values);

}  // namespace zpk
