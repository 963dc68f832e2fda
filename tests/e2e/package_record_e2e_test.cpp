// A setup program stamped by the builder under Wine: the platform reads its
// icon and version information; it installs the package it was built with,
// and refuses one whose volume or index was changed, cut short or taken from
// another build, before it writes anything (exit code 12), as a folder
// package and as one file.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "driver.h"
#include "packed_setup.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"
#include "zpkbuild/builder.h"

namespace zpk::e2e {
namespace {

// Each unattended setup run gets this many milliseconds to exit before Install gives up waiting.
constexpr int kWait = 30000;
// The uninstall entry that the test script's Appname produces; SetUp and TearDown delete it, so
// each test starts without it and leaves none behind.
const char* const kEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Record Test";

// Bytes that do not compress, so that the files fill several volumes.
std::string Noise(size_t size, uint32_t seed) {
  // The same size and seed always give the same bytes, so a test can rebuild what a file should
  // hold: Noise(30000, 1 + 3) is f3.bin of a build with seed 1.
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the overflow is
    // defined.
    seed = seed * 1103515245u + 12345u;
    // Only the top byte of the state is kept, because the low bits of such a generator repeat with
    // short periods.
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

class PackageRecordE2E : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kEntryKey).c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kEntryKey).c_str()); }

  // The test script's package in `name`\ (three volumes and a stamped
  // setup.exe, or one file); `seed` varies the files' bytes between builds.
  std::string Build(const std::string& name, uint32_t seed, bool oneFile = false) {
    // Each build has its own source folder, so several builds in one test do not overwrite each
    // other's files.
    const std::string src = folder_ + "src-" + name + "\\";
    ForceFolders(src);
    for (int i = 1; i <= 3; ++i) WriteWholeFile(src + "f" + std::to_string(i) + ".bin", Noise(30000, seed + i));
    WriteWholeFile(src + "setup.zpk",
                   "[General]\r\nAppname=Record Test\r\nPublisher=Record Tests Ltd\r\nDisplayVersion=3.2.1 beta\r\n"
                   "Copyright=(c) 2026 Record Tests\r\n[Background]\r\nShow=0\r\n"
                   "[Files]\r\nDefaultFolder=%programfiles%\\RecordTest\r\nComponents=1\r\nC1=Main\r\n"
                   "[Main]\r\nDesc=d\r\nRequired=1\r\nGroups=111\r\n\"%appfolder%\\f1.bin\"=\r\n"
                   "\"%appfolder%\\f2.bin\"=\r\n\"%appfolder%\\f3.bin\"=\r\n");
    zpkbuild::BuildOptions options;
    options.Script = src + "setup.zpk";
    options.OutDir = folder_ + name + "\\";
    options.SetupExe = HostPathToWindows(ZPK_SETUP_EXE);
    options.SingleFile = oneFile;
    // The volume size applies only to a folder package; a one-file build keeps the builder's own
    // setting.
    if (!oneFile) options.VolumeSize = 40000;
    const zpkbuild::BuildResult result = zpkbuild::BuildPackage(options);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    if (!oneFile) EXPECT_EQ(result.Volumes.size(), 3u);
    return options.OutDir + result.SetupProgram;
  }
  // Runs the setup unattended into the test's destination: its exit code.
  long Install(const std::string& program) {
    Process process;
    ForceFolders(temp_);
    // The paths are quoted in /DIR and /LOG in case they contain blanks; -2 means the program
    // could not be started at all.
    if (!process.Start(program, "/VERYSILENT \"/DIR=" + dest_ + "\" \"/LOG=" + log_ + "\"", folder_, temp_))
      return -2;
    const long code = process.WaitExit(kWait);
    // Kill after the wait, so a setup still running after kWait is ended before the next case
    // starts.
    process.Kill();
    return code;
  }
  // Used in failure messages; "(no log)" when the setup wrote none.
  std::string Log() const { return FileExists(log_) ? ReadWholeFile(log_) : "(no log)"; }
  bool EntryExists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kEntryKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "dest";
  std::string log_ = folder_ + "setup.log";
};

std::string VersionString(const std::string& program, const char* name) {
  const std::wstring path = Wide(program);
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource, so the block stays empty and the first
  // fallback is returned.
  std::string block(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
  if (block.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()))
    return "(no version information)";
  wchar_t* value = nullptr;
  UINT length = 0;
  // Only the string table under this one language and code-page key is read; a name missing there
  // gives "(none)".
  const std::wstring query = L"\\StringFileInfo\\040904B0\\" + Wide(name);
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
    return "(none)";
  return Narrow(value);
}

