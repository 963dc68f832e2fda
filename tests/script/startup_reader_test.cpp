/*
 * Tests RunStartupReader, which unpacks the package's script into a new folder under the temporary
 * directory, reads it into a SetupModel and returns a result code. The fixture writes each package
 * with the packed-format writer into a source folder of its own. It gives a fixed environment and
 * a fake registry, and Fresh resets the model between the cases of one test. The tests cover
 * defaults, every key set, a default folder taken from the registry, component flags, picture
 * names that try to leave the temporary folder, the bound on Components, a new temporary folder,
 * and damaged or missing package parts.
 */
#include "script/startup_reader.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/writer.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

// A package folder and a temporary directory in a folder of the test's own;
// the package is made by the packed-format writer.
class StartupReaderTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    ForceFolders(Path("source"));
    ForceFolders(Path("temp"));
    // Fresh runs before env_ is filled, because it sets SourceFolder in the model's state.
    Fresh();
    // The trailing backslash matters: the reader creates its own folder one level below this
    // directory.
    env_.TempDir = Path("temp\\");
    env_.CurrentDir = "C:\\Current";
    env_.System.ProgramFiles = "C:\\Program Files";
    env_.System.Windows = "C:\\WINDOWS";
    env_.System.WindowsSystem = "C:\\WINDOWS\\SYSTEM";
    env_.System.Temp = "C:\\TEMP";
    // The registry is empty until a test calls registry_.Set.
    env_.ReadRegistry = registry_.Reader();
  }

  // A new model, as at the start of a run.
  void Fresh() {
    // The whole model is replaced, so fields left over from the previous case cannot satisfy the
    // next one. SourceFolder lives inside the model and must be set again.
    model_ = SetupModel{};
    state_.SourceFolder = Path("source\\");
  }

  void Package(const std::string& script, std::vector<PackageFile> extra = {}) {
    // The script entry goes first and data a.txt goes last, with any extra entries between them.
    // Every package therefore has both Setup.idx and Data.idx entries.
    extra.insert(extra.begin(), PackageFile{"Setup.idx", "setup.zpk", script});
    extra.push_back(PackageFile{"Data.idx", "%appfolder%\\a.txt", "a"});
    WritePackage(Path("source\\"), extra);
  }

  // Returns a code such as kExtracted, kEntryMissing or kIndexMissing. A damaged script can also
  // raise an exception.
  int Run() { return RunStartupReader(model_, env_); }

  SetupModel model_;
  // These references stay valid across Fresh because model_ is assigned to, not replaced by a new
  // object.
  SetupState& state_ = model_.State;
  BackgroundLook& look_ = model_.Look;
  SetupTypeTexts& types_ = model_.Types;
  std::vector<Component>& components_ = model_.Components;
  // One field of every component, in order.
  template <typename Field>
  auto Each(Field field) const {
    // The element type comes from what the field returns for a default Component. That is why
    // Checked gives a vector<bool>.
    std::vector<std::decay_t<decltype(field(Component{}))>> out;
    for (const Component& component : model_.Components) out.push_back(field(component));
    return out;
  }
  std::vector<std::string> Names() const { return Each([](const Component& c) { return c.Name; }); }
  std::vector<bool> Checked() const { return Each([](const Component& c) { return c.Checked; }); }
  StartupEnvironment env_;
  testing::FakeRegistry registry_;
};

