// The elevated setup and uninstaller against what an ordinary user can
// plant or change, through the real setup.exe under Wine: an undo log
// edited after the install, a link in the install folder, folders and an
// uninstaller planted in a shared temporary folder, /LOG pointed at a link
// or at another file, and the password and serial number in the log. A
// Unix link made through Wine stands in for a link or junction.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "driver.h"
#include "package/writer.h"
#include "packed_setup.h"
#include "sample_traces.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 20000;
const char* const kOtherKey = "software\\microsoft\\windows\\currentversion\\uninstall\\zpk other product";

class ElevatedE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveSampleTraces();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kOtherKey);
    ForceFolders(temp_);
  }
  void TearDown() override {
    RemoveSampleTraces();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kOtherKey);
  }

  long Run(const std::string& exe, const std::string& arguments) {
    Process process;
    if (!process.Start(exe, arguments, folder_, temp_)) return -2;
    return process.WaitExit(kWait);
  }
  long Install(const std::string& log) {
    return Run(folder_ + "setup.exe", "/VERYSILENT /PASSWORD=demo \"/NAME=Ann Example\" /SERIAL=SN-4711-XY \"/DIR=" +
                                          dest_ + "\" /NORESTART \"/LOG=" + log + "\"");
  }
  // The uninstall entry's command, silently, with a log of its own.
  long Uninstall(const std::string& log) {
    std::string program, arguments;
    if (!EntryCommand(program, arguments)) return -3;
    return Run(program, "/S \"/LOG=" + log + "\" " + arguments);
  }
  static bool Contains(const std::string& path, const std::string& text) {
    return FileExists(path) && ReadWholeFile(path).find(text) != std::string::npos;
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string dest_ = folder_ + "Sun Rise";
  std::string d_ = dest_ + "\\";
};

TEST_F(ElevatedE2E, TheUninstallerActsOnlyOnTheLogItsEntrySealed) {
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_));
  ASSERT_EQ(Install(folder_ + "setup.log"), kExitInstalled);
  std::string seal = RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UndoLogSHA256").second;
  seal.resize(seal.find('\0'));
  EXPECT_EQ(seal.size(), 64u);
  const std::string undoLog = d_ + "uninstall.uni";
  const std::string sealed = ReadWholeFile(undoLog);

  // Another vendor's file and another product's entry.
  ForceFolders(folder_ + "victim");
  WriteWholeFile(folder_ + "victim\\keep.txt", "keep");
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kOtherKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(other);

  std::string uninstallLog;
  const std::vector<std::string> tampered = {
      sealed + folder_ + "victim\\keep.txt\r\n",                                // a line added
      ReplaceAll(sealed, "Sunrise Notes\r\n", "zpk other product\r\n"),  // another product's name
  };
  for (const std::string& text : tampered) {
    uninstallLog = folder_ + "uninstall" + std::to_string(text.size()) + ".log";
    WriteWholeFile(undoLog, text);
    EXPECT_EQ(Uninstall(uninstallLog), kExitUntrustedLog);
    EXPECT_TRUE(FileExists(folder_ + "victim\\keep.txt"));
    EXPECT_TRUE(FileExists(d_ + "notes.txt"));  // nothing removed at all
    EXPECT_NE(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
    EXPECT_NE(RawValue(HKEY_LOCAL_MACHINE, kOtherKey, "").second, "(no key)");
    EXPECT_TRUE(Contains(uninstallLog, "has been changed since the installation")) << ReadWholeFile(uninstallLog);
  }

  // The log as sealed, but a folder of the install replaced by a link to
  // the vendor's folder, which holds a file of the same name.
  WriteWholeFile(undoLog, sealed);
  ASSERT_TRUE(RemoveTree(d_ + "samples"));
  WriteWholeFile(folder_ + "victim\\welcome.txt", "theirs");
  ASSERT_TRUE(MakeHostLink(d_ + "samples", folder_ + "victim"));
  uninstallLog = folder_ + "uninstall-link.log";
  EXPECT_EQ(Uninstall(uninstallLog), kExitFailed);
  EXPECT_EQ(ReadWholeFile(folder_ + "victim\\welcome.txt"), "theirs");
  EXPECT_TRUE(FileExists(folder_ + "victim\\keep.txt"));
  EXPECT_FALSE(FileExists(d_ + "notes.txt"));  // the rest went
  EXPECT_TRUE(FileExists(undoLog));             // and the log and entry stay for another try
  EXPECT_NE(RawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName").second, "(no key)");
  EXPECT_TRUE(Contains(uninstallLog, "Refused (a link or junction) " + d_ + "samples\\welcome.txt"))
      << ReadWholeFile(uninstallLog);
}

TEST_F(ElevatedE2E, NothingPlantedInTheTemporaryFolderIsUsedOrFollowed) {
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_));
  // The names an earlier version used, each with an uninstaller of somebody else's.
  for (const char* name : {"_zpktmp.000", "_zpktmp.001", "_zpktmp.999"}) {
    ForceFolders(temp_ + name);
    WriteWholeFile(temp_ + name + "\\unzpk32.ex_", "planted");
  }
  // A killed run's folder, a living run's, and a link named like ours.
  const std::string killed = temp_ + "_zpktmp.0123456789abcdef\\";
  ForceFolders(killed);
  WriteWholeFile(killed + "_inuse.lck", "");
  WriteWholeFile(killed + "Setup.zp2", "[Userdata]\r\nSerial=secret\r\n");
  const std::string living = temp_ + "_zpktmp.fedcba9876543210\\";
  ForceFolders(living);
  const HANDLE mark = CreateFileA((living + "_inuse.lck").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(mark, INVALID_HANDLE_VALUE);
  ForceFolders(folder_ + "precious");
  WriteWholeFile(folder_ + "precious\\_inuse.lck", "");
  WriteWholeFile(folder_ + "precious\\data.txt", "keep");
  ASSERT_TRUE(MakeHostLink(temp_ + "_zpktmp.5555555555555555", folder_ + "precious"));

  EXPECT_EQ(Install(folder_ + "setup.log"), kExitInstalled);
  CloseHandle(mark);

  EXPECT_EQ(ReadWholeFile(GetWindowsDir() + "\\unplenvast.exe"), ReadWholeFile(folder_ + "setup.exe"));
  EXPECT_FALSE(DirExists(killed));
  EXPECT_TRUE(DirExists(living));
  EXPECT_EQ(ReadWholeFile(folder_ + "precious\\data.txt"), "keep");
  EXPECT_TRUE(FileExists(folder_ + "precious\\_inuse.lck"));
  // The run's own folder is gone; the planted ones are as they were.
  std::vector<std::string> left;
  for (const FolderEntry& entry : ListFolder(temp_)) left.push_back(entry.Name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"_zpktmp.000", "_zpktmp.001", "_zpktmp.5555555555555555", "_zpktmp.999",
                                             "_zpktmp.fedcba9876543210"}));
  EXPECT_EQ(ReadWholeFile(temp_ + "_zpktmp.000\\unzpk32.ex_"), "planted");
}