TEST_F(PackageRecordE2E, TheStampedProgramShowsTheProductAndInstallsItsOwnPackage) {
  const std::string setup = Build("good", 1);
  // What the file's properties show, as the platform reads them.
  EXPECT_EQ(VersionString(setup, "ProductName"), "Record Test");
  EXPECT_EQ(VersionString(setup, "CompanyName"), "Record Tests Ltd");
  EXPECT_EQ(VersionString(setup, "FileDescription"), "Record Test Setup");
  EXPECT_EQ(VersionString(setup, "ProductVersion"), "3.2.1 beta");
  EXPECT_EQ(VersionString(setup, "LegalCopyright"), "(c) 2026 Record Tests");

  ASSERT_EQ(Install(setup), kExitInstalled) << Log();
  EXPECT_EQ(ReadWholeFile(dest_ + "\\f3.bin"), Noise(30000, 1 + 3));
  EXPECT_TRUE(EntryExists());
}

TEST_F(PackageRecordE2E, AChangedShortenedOrForeignPackageFileIsRefusedBeforeAnythingIsWritten) {
  // A build with seed 100 has other file bytes, so its Setup.z01 is a valid volume that belongs to
  // a different package.
  const std::string foreign = Build("other", 100);
  const std::string otherVolume = ExtractFilePath(foreign) + "Setup.z01";
  const struct {
    const char* what;
    const char* file;  // the one the message names
    std::function<void(const std::string& folder)> damage;
  } cases[] = {
      {"one byte flipped in a volume", "Setup.z01",
       [](const std::string& folder) {
         std::string bytes = ReadWholeFile(folder + "Setup.z01");
         // Flips the lowest bit of the middle byte; the length stays the same.
         bytes[bytes.size() / 2] ^= 0x01;
         WriteWholeFile(folder + "Setup.z01", bytes);
       }},
      {"a volume cut short", "Setup.z02",
       [](const std::string& folder) {
         std::string bytes = ReadWholeFile(folder + "Setup.z02");
         // Drops the last byte only.
         bytes.pop_back();
         WriteWholeFile(folder + "Setup.z02", bytes);
       }},
      {"a volume of another build", "Setup.z01",
       [&](const std::string& folder) { ASSERT_TRUE(CopyFileTo(otherVolume, folder + "Setup.z01")); }},
      {"one byte flipped in the data index", "Data.idx",
       [](const std::string& folder) {
         std::string bytes = ReadWholeFile(folder + "Data.idx");
         // Flips one bit in the index's first byte.
         bytes[0] ^= 0x20;
         WriteWholeFile(folder + "Data.idx", bytes);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh build per case, always with seed 1, so the only difference from the good package is
    // the damage applied next.
    const std::string setup = Build("case" + std::to_string(++n), 1);
    c.damage(ExtractFilePath(setup));
    // Deleting the old log makes Log show only this run's output.
    DeleteFileAt(log_);
    EXPECT_EQ(Install(setup), kExitPackageAltered) << c.what << "\n" << Log();
    EXPECT_NE(Log().find(std::string("Package refused: The setup file ") + c.file + " is damaged"), std::string::npos)
        << c.what << "\n" << Log();
    EXPECT_FALSE(DirExists(dest_)) << c.what;
    EXPECT_FALSE(EntryExists()) << c.what;
    // The refusal must also leave no work folder behind in the temp folder.
    EXPECT_EQ(WorkFolderIn(temp_), "") << c.what;
  }
}

TEST_F(PackageRecordE2E, OneFileInstallsAndIsRefusedWithOneByteChanged) {
  const std::string setup = Build("one", 7, true);
  // The name is built from Appname and DisplayVersion with blanks turned into hyphens: "Record
  // Test" and "3.2.1 beta" give this name.
  EXPECT_EQ(ExtractFileName(setup), "Setup-Record-Test-3.2.1-beta.exe");
  std::string bytes = ReadWholeFile(setup);
  const std::string changed = folder_ + "changed.exe";
  bytes[bytes.size() - 1000] ^= 0x01;  // in the package it carries
  // The damage goes into a copy, so the original is still intact for the install at the end of the
  // test.
  WriteWholeFile(changed, bytes);
  EXPECT_EQ(Install(changed), kExitPackageAltered) << Log();
  // The message names the changed copy's own file name, not a volume.
  EXPECT_NE(Log().find("Package refused: The setup file changed.exe is damaged"), std::string::npos) << Log();
  EXPECT_FALSE(DirExists(dest_));

  ASSERT_EQ(Install(setup), kExitInstalled) << Log();
  // With seed 7, f1.bin holds Noise(30000, 7 + 1).
  EXPECT_EQ(ReadWholeFile(dest_ + "\\f1.bin"), Noise(30000, 7 + 1));
}

}  // namespace
}  // namespace zpk::e2e