TEST_F(StartupReaderTest, DefaultsOnlyScript) {
  Package("[Background]\r\n");
  ASSERT_EQ(Run(), kExtracted);
  // TempFolder is a new folder created directly inside the temp directory.
  EXPECT_EQ(ExtractFilePath(RemoveBackslash(state_.TempFolder)), Path("temp\\"));
  EXPECT_TRUE(FileExists(state_.TempFolder + "Data.idx"));
  EXPECT_TRUE(FileExists(state_.TempFolder + "Setup.zpk"));
  EXPECT_EQ(look_.Color1, 0x808000);
  EXPECT_EQ(look_.Color3, 0x808000);
  EXPECT_TRUE(look_.Show);
  EXPECT_TRUE(look_.ShowCaption);
  EXPECT_EQ(look_.Title.Font, "Arial");
  EXPECT_EQ(look_.Title.FontSize, 16);
  EXPECT_EQ(look_.Line2.FontSize, 10);
  // This default is compared as a signed 32-bit value. The constant has its high bit set, so it is
  // cast for the comparison.
  EXPECT_EQ(look_.TitleShadowColor, static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(look_.Copyright.FontStyle, "0000");
  EXPECT_EQ(types_.Typical, "Typicial");
  EXPECT_EQ(types_.MinimalDesc, "To save disk space, none of the optional components will be installed.");
  EXPECT_EQ(state_.AppName, "");
  EXPECT_EQ(state_.SetupPassword, "");
  EXPECT_FALSE(state_.ShowReadme);
  EXPECT_FALSE(state_.ShowLicense);
  EXPECT_TRUE(state_.ShowDestination);
  EXPECT_TRUE(state_.ShowFinish);
  EXPECT_FALSE(state_.AllowRestart);
  EXPECT_FALSE(state_.ShowUserdata);
  EXPECT_TRUE(state_.NameOptional && state_.CompanyOptional && state_.SerialOptional);
  EXPECT_FALSE(state_.AskName || state_.AskCompany || state_.AskSerial);
  EXPECT_EQ(state_.DefaultFolder, "");
  EXPECT_FALSE(state_.CustomSupported);
  // Without [Files] Components: count 0, yet one nameless, pre-checked entry.
  EXPECT_EQ(state_.ComponentCount, 0);
  ASSERT_EQ(components_.size(), 1u);
  EXPECT_EQ(components_[0].Name, "");
  EXPECT_EQ(components_[0].Description, "No Description available.");
  EXPECT_EQ(components_[0].Size.Bytes(), 0);
  EXPECT_FALSE(components_[0].Required);
  EXPECT_TRUE(components_[0].Checked);
  EXPECT_EQ(state_.UninstallString, "");
}

TEST_F(StartupReaderTest, EveryKeySet) {
  // Each password byte in the script is the character XORed with 0x96. The reader must give back
  // the plain "pw".
  const std::string password = {static_cast<char>('p' ^ 0x96), static_cast<char>('w' ^ 0x96)};
  Package(
      "[Background]\r\nCaption=My Setup\r\nColor1=0x0000FF\r\nColor2=$00FF00\r\nColor3=255\r\nBill=bill.gif\r\n"
      "Show=0\r\nShowCaption=0\r\nlbl=Title\r\nlblFont=Times\r\nlblFontSize=20\r\nlblFontColor=0xFF\r\n"
      "lblShadowColor=0\r\nlblFontStyle=1010\r\nlbl2=Second\r\nlbl2FontSize=12\r\nlblCr=(c)\r\nlblCrFont=Courier\r\n"
      "logo=logo.bmp\r\n"
      "[Setuptypes]\r\nTypicial=Normal\r\nMinimal=Small\r\n"
      "[General]\r\nAppname=Demo\r\nPassword=" +
          password +
          "\r\nShowReadme=1\r\nShowLicense=1\r\nShowDestination=0\r\nDefaultStartMenu=Demo Group\r\n"
          "UninstallString=Demo (remove)\r\n"
          "[Finish]\r\nShow=0\r\nRestart=1\r\nReadmeFile=%AppFolder%\\ReadMe.TXT\r\nProgramFile=%PROGRAMFILES%\\X."
          "exe\r\n"
          "[Userdata]\r\nShow=1\r\nName=1\r\nCompany=1\r\nSerial=1\r\nNameOpt=0\r\nCompanyOpt=0\r\nSerialOpt=0\r\n"
          "[Files]\r\nDefaultFolder=%programfiles%\\Demo\r\nShortFolderName=DEMO\r\nCustomSupported=1\r\n"
          "Components=2\r\nC1=Core\r\nC2=Extras\r\n"
          "[Core]\r\nDesc=Core files\r\nSize=1000\r\nRequired=1\r\nGroups=110\r\n"
          "[Extras]\r\nSize=20\r\nGroups=001\r\n",
      {{"Setup.idx", "//README", "read me"},
       {"Setup.idx", "//LICENSE", "licence"},
       {"Setup.idx", "//BACKLOGO", "BM"},
       {"Setup.idx", "//BILLBOARD", "GIF89a"}});
  ASSERT_EQ(Run(), kExtracted);
  EXPECT_EQ(look_.Caption, "My Setup");
  // Three number forms are accepted: "0x0000FF" gives 0xFF, "$00FF00" gives 0xFF00, and the plain
  // decimal "255" gives 255.
  EXPECT_EQ(look_.Color1, 0xFF);
  EXPECT_EQ(look_.Color2, 0xFF00);
  EXPECT_EQ(look_.Color3, 255);
  EXPECT_FALSE(look_.Show);
  EXPECT_FALSE(look_.ShowCaption);
  EXPECT_EQ(look_.Title.Text, "Title");
  EXPECT_EQ(look_.Title.Font, "Times");
  EXPECT_EQ(look_.Title.FontSize, 20);
  EXPECT_EQ(look_.Title.FontColor, 0xFF);
  EXPECT_EQ(look_.TitleShadowColor, 0);
  EXPECT_EQ(look_.Title.FontStyle, "1010");
  EXPECT_EQ(look_.Line2.Text, "Second");
  EXPECT_EQ(look_.Line2.FontSize, 12);
  EXPECT_EQ(look_.Copyright.Font, "Courier");
  // The //BACKLOGO and //BILLBOARD entries are written under the file names that the logo and Bill
  // keys give.
  EXPECT_EQ(ReadWholeFile(state_.TempFolder + "logo.bmp"), "BM");
  EXPECT_EQ(ReadWholeFile(state_.TempFolder + "bill.gif"), "GIF89a");
  EXPECT_EQ(types_.Typical, "Normal");
  EXPECT_EQ(types_.Minimal, "Small");
  EXPECT_EQ(types_.TypicalDesc, "Recommended for most computers.");
  EXPECT_EQ(state_.AppName, "Demo");
  EXPECT_EQ(state_.SetupPassword, "pw");
  EXPECT_TRUE(state_.ShowReadme);
  // The //README and //LICENSE entries are written as Readme.txt and License.txt, because both
  // flags are set.
  EXPECT_EQ(ReadWholeFile(state_.TempFolder + "Readme.txt"), "read me");
  EXPECT_TRUE(state_.ShowLicense);
  EXPECT_EQ(ReadWholeFile(state_.TempFolder + "License.txt"), "licence");
  EXPECT_FALSE(state_.ShowDestination);
  EXPECT_FALSE(state_.ShowFinish);
  EXPECT_TRUE(state_.AllowRestart);
  // Lower-cased first, so the variable matches whatever its case.
  EXPECT_EQ(state_.ReadmeFile, "%appfolder%\\readme.txt");
  // The value is lower-cased before it is expanded. "%PROGRAMFILES%\\X.exe" becomes
  // "%programfiles%\\x.exe" and then "C:\\Program Files\\x.exe".
  EXPECT_EQ(state_.ProgramFile, "C:\\Program Files\\x.exe");
  EXPECT_TRUE(state_.ShowUserdata && state_.AskName && state_.AskCompany && state_.AskSerial);
  EXPECT_FALSE(state_.NameOptional || state_.CompanyOptional || state_.SerialOptional);
  EXPECT_EQ(state_.DefaultFolder, "C:\\Program Files\\Demo");
  // The destination starts out as the expanded default folder.
  EXPECT_EQ(state_.DestFolder, state_.DefaultFolder);
  EXPECT_EQ(state_.ShortFolderName, "DEMO");
  EXPECT_TRUE(state_.CustomSupported);
  EXPECT_EQ(state_.ComponentCount, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Core", "Extras"}));
  EXPECT_EQ(Each([](const Component& c) { return c.Description; }),
            (std::vector<std::string>{"Core files", "No Description available."}));
  EXPECT_EQ(Each([](const Component& c) { return c.Size.Bytes(); }), (std::vector<int64_t>{1000, 20}));
  EXPECT_EQ(Each([](const Component& c) { return c.Required; }), (std::vector<bool>{true, false}));
  // The third digit of Groups sets the pre-check. Core has "110" and starts unchecked; Extras has
  // "001" and starts checked.
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true}));
  EXPECT_EQ(state_.StartMenuGroup, "Demo Group");
  EXPECT_EQ(state_.UninstallString, "Demo (remove)");
}