TEST_F(ElevatedE2E, TheLogIsNeverWrittenThroughALinkOrIntoAnotherFile) {
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(HostPathToWindows(ZPK_SAMPLE_DIR "/setup.zpk"), folder_));
  const std::string other = folder_ + "system.ini";
  WriteWholeFile(other, "[boot]\r\nshell=explorer.exe\r\n");
  ASSERT_TRUE(MakeHostLink(folder_ + "link.log", other));
  for (const std::string& log : {folder_ + "link.log", other, std::string("NUL"), folder_ + "con.log"}) {
    EXPECT_EQ(Install(log), kExitBadSwitches) << log;
    EXPECT_EQ(ReadWholeFile(other), "[boot]\r\nshell=explorer.exe\r\n");
    EXPECT_FALSE(DirExists(dest_)) << log;
  }

  // A log of ours is appended to, and it holds neither password nor serial.
  const std::string log = folder_ + "setup.log";
  WriteWholeFile(log, "2026-12-13 05:00:00.000 an earlier run\r\n");
  ASSERT_EQ(Install(log), kExitInstalled);
  const std::string text = ReadWholeFile(log);
  EXPECT_EQ(text.rfind("2026-12-13 05:00:00.000 an earlier run\r\n", 0), 0u);
  EXPECT_NE(text.find("/PASSWORD=*** "), std::string::npos) << text;
  EXPECT_NE(text.find("/SERIAL=*** "), std::string::npos) << text;
  EXPECT_EQ(text.find("demo"), std::string::npos) << text;
  EXPECT_EQ(text.find("SN-4711-XY"), std::string::npos) << text;

  // The uninstaller's /LOG the same.
  EXPECT_EQ(Uninstall(folder_ + "link.log"), kExitBadSwitches);
  EXPECT_EQ(ReadWholeFile(other), "[boot]\r\nshell=explorer.exe\r\n");
  EXPECT_TRUE(FileExists(d_ + "notes.txt"));
}

// The registration tool is started from the system folder by its full path
// (a regsvr32.exe in the download folder would otherwise run elevated), and
// the run waits for it and takes its exit code.
TEST_F(ElevatedE2E, ThePlatformsRegistrationToolRunsNeverOnePlantedBesideTheSetup) {
  WritePackage(folder_, {{"Setup.idx", "setup.zpk",
                          "[General]\r\nAppname=zpk other product\r\n[Files]\r\nDefaultFolder=" + dest_ +
                              "\r\nComponents=1\r\nC1=Main\r\n[Main]\r\nSize=1\r\n"
                              "\"%appfolder%\\self reg.dll\",selfreg.dll=SELF\r\n"},
                         {"Data.idx", "%appfolder%\\self reg.dll", ReadWholeFile(HostPathToWindows(ZPK_SELFREG_DLL))}});
  ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_SETUP_EXE), folder_ + "setup.exe"));
  ASSERT_TRUE(CopyFileTo(HostPathToWindows(ZPK_PLANTED_REGSVR32), folder_ + "regsvr32.exe"));
  const std::string log = folder_ + "setup.log";
  EXPECT_EQ(Run(folder_ + "setup.exe", "/VERYSILENT \"/LOG=" + log + "\""), kExitInstalled);
  EXPECT_FALSE(FileExists(folder_ + "planted-regsvr32.ran"));
  EXPECT_TRUE(FileExists(d_ + "self reg.dll.registered"));  // registered before the run ended
  EXPECT_TRUE(Contains(log, "\"" + GetSystemDir() + "\\regsvr32.exe\" /s \"" + d_ + "self reg.dll\": exit code 0"))
      << ReadWholeFile(log);
}

}  // namespace
}  // namespace zpk::e2e
