// The setup program a build ships: stamped with the product's icon and
// version and the record of its package, as one file that carries the
// package at the offsets its record names, the same bytes from the same
// inputs; the signing command's failures said. The tests that stamp need
// the setup.exe built with this builder (the Windows tree's); where there
// is none yet they are skipped.
#include "zpkbuild/setup_program.h"

#include <gtest/gtest.h>

#include "common/sha256.h"
#include "package/package_source.h"
#include "package_fixture.h"
#include "tests/support/temp_folder.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/pe_resources.h"
#include "zpkbuild/winget_manifest.h"

#include <map>
#include <set>
#include <sstream>

namespace zpkbuild {
namespace {

using zpk::ReadWholeFile;
using zpk::WriteWholeFile;

// A product's identity as the tables below give it.
ProgramIdentity Identity(const std::string& product, const std::string& publisher, const std::string& version) {
  ProgramIdentity identity;
  identity.Product = product;
  identity.Publisher = publisher;
  identity.Version = version;
  return identity;
}

TEST(SingleFileName, NamesTheProductAndItsVersionAsAFileNameCan) {
  const struct {
    ProgramIdentity identity;
    const char* name;
  } cases[] = {
      {Identity("Sunrise Notes", "", "2.1"), "Setup-Sunrise-Notes-2.1.exe"},
      {Identity("Sunrise Notes 2.1", "", "2.1"), "Setup-Sunrise-Notes-2.1.exe"},  // not twice
      {Identity("Tools: A/B \"Pro\"", "", "1.0 beta"), "Setup-Tools--A-B--Pro-1.0-beta.exe"},
      {Identity("Notes", "", ""), "Setup-Notes.exe"},
      {Identity("Notes.", "", "3."), "Setup-Notes-3.exe"},
      {Identity("\xD0\x97\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8", "", "1"),
       "Setup-\xD0\x97\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8-1.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(SingleFileName(c.identity), c.name) << c.identity.Product;
}

TEST(WingetPackageIdentifier, PublisherDotProductAsTheSchemaAllowsThem) {
  const struct {
    ProgramIdentity identity;
    std::string id;
  } cases[] = {
      {Identity("Stamp Test", "Stamp Ltd", ""), "StampLtd.StampTest"},
      {Identity("Notes 2.1", "Acme Inc.", ""), "AcmeInc.Notes21"},
      {Identity("", "", ""), "Unknown.Product"},
      {Identity(std::string(40, 'p'), "a/b:c", ""), "abc." + std::string(32, 'p')},
      {Identity("\xD0\x97\xD0\xB0\xD0\xBC", "\xD0\x9E\xD0\x9E\xD0\x9E", ""), "\xD0\x9E\xD0\x9E\xD0\x9E.\xD0\x97\xD0\xB0\xD0\xBC"},
  };
  for (const auto& c : cases) EXPECT_EQ(WingetPackageIdentifier(c.identity), c.id) << c.identity.Product;
}

// The scope as the package manager reads it: one installer of the script's
// scope (a machine's asks for its rights itself), or for either one of each,
// chosen by its switch.
TEST(WingetManifest, EachScopeGivesItsInstallersAndSwitches) {
  zpk::testing::TempFolder dir;
  const std::string file = dir.Path() + "Setup-App-1.0.exe";
  zpk::WriteWholeFile(file, "MZ");
  const auto manifest = [&](zpk::ScopeSetting scope) {
    return WingetManifest({Identity("App", "Acme", "1.0"), "App", file, "", scope});
  };
  const auto count = [](const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  const std::string machine = manifest(zpk::ScopeSetting::Machine);
  EXPECT_EQ(count(machine, "\nScope: machine\nElevationRequirement: elevatesSelf\n"), 1u) << machine;
  EXPECT_EQ(count(machine, "  - Architecture: x64\n"), 1u);
  EXPECT_EQ(count(machine, "Custom:"), 0u);
  const std::string user = manifest(zpk::ScopeSetting::User);
  EXPECT_EQ(count(user, "\nScope: user\n"), 1u) << user;
  EXPECT_EQ(count(user, "ElevationRequirement"), 0u);
  const std::string either = manifest(zpk::ScopeSetting::Either);
  EXPECT_EQ(count(either, "\nScope:"), 0u) << either;
  EXPECT_EQ(count(either, "  - Architecture: x64\n    Scope: machine\n    ElevationRequirement: elevatesSelf\n"), 1u)
      << either;
  EXPECT_EQ(count(either, "  - Architecture: x64\n    Scope: user\n    InstallerUrl"), 1u) << either;
  EXPECT_EQ(count(either, "      Custom: '/ALLUSERS'\n"), 1u);
  EXPECT_EQ(count(either, "      Custom: '/CURRENTUSER'\n"), 1u);
  EXPECT_EQ(count(either, "      Silent: '/VERYSILENT /SUPPRESSMSGBOXES /NORESTART'\n"), 2u);
  // Declining the rights is the user's cancel.
  EXPECT_EQ(count(machine, "  - InstallerReturnCode: 13\n    ReturnResponse: cancelledByUser\n"), 1u);
}

TEST(SignFile, AFailingOrUselessCommandIsABuildError) {
  zpk::testing::TempFolder dir;
  const std::string file = dir.Path() + "a.exe";
  WriteWholeFile(file, "MZ");
#if defined(_WIN32)
  const std::string fails = "exit 3 & rem {file}", works = "echo {file}";
#else
  const std::string fails = "exit 3; : {file}", works = "echo {file}";
#endif
  EXPECT_THROW(SignFile("echo", file), BuildError);  // names no {file}
  try {
    SignFile(fails, file);
    ADD_FAILURE() << "a failing command passed";
  } catch (const BuildError& e) {
    EXPECT_NE(e.Message().find("exit code 3"), std::string::npos) << e.Message();
  }
  EXPECT_NO_THROW(SignFile(works, file));
}

class SetupProgram : public zpk::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    setup_ = FindCarriedSetupExe();
    if (setup_.empty()) GTEST_SKIP() << "no setup.exe built with this builder yet";
    zpk::ForceFolders(Path("src"));
    WriteWholeFile(Path("src\\app.exe"), RandomBytes(30000, 3));
    WriteWholeFile(Path("src\\app.ico"), Icon());
    WriteWholeFile(Path("src\\setup.zpk"),
                   "[General]\r\nAppname=Stamp Test\r\nPublisher=Stamp Ltd\r\nDisplayVersion=4.5.6\r\n"
                   "Copyright=(c) Stamp\r\nSetupIcon=app.ico\r\n"
                   "[Files]\r\nComponents=1\r\nC1=Main\r\nDefaultFolder=C:\\App\r\n"
                   "[Main]\r\nDesc=d\r\nRequired=1\r\n\"%appfolder%\\app.exe\"=\r\n");
  }
  // One 16x16 image of 32-bit colour.
  static std::string Icon() {
    std::string image(40, '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40), put32(4, 16), put32(8, 32);
    image[12] = 1, image[14] = 32;
    image += std::string(16 * 16 * 4, '\x7F') + std::string(16 * 4, '\0');
    std::string ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
    for (uint32_t v : {static_cast<uint32_t>(image.size()), 22u})
      for (int i = 0; i < 4; ++i) ico += static_cast<char>(v >> (8 * i));
    return ico + image;
  }
  BuildResult Build(const std::string& out, bool oneFile) {
    BuildOptions options;
    options.Script = Path("src\\setup.zpk");
    options.OutDir = Path(out);
    options.SetupExe = setup_;
    options.SingleFile = oneFile;
    return BuildPackage(options);
  }
  static std::string Record(const std::string& program) {
    for (const ResourceLeaf& leaf : ReadResources(program))
      if (leaf.TypeId == 10 && leaf.Name == "ZPKPACKAGE") return leaf.Data;
    return std::string();
  }

  std::string setup_;
};

TEST_F(SetupProgram, OneFileCarriesThePackageWhereItsRecordSaysAndIsTheSameEachTime) {
  const BuildResult folder = Build("folder", false);
  const BuildResult one = Build("one", true);
  EXPECT_EQ(one.SetupProgram, "Setup-Stamp-Test-4.5.6.exe");
  const std::string bytes = ReadWholeFile(Path("one\\") + one.SetupProgram);
  // The same inputs, the same bytes.
  zpk::DeleteFileAt(Path("one\\") + one.SetupProgram);
  Build("one", true);
  EXPECT_TRUE(ReadWholeFile(Path("one\\") + one.SetupProgram) == bytes);

  // Each package file where the record says, with its hash: the same files
  // a folder build writes.
  const std::vector<zpk::PackageFileRecord> record = zpk::ParsePackageRecord(Record(bytes));
  ASSERT_EQ(record.size(), 3u);
  for (const zpk::PackageFileRecord& file : record) {
    ASSERT_GE(file.Offset, 0) << file.Name;
    ASSERT_LE(file.Offset + file.Size, static_cast<int64_t>(bytes.size())) << file.Name;
    const std::string carried = bytes.substr(static_cast<size_t>(file.Offset), static_cast<size_t>(file.Size));
    EXPECT_EQ(zpk::Sha256Hex(carried), file.Sha256) << file.Name;
    EXPECT_TRUE(carried == ReadWholeFile(Path("folder\\") + file.Name)) << file.Name;
  }
  // The program part is the setup program with the product's resources.
  const std::string program = bytes.substr(0, static_cast<size_t>(record[0].Offset));
  const auto strings = ReadVersionStrings(program);
  EXPECT_EQ(strings.at("ProductName"), "Stamp Test");
  EXPECT_EQ(strings.at("CompanyName"), "Stamp Ltd");
  EXPECT_EQ(strings.at("FileDescription"), "Stamp Test Setup");
  EXPECT_EQ(strings.at("FileVersion"), "4.5.6");
  EXPECT_EQ(strings.at("LegalCopyright"), "(c) Stamp");
  EXPECT_EQ(ReadFixedFileVersion(program), (std::array<uint16_t, 4>{4, 5, 6, 0}));
  bool icon = false;
  for (const ResourceLeaf& leaf : ReadResources(program)) icon |= leaf.TypeId == 3 && leaf.Data == Icon().substr(22);
  EXPECT_TRUE(icon);

  // The folder's setup.exe records the hashes of the files beside it.
  const std::string beside = ReadWholeFile(Path("folder\\setup.exe"));
  for (const zpk::PackageFileRecord& file : zpk::ParsePackageRecord(Record(beside))) {
    EXPECT_EQ(file.Offset, -1) << file.Name;
    EXPECT_EQ(file.Sha256, zpk::Sha256Hex(ReadWholeFile(Path("folder\\") + file.Name))) << file.Name;
  }
}

TEST_F(SetupProgram, AnIconThatIsNoIconFileIsAScriptError) {
  WriteWholeFile(Path("src\\app.ico"), "GIF89a");
  try {
    Build("bad", false);
    ADD_FAILURE() << "built with a picture for an icon";
  } catch (const ScriptErrors& e) {
    ASSERT_FALSE(e.Errors.empty());
    EXPECT_NE(e.Errors[0].find("SetupIcon is not an icon file"), std::string::npos) << e.Errors[0];
  }
  EXPECT_FALSE(zpk::DirExists(Path("bad")));
}

// The deployment manifest holds what its schema (installer manifest 1.6.0)
// requires, with values from the sets it defines; the test carries those
// sets and patterns itself.
TEST_F(SetupProgram, TheDeploymentManifestHasTheFieldsAndValuesItsSchemaDefines) {
  BuildOptions options;
  options.Script = Path("src\\setup.zpk");
  options.OutDir = Path("one");
  options.SetupExe = setup_;
  options.SingleFile = true;
  options.WingetManifest = Path("stamp.installer.yaml");
  options.WingetUrl = "https://downloads.stamp.test/Setup-Stamp-Test-4.5.6.exe";
  const BuildResult result = BuildPackage(options);
  const std::string text = ReadWholeFile(options.WingetManifest);

  // "key: value" lines: the top level, and every nested one by its key.
  std::map<std::string, std::string> top;
  std::multimap<std::string, std::string> nested;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(": ");
    const size_t indent = line.find_first_not_of(" -");
    const std::string key = line.substr(indent, (colon == std::string::npos ? line.size() - 1 : colon) - indent);
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    if (indent == 0) top[key] = value;
    else nested.emplace(key, value);
  }
  for (const char* required : {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"})
    EXPECT_TRUE(top.count(required)) << required << "\n" << text;
  EXPECT_EQ(top["ManifestType"], "installer");
  // Three numbers; and the identifier's pattern: 2 to 8 parts of 1 to 32
  // characters without a dot, blank, path or wildcard character.
  const auto parts = [](const std::string& text) {
    std::vector<std::string> split(1);
    for (char c : text) {
      if (c == '.')
        split.emplace_back();
      else
        split.back().push_back(c);
    }
    return split;
  };
  const std::vector<std::string> version = parts(top["ManifestVersion"]);
  EXPECT_EQ(version.size(), 3u);
  for (const std::string& number : version)
    EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) << number;
  const std::vector<std::string> id = parts(top["PackageIdentifier"]);
  EXPECT_TRUE(id.size() >= 2 && id.size() <= 8) << top["PackageIdentifier"];
  for (const std::string& part : id)
    EXPECT_TRUE(!part.empty() && part.size() <= 32 && part.find_first_of(" \t\\/:*?\"<>|") == std::string::npos) << part;
  EXPECT_EQ(top["PackageVersion"], "4.5.6");
  EXPECT_TRUE((std::set<std::string>{"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa",
                                     "portable"})
                  .count(top["InstallerType"]));
  EXPECT_EQ(top["InstallerType"], "exe");
  EXPECT_TRUE((std::set<std::string>{"user", "machine"}).count(top["Scope"]));
  EXPECT_TRUE((std::set<std::string>{"elevationRequired", "elevationProhibited", "elevatesSelf"})
                  .count(top["ElevationRequirement"]));

  // Every installer has what the schema requires of one.
  EXPECT_TRUE((std::set<std::string>{"x86", "x64", "arm", "arm64", "neutral"}).count(nested.find("Architecture")->second));
  EXPECT_EQ(nested.find("InstallerUrl")->second, options.WingetUrl);
  EXPECT_EQ(nested.find("InstallerSha256")->second,
            zpk::UpperCaseAscii(zpk::Sha256Hex(ReadWholeFile(Path("one\\") + result.SetupProgram))));

  // The return codes: each non-zero, each meaning from the schema's set, and
  // the ones fleet tools act on mapped.
  const std::set<std::string> responses = {
      "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency", "diskFull",
      "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport", "rebootRequiredToFinish",
      "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
      "blockedByPolicy", "systemNotSupported", "custom"};
  std::map<std::string, std::string> byCode;
  const auto codes = nested.equal_range("InstallerReturnCode");
  const auto meanings = nested.equal_range("ReturnResponse");
  auto meaning = meanings.first;
  for (auto code = codes.first; code != codes.second && meaning != meanings.second; ++code, ++meaning) {
    EXPECT_NE(code->second, "0");
    EXPECT_TRUE(responses.count(meaning->second)) << meaning->second;
    byCode[code->second] = meaning->second;
  }
  EXPECT_EQ(std::distance(codes.first, codes.second), std::distance(meanings.first, meanings.second));
  EXPECT_EQ(byCode["4"], "cancelledByUser");
  EXPECT_EQ(byCode["7"], "diskFull");
  EXPECT_EQ(byCode["8"], "rebootRequiredToFinish");
  EXPECT_EQ(byCode["9"], "installInProgress");

  // The switches the package manager passes, with its tokens.
  EXPECT_NE(nested.find("Silent")->second.find("/VERYSILENT"), std::string::npos);
  EXPECT_NE(nested.find("Log")->second.find("<LOGPATH>"), std::string::npos);
  EXPECT_NE(nested.find("InstallLocation")->second.find("<INSTALLPATH>"), std::string::npos);
  EXPECT_EQ(nested.find("DisplayVersion")->second, "4.5.6");

  // Without one file there is nothing to describe.
  options.SingleFile = false;
  EXPECT_THROW(BuildPackage(options), ScriptErrors);
}

}  // namespace
}  // namespace zpkbuild