TEST_F(StartupReaderTest, DefaultFolderFromTheRegistry) {
  struct Case {
    const char* files;
    const char* expected;
  } cases[] = {
      // "**reg" in any case; a found value is expanded like any other.
      {"DefaultFolder=**REG\r\nDF_ROOT=0x80000002\r\nDF_PATH=Software\\Demo\r\nDF_VALUE=Path\r\n",
       "C:\\Program Files\\FromRegistry"},
      {"DefaultFolder=**reg\r\nDF_ROOT=0x80000002\r\nDF_PATH=Software\\Missing\r\nDF_VALUE=Path\r\n"
       "DF_ERSATZ=D:\\Fallback\r\n",
       "D:\\Fallback"},
      {"DefaultFolder=**Reg\r\nDF_ROOT=0x80000002\r\nDF_PATH=Software\\Missing\r\nDF_VALUE=Path\r\n", "C:\\Current"},
      // Expanded without lower-casing: only the lower-case variable matches.
      {"DefaultFolder=%PROGRAMFILES%\\Demo\r\n", "%PROGRAMFILES%\\Demo"},
      {"DefaultFolder=%temp%\\%windows%\r\n", "C:\\TEMP\\C:\\WINDOWS"},
  };
  // Only Software\\Demo holds a value. The other cases look up Software\\Missing, so the lookup
  // fails for them.
  registry_.Set(0x80000002u, "Software\\Demo", "Path", "%programfiles%\\FromRegistry");
  for (const Case& c : cases) {
    Fresh();
    Package(std::string("[Files]\r\n") + c.files);
    // The second case falls back to DF_ERSATZ. The third case has no ersatz value and ends at the
    // environment's CurrentDir.
    ASSERT_EQ(Run(), kExtracted) << c.files;
    EXPECT_EQ(state_.DefaultFolder, c.expected) << c.files;
    EXPECT_EQ(state_.DestFolder, c.expected);
  }
}

