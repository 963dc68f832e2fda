/*
 * Tests how lower-case %name% variables in script text are replaced by the values of a PathValues
 * set. It covers the full expansion of eleven variables, the start-up expansion that knows only
 * four of them, how InstallPathValues derives drives and trims folders, and how a whole script
 * file is expanded into a second file. Sample gives fixed values, so every expected string can be
 * written out in full.
 */
#include "script/path_variables.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

// Fixed values for all eleven fields. The source is a UNC path, so its drive is the two leading
// backslashes and not a letter.
PathValues Sample() {
  PathValues v;
  v.ProgramFiles = "C:\\Program Files";
  v.Windows = "C:\\WINDOWS";
  v.WindowsSystem = "C:\\WINDOWS\\system32";
  v.Temp = "C:\\TEMP";
  v.AppFolder = "D:\\Apps\\Demo";
  v.UserName = "Ann";
  v.CompanyName = "ACME";
  v.Serial = "123-456";
  v.WindowsDrive = "C:";
  v.SourcePath = "\\\\server\\share\\cd";
  v.SourceDrive = "\\\\";
  return v;
}

// Only lower-case names match, so "%AppFolder%" and "%TEMP%" stay as written. A name is replaced
// at every place it occurs, also inside a word and across CR LF line breaks.
TEST(PathVariables, AllElevenInOrderExactlyAndCaseSensitively) {
  const PathValues v = Sample();
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%programfiles%\\App", "C:\\Program Files\\App"},
      {"%windows%|%windowssystem%|%windowsdrive%", "C:\\WINDOWS|C:\\WINDOWS\\system32|C:"},
      {"%AppFolder%\\x %TEMP%", "%AppFolder%\\x %TEMP%"},  // other case: unchanged
      {"%appfolder%\\a;%appfolder%\\b", "D:\\Apps\\Demo\\a;D:\\Apps\\Demo\\b"},
      {"x%temp%y", "xC:\\TEMPy"},
      {"%username%/%companyname%/%serial%", "Ann/ACME/123-456"},
      {"%sourcedrive%\\Extras @ %sourcepath%", "\\\\\\Extras @ \\\\server\\share\\cd"},
      {"[%appfolder%]\r\n\"%appfolder%\\f\"=%serial%", "[D:\\Apps\\Demo]\r\n\"D:\\Apps\\Demo\\f\"=123-456"},
  };
  // The case's own text is streamed into the failure message, so a failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(ExpandPathVariables(c.text, v), c.expanded) << c.text;
}

TEST(PathVariables, LaterVariablesAreSearchedInEarlierValues) {
  PathValues v = Sample();
  // Variables are replaced one after another in a fixed order. The value put in for %username% is
  // still searched for %serial%, which comes later.
  v.UserName = "me %serial%";  // %serial% comes after %username%
  // %username% inside the Serial value is inserted after the %username% pass is over, so it stays
  // as text.
  v.Serial = "%username%";     // ... but not the other way round
  EXPECT_EQ(ExpandPathVariables("%username%", v), "me %username%");
  // Each variable is replaced in one pass, so a value that holds its own name is not expanded
  // again.
  v.AppFolder = "%appfolder%";  // an inserted value is not expanded again by itself
  EXPECT_EQ(ExpandPathVariables("%appfolder%", v), "%appfolder%");
}

TEST(PathVariables, StartupExpandsOnlyTheFirstFour) {
  PathValues v = Sample();
  // An empty value still replaces its variable, so "%programfiles%\\App" becomes just "\\App".
  v.ProgramFiles.clear();  // ProgramFilesDir missing
  EXPECT_EQ(ExpandStartupVariables("%programfiles%\\App", v), "\\App");
  // %temp% and %windowssystem% are expanded, but %appfolder% is outside the four and stays.
  EXPECT_EQ(ExpandStartupVariables("%temp%\\%appfolder%\\%windowssystem%", v),
            "C:\\TEMP\\%appfolder%\\C:\\WINDOWS\\system32");
}

TEST(PathVariables, InstallValuesDeriveDrivesAndDropBackslashes) {
  // The folder and the source path both end in a backslash here; the expected values show that one
  // is dropped from each.
  const PathValues v = InstallPathValues("D:\\Apps\\Demo\\", "u", "c", "s", "\\\\srv\\share\\");
  EXPECT_EQ(v.AppFolder, "D:\\Apps\\Demo");
  EXPECT_EQ(v.SourcePath, "\\\\srv\\share");
  // For a UNC source the drive is the two leading backslashes.
  EXPECT_EQ(v.SourceDrive, "\\\\");
  EXPECT_EQ(v.WindowsDrive, v.Windows.substr(0, 2));
  // Temp comes from the machine, so the test checks only that it has no trailing backslash.
  EXPECT_TRUE(v.Temp.empty() || v.Temp.back() != '\\');
}

TEST(PathVariables, ScriptFileIsExpandedIntoASecondFile) {
  const testing::TempFolder dir;
  const std::string from = dir.Path("Setup.zpk"), to = dir.Path("Setup.zp2");
  WriteWholeFile(from, "[Files]\r\nC1=%appfolder%");
  ExpandScriptFile(from, to, Sample());
  // The written file ends with CR LF after its last line, although the input has none.
  EXPECT_EQ(ReadWholeFile(to), "[Files]\r\nC1=D:\\Apps\\Demo\r\n");
}

}  // namespace
}  // namespace zpk