TEST_F(StartupReaderTest, GroupsThirdFlagPrechecksAndAShortValueStopsTheReader) {
  Package(
      "[Files]\r\nComponents=3\r\nC1=A\r\nC2=B\r\nC3=C\r\n[A]\r\nGroups=110\r\n[B]\r\nGroups=111\r\n[C]\r\nGroups=1\r\n"
      "[General]\r\nDefaultStartMenu=never read\r\n");
  // Reading the third digit of "1" converts an empty string, and the exception is thrown out of
  // Run.
  try {
    Run();
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The conversion's text, then the section and key that hold the value.
    EXPECT_STREQ(e.what(), "'' is not a valid integer value\r\n[C] Groups is '1': three digits 0 or 1");
  }
  // What was read before the error stays.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // A ("110") is unchecked and B ("111") is checked. Flags set before the throw are kept.
  EXPECT_EQ(components_[0].Checked, false);
  EXPECT_EQ(components_[1].Checked, true);
  EXPECT_EQ(state_.ComponentCount, 3);
  // [General] is read after the components, so the start menu group is never reached.
  EXPECT_EQ(state_.StartMenuGroup, "");
}

TEST_F(StartupReaderTest, ReadmeFlagFollowsTheEntry) {
  // Asked for but not in the package: no file, the flag ends false.
  Package("[General]\r\nShowReadme=1\r\nShowLicense=1\r\n", {{"Setup.idx", "//LICENSE", "L"}});
  ASSERT_EQ(Run(), kExtracted);
  // The flag follows the package: no //README entry means no Readme.txt and ShowReadme ends false.
  // The //LICENSE entry keeps ShowLicense true.
  EXPECT_FALSE(state_.ShowReadme);
  EXPECT_FALSE(FileExists(state_.TempFolder + "Readme.txt"));
  EXPECT_TRUE(state_.ShowLicense);
}

TEST_F(StartupReaderTest, PicturesWithoutAFileNameAreNotExtracted) {
  // The package has both pictures, the script names neither.
  Package("[General]\r\nAppname=X\r\n", {{"Setup.idx", "//BILLBOARD", "GIF89a"}, {"Setup.idx", "//BACKLOGO", "BM"}});
  ASSERT_EQ(Run(), kExtracted);
  EXPECT_EQ(state_.AppName, "X");
  // Without a Bill key the billboard name stays empty, even though the entry is in the package.
  EXPECT_EQ(look_.Bill, "");
}

TEST_F(StartupReaderTest, PictureNamesStayInsideTheTemporaryFolder) {
  struct Case {
    const char* bill;
    const char* logo;
    const char* billFile;  // where the billboard lands inside TempFolder, or null
    const char* logoFile;
  } cases[] = {
      {"gfx\\bill.gif", "img\\logo.bmp", "gfx\\bill.gif", "img\\logo.bmp"},
      {"a/b/bill.gif", "logo.bmp", "a\\b\\bill.gif", "logo.bmp"},
      {"..\\..\\escaped.gif", "x\\..\\..\\..\\escaped.bmp", nullptr, nullptr},
      {"C:\\escaped.gif", "\\escaped.bmp", nullptr, nullptr},
      {"\\\\server\\share\\escaped.gif", "/escaped.bmp", nullptr, nullptr},
      {"gfx\\", "C:escaped.bmp", nullptr, nullptr},
      // A folder that cannot be made (a file is in the way): not extracted.
      {"Setup.zpk\\bill.gif", "Data.idx\\logo.bmp", nullptr, nullptr},
  };
  // Two levels above TempFolder: a file that an escaping name would replace.
  WriteWholeFile(Path("escaped.gif"), "mine");
  // escaped.gif sits two levels above TempFolder, so a name climbing out with "..\\.." would
  // overwrite it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bill);
    Fresh();
    Package(std::string("[Background]\r\nBill=") + c.bill + "\r\nlogo=" + c.logo +
                "\r\n[General]\r\nAppname=Pictures\r\nPassword=" + std::string(1, static_cast<char>('x' ^ 0x96)) +
                "\r\n",
            {{"Setup.idx", "//BILLBOARD", "GIF89a"}, {"Setup.idx", "//BACKLOGO", "BM"}});
    // Refusing a picture is not an error; the reader still returns kExtracted.
    ASSERT_EQ(Run(), kExtracted);
    // The reading went on to the end whatever became of the pictures.
    EXPECT_EQ(state_.AppName, "Pictures");
    // The one password byte is 'x' XORed with 0x96, and it reads back as "x".
    EXPECT_EQ(state_.SetupPassword, "x");
    if (c.billFile) {
      EXPECT_EQ(ReadWholeFile(state_.TempFolder + c.billFile), "GIF89a");
    }
    if (c.logoFile) {
      EXPECT_EQ(ReadWholeFile(state_.TempFolder + c.logoFile), "BM");
    }
    // Each refused picture adds exactly one debug line. The escaping cases refuse both pictures,
    // so they expect 2 lines; the first two cases expect 0.
    const size_t refused = (c.billFile ? 0 : 1) + (c.logoFile ? 0 : 1);
    EXPECT_EQ(model_.DebugLines.size(), refused);
    RemoveTree(state_.TempFolder);
  }
  // No name wrote outside TempFolder: the file above it still holds "mine", and nothing landed
  // beside it or directly in temp.
  EXPECT_EQ(ReadWholeFile(Path("escaped.gif")), "mine");
  EXPECT_FALSE(FileExists(Path("escaped.bmp")));
  EXPECT_FALSE(FileExists(Path("temp\\escaped.gif")));
  EXPECT_FALSE(FileExists(Path("temp\\escaped.bmp")));
}

TEST_F(StartupReaderTest, ZeroComponentsLeaveNone) {
  // An entry planted before the run checks that the reader clears the list.
  components_ = {Component{.Name = "left from before"}};
  Package("[Files]\r\nComponents=0\r\n");
  ASSERT_EQ(Run(), kExtracted);
  EXPECT_EQ(state_.ComponentCount, 0);
  // An explicit 0 leaves the list empty, unlike a missing key, which gives one nameless entry.
  EXPECT_TRUE(components_.empty());
}

// Components decides how many list entries start-up makes: a damaged script
// is refused with a message instead of allocating until memory runs out.
TEST_F(StartupReaderTest, AComponentsCountBeyondTheBoundIsRefused) {
  const struct {
    const char* count;
    size_t entries;  // list entries made; SIZE_MAX: refused
  } cases[] = {{"10000", 10000}, {"-7", 0}, {"10001", SIZE_MAX}, {"2000000000", SIZE_MAX}, {"0x7FFFFFFF", SIZE_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Fresh();
    // The temp directory is emptied for each case so that earlier runs' folders do not build up.
    RemoveTree(env_.TempDir);
    ForceFolders(env_.TempDir);
    Package(std::string("[Files]\r\nComponents=") + c.count + "\r\nC1=A\r\n[A]\r\nGroups=111\r\n");
    if (c.entries != SIZE_MAX) {
      ASSERT_EQ(Run(), kExtracted);
      EXPECT_EQ(components_.size(), c.entries);
      continue;
    }
    try {
      Run();
      FAIL() << "no exception";
    } catch (const Exception& e) {
      // The message shows the value ScriptIntDef gives the text, not the text itself. For
      // "0x7FFFFFFF" that is 2147483647.
      EXPECT_EQ(e.Message(), "The setup script is damaged: [Files] Components is " +
                                 std::to_string(ScriptIntDef(c.count, 0)) + ", more than 10000");
    }
    // A refusal leaves no entries and a count of 0.
    EXPECT_TRUE(components_.empty());
    EXPECT_EQ(state_.ComponentCount, 0);
  }
}

// The temporary folder may be shared: a folder prepared there under a
// name the setup might take is never used, and without a folder of its own
// the setup does not go on.
TEST_F(StartupReaderTest, TempFolderIsANewOneNeverOnePreparedBeforehand) {
  // _zpktmp.000 to _zpktmp.002 are prepared in advance, and one holds a planted script.
  for (int n = 0; n < 3; ++n) CreateFolder(env_.TempDir + "_zpktmp.00" + std::to_string(n));
  WriteWholeFile(env_.TempDir + "_zpktmp.000\\Setup.zpk", "[General]\r\nAppname=Planted\r\n");
  Package("[General]\r\nAppname=X\r\n");
  ASSERT_EQ(Run(), kExtracted);
  // The planted Appname was not read, so the prepared folder was not used.
  EXPECT_EQ(state_.AppName, "X");
  // The name starts with "_zpktmp." and has 24 characters. The prepared names have 11, so none of
  // them was taken.
  EXPECT_EQ(ExtractFileName(RemoveBackslash(state_.TempFolder)).rfind("_zpktmp.", 0), 0u);
  EXPECT_EQ(ExtractFileName(RemoveBackslash(state_.TempFolder)).size(), 24u);
  EXPECT_TRUE(DirExists(state_.TempFolder));
  // Without an existing base directory MakeTempFolder throws instead of falling back to another
  // place.
  EXPECT_THROW(MakeTempFolder(env_.TempDir + "missing\\"), ETempFolderError);
}

TEST_F(StartupReaderTest, ADamagedScriptStopsAfterTheTempFolder) {
  Package("[General]\r\nAppname=X\r\n");
  // Flip one byte inside the script's packed bytes.
  std::string volume = ReadWholeFile(state_.SourceFolder + "Setup.zyz");
  volume[20] = static_cast<char>(volume[20] ^ 0x55);
  WriteWholeFile(state_.SourceFolder + "Setup.zyz", volume);
  int result = 0;
  try {
    // A damaged stream may end either as a result code or as EZlibDataError. Both are accepted as
    // long as extraction is not reported.
    result = Run();
  } catch (const EZlibDataError&) {
    result = -1;  // a damaged stream is an exception, shown by the general error box
  }
  EXPECT_NE(result, kExtracted);
  EXPECT_EQ(look_.Caption, "");
  EXPECT_EQ(state_.AppName, "");
  // The temporary folder is made before the script is unpacked, so it exists even though nothing
  // was read.
  EXPECT_TRUE(DirExists(state_.TempFolder));

  // A missing script entry is a result, reported with its number.
  Fresh();
  // The package has a Setup.idx entry but no setup.zpk, so the script entry is missing.
  WritePackage(state_.SourceFolder, {{"Setup.idx", "//README", "r"}});
  EXPECT_EQ(Run(), kEntryMissing);
  EXPECT_EQ(ScriptErrorMessage(kEntryMissing),
            "Error 09-0: SETUP.ZYZ / SETUP.IDX corrupted. Please obtain a new copy of the installation package");
  // Deleting the index itself turns the result into kIndexMissing.
  DeleteFileAt(state_.SourceFolder + "Setup.idx");
  Fresh();
  EXPECT_EQ(Run(), kIndexMissing);
}

}  // namespace
}  // namespace zpk
