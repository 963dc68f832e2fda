// The installation run whole-program-like, in-process under Wine: the six
// windows of SetupApplication, the start-up reading a package of the test's
// own, the chosen components filled in as the wizard's Summary page does,
// then the wizard's OnInstall raised. Everything goes to the real system of
// the Wine prefix (files, registry, INI, shortcuts, regsvr32, the Windows
// folder) and is removed again at the end.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "app/setup_app.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "progress/exists_form.h"
#include "progress/progress_form.h"
#include "package/writer.h"
#include "engine/install_run.h"
#include "script/setup_model.h"
#include "background/main_form.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "uninstall/uninstaller.h"
#include "platform/windows_uninstall_system.h"
#include "wizard/wizard_form.h"

namespace zpk {
namespace {

std::string HostToWindows(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

const std::string kPid = std::to_string(GetCurrentProcessId());
const std::string kAppName = "Run Test " + kPid;
const std::string kTestKey = "Software\\zpk-run-app-test-" + kPid;
const std::string kUninstall = std::string(kUninstallKey) + kAppName;

std::string Script() {
  return "[Background]\r\nCaption=Run Test Setup\r\nBill=bill.gif\r\nShowBill=1\r\n"
         "[General]\r\nAppname=" +
         kAppName + "\r\nUninstallString=Run Test (remove)\r\nDefaultStartMenu=Run Test " + kPid +
         "\r\n[Files]\r\nDefaultFolder=%programfiles%\\Run Test\r\nComponents=2\r\nC1=Main\r\nC2=Extra\r\n"
         "[Main]\r\nSize=30000\r\n\"%appfolder%\\app.txt\"=\r\n\"%appfolder%\\settings.ini\"=COPY1\r\n"
         "\"%appfolder%\\lib dir\\self reg.dll\"=SELF\r\n\"%windows%\\zpk-run-" +
         kPid +
         ".dat\"=\r\n\"%appfolder%\\unused.txt\"=NOT\r\n"
         "[Extra]\r\nSize=100\r\n\"%appfolder%\\docs\\guide.txt\"=\r\n"
         "[Registry]\r\nRegs=3\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\npath=" +
         kTestKey + "\r\n[Reg2]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=" + kTestKey +
         "\r\nNAME=InstallDir\r\nVALUE=%appfolder%\r\nTYPE=1\r\n[Reg3]\r\nMethod=ADDKEY\r\nRoot=HKEY_CURRENT_"
         "USER\r\nPATH=" +
         kTestKey +
         "\r\nNAME=Count\r\nVALUE=42\r\nTYPE=4\r\n"
         "[ini]\r\ninis=2\r\n[ini1]\r\nfile=%appfolder%\\settings.ini\r\nsection=Options\r\nname=Owner\r\n"
         "value=%username%\r\n[ini2]\r\nfile=%appfolder%\\new.ini\r\nsection=A\r\nname=B\r\nvalue=C\r\n"
         "[Startmenu]\r\nsms=2\r\n[sm1]\r\nto=%appfolder%\\app.txt\r\nname=App\r\nworkdir=%appfolder%\r\n"
         "[sm2]\r\nto=%appfolder%\\docs\\guide.txt\r\nname=Guide\r\n";
}

// Whatever the run puts outside the test's folder goes again.
struct Cleanup {
  std::vector<std::string> trees, files;
  ~Cleanup() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey.c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstall.c_str());
    for (const std::string& file : files) DeleteFileAt(file);
    for (const std::string& tree : trees) RemoveTree(tree);
  }
};

class InstallApp : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    ui::SetApplicationTitle("Setup");
    const std::string dll = ReadWholeFile(HostToWindows(ZPK_SELFREG_DLL));
    WritePackage(Path(), {{"Setup.idx", "setup.zpk", Script()},
                          {"Setup.idx", "//BILLBOARD", ReadWholeFile(HostToWindows(ZPK_SAMPLE_BILLBOARD))},
                          {"Data.idx", "%appfolder%\\app.txt", "the program"},
                          {"Data.idx", "%appfolder%\\settings.ini", "[Options]\r\nOwner=nobody\r\n"},
                          {"Data.idx", "%appfolder%\\lib dir\\self reg.dll", dll},
                          {"Data.idx", "%windows%\\zpk-run-" + kPid + ".dat", "data"},
                          {"Data.idx", "%appfolder%\\docs\\guide.txt", "the guide"}});
  }
  void TearDown() override { CoUninitialize(); }

  // The windows, the start-up read as the main window's first show does it,
  // then the Summary page's choice of components (both).
  void StartUp() {
    // As setup.exe does first thing: the uninstaller is written from this file.
    HoldOwnProgram();
    source_ = std::make_unique<ui::SourceFolderOverride>(Path());
    app_ = std::make_unique<SetupApplication>(false);
    Forms().Main->Show();
    // The wizard opens from the main window's timer; leaving Summary hides it.
    ASSERT_TRUE(testing::PumpUntil([] { return Forms().Wizard->Visible(); }));
    Forms().Wizard->Hide();
    SetupState& state = TheSetup().State;
    ASSERT_FALSE(state.TempFolder.empty());
    cleanup_.trees.push_back(state.TempFolder);
    // The wizard's choices: a destination with blanks, the user's name.
    state.DestFolder = Path("Program Files\\Run Test");
    state.UserName = "Ann Smith";
    programs_ = WindowsInstallSystemPrograms();
    cleanup_.trees.push_back(programs_ + state.StartMenuGroup);
    cleanup_.files.push_back(GetWindowsDir() + "\\zpk-run-" + kPid + ".dat");
    TheSetup().Chosen = {{1, ComponentSize(30000)}, {2, ComponentSize(100)}};
  }
  // The machine's install (the default) puts its shortcuts into all
  // users' Programs; read here through the shell's older call.
  static std::string WindowsInstallSystemPrograms() {
    wchar_t programs[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, programs))) return std::string();
    return AddBackslash(Narrow(programs));
  }
  std::string Dest(const std::string& name) const { return TheSetup().State.DestFolder + "\\" + name; }

  Cleanup cleanup_;
  std::unique_ptr<ui::SourceFolderOverride> source_;
  std::unique_ptr<SetupApplication> app_;
  std::string programs_;
};

TEST_F(InstallApp, TheWholeRunFromTheSummaryPagesCall) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  SetupState& state = TheSetup().State;
  EXPECT_EQ(state.StartMenuGroup, "Run Test " + kPid);
  cleanup_.files.push_back(GetWindowsDir() + "\\unplenvast.exe");
  TfProgress& progress = *Forms().Progress;
  TfMain& main = *Forms().Main;
  // What the window shows while the first file is copied.
  bool billboardSeen = false;
  int placedLeft = 0;
  auto show = progress.OnShowBillboard;
  progress.OnShowBillboard = [&](const std::string& path) {
    show(path);
    billboardSeen = main.imgGif.Visible() && !main.lbl.Visible();
  };
  ui::MessageBoxScript boxes;
  ui::QuitRecorder quit;
  ASSERT_TRUE(Forms().Wizard->OnInstall);
  EXPECT_FALSE(Forms().Wizard->OnInstall());
  placedLeft = main.Left() + main.Width() - progress.Width() - 40;
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(quit.Count(), 0);
  EXPECT_TRUE(billboardSeen);
  EXPECT_FALSE(main.imgGif.Visible());
  EXPECT_TRUE(main.lbl.Visible());
  EXPECT_EQ(progress.Left(), placedLeft);
  EXPECT_FALSE(progress.Visible());  // closed itself
  EXPECT_TRUE(progress.CloseAllowed);

  // Files, with their bytes.
  EXPECT_EQ(ReadWholeFile(Dest("app.txt")), "the program");
  EXPECT_EQ(ReadWholeFile(Dest("docs\\guide.txt")), "the guide");
  EXPECT_EQ(ReadWholeFile(GetWindowsDir() + "\\zpk-run-" + kPid + ".dat"), "data");
  EXPECT_FALSE(FileExists(Dest("unused.txt")));
  // Registry values with their types.
  std::string text;
  ASSERT_TRUE(ReadRegistryString(kHkeyCurrentUser, kTestKey, "InstallDir", text));
  EXPECT_EQ(text, state.DestFolder);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 16;
  char data[16] = {};
  EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(std::string(data, size), "42");
  // INI values: into the installed (COPY1) file and into a new one.
  char buffer[256];
  GetPrivateProfileStringA("Options", "Owner", "", buffer, sizeof buffer, Dest("settings.ini").c_str());
  EXPECT_STREQ(buffer, "Ann Smith");
  GetPrivateProfileStringA("A", "B", "", buffer, sizeof buffer, Dest("new.ini").c_str());
  EXPECT_STREQ(buffer, "C");
  // Shortcuts in the start-menu group.
  const std::string group = programs_ + state.StartMenuGroup + "\\";
  EXPECT_TRUE(FileExists(group + "App.lnk"));
  EXPECT_TRUE(FileExists(group + "Guide.lnk"));
  // The undo log.
  const std::vector<std::string> expected = {"16",
                                             kAppName,
                                             Dest("app.txt"),
                                             Dest("lib dir\\self reg.dll"),
                                             GetWindowsDir() + "\\zpk-run-" + kPid + ".dat",
                                             Dest("docs\\guide.txt"),
                                             Dest("new.ini"),
                                             group + "App.lnk",
                                             group + "Guide.lnk",
                                             // the folder the run made above the destination
                                             Path("Program Files\\")};
  EXPECT_EQ(SplitLines(ReadWholeFile(Dest("uninstall.uni"))), expected);
  // The uninstaller and its entry.
  // The uninstaller is this program itself, which carries it: the Summary
  // page's call copies it whatever the package's own copy was. Compared
  // without printing: a dump of a program's bytes is no message.
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::string placed = ReadWholeFile(GetWindowsDir() + "\\unplenvast.exe");
  const std::string own = ReadWholeFile(Narrow(self));
  EXPECT_FALSE(placed.empty());
  EXPECT_TRUE(placed == own) << "the uninstaller placed has " << placed.size() << " bytes, this program " << own.size();
  ASSERT_TRUE(ReadRegistryString(kHkeyLocalMachine, kUninstall, "DisplayName", text));
  EXPECT_EQ(text, "Run Test (remove)");
  ASSERT_TRUE(ReadRegistryString(kHkeyLocalMachine, kUninstall, "UninstallString", text));
  EXPECT_EQ(text, GetWindowsDir() + "\\unplenvast.exe \"" + Dest("uninstall.uni") + "\"");
  // The library under a folder with blanks registered itself.
  EXPECT_TRUE(testing::PumpUntil([&] { return FileExists(Dest("lib dir\\self reg.dll.registered")); }, 30000));
  testing::PumpFor(300);
}

TEST_F(InstallApp, CancelDuringCopyingIsAskedAtTheFirstRegistryEntryAndYesEndsTheSetup) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  TfProgress& progress = *Forms().Progress;
  // The click waits in the queue until the first file's messages are handled.
  progress.OnShowBillboard = [&](const std::string&) { ui::PostClick(progress.btnCnc); };
  ui::MessageBoxScript boxes({IDYES});
  ui::QuitRecorder quit;
  EXPECT_TRUE(Forms().Wizard->OnInstall());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Cancel Installation");
  EXPECT_TRUE(progress.CancelRequested);
  EXPECT_FALSE(progress.CloseAllowed);
  EXPECT_TRUE(progress.Visible());
  // Every file was copied, nothing after them was written, and the files
  // are removed again: the cancelled run is rolled back.
  EXPECT_FALSE(FileExists(Dest("docs\\guide.txt")));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(FileExists(Dest("new.ini")));
  EXPECT_EQ(quit.Count(), 0);  // the wizard ends the program on this answer
}

TEST_F(InstallApp, CancelInTheFileExistsDialogAbortsAndAsksTheProgramToEnd) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ForceFolders(TheSetup().State.DestFolder);
  WriteWholeFile(Dest("app.txt"), "mine");
  ui::ModalScript script;
  script.Then([](ui::Form& f) { ui::PostClick(static_cast<TfExists&>(f).b5); });
  ui::MessageBoxScript boxes;
  ui::QuitRecorder quit;
  EXPECT_TRUE(Forms().Wizard->OnInstall());
  EXPECT_EQ(script.Shown(), std::vector<std::string>{"File Exists"});
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(quit.Count(), 1);
  EXPECT_TRUE(Forms().Progress->CloseAllowed);
  // The aborted run is undone: the user's file stays, no undo log is left.
  EXPECT_EQ(ReadWholeFile(Dest("app.txt")), "mine");
  EXPECT_FALSE(FileExists(Dest("uninstall.uni")));
}

}  // namespace
}  // namespace zpk

namespace zpk {
namespace {

// The run for real, then the uninstaller, silently, on its undo log: the
// machine is as before except what the log does not name, each named here.
TEST_F(InstallApp, TheUninstallerRemovesWhatTheRunRecorded) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  SetupState& state = TheSetup().State;
  cleanup_.files.push_back(GetWindowsDir() + "\\unplenvast.exe");
  ui::MessageBoxScript boxes;
  ui::QuitRecorder quit;
  EXPECT_FALSE(Forms().Wizard->OnInstall());
  // regsvr32 has let go of the library.
  ASSERT_TRUE(testing::PumpUntil([&] { return FileExists(Dest("lib dir\\self reg.dll.registered")); }, 30000));
  testing::PumpFor(300);
  const std::string group = programs_ + state.StartMenuGroup;
  const std::string systemFile = GetWindowsDir() + "\\zpk-run-" + kPid + ".dat";
  ASSERT_TRUE(FileExists(group + "\\App.lnk"));

  WindowsUninstallSystem system;
  EXPECT_EQ(RunUninstaller("/S \"" + Dest("uninstall.uni") + "\"", system), kUninstallDone);
  for (const std::string& gone :
       {Dest("app.txt"), Dest("lib dir\\self reg.dll"), Dest("docs"), Dest("new.ini"), group, Dest("uninstall.uni")})
    EXPECT_EQ(GetFileAttributesA(gone.c_str()), INVALID_FILE_ATTRIBUTES) << gone;
  std::string text;
  EXPECT_FALSE(ReadRegistryString(kHkeyLocalMachine, kUninstall, "UninstallString", text));
  // Not in the log: the COPY1 file with the INI value written into it, the
  // marker that the library wrote when it registered (so its folder
  // stays), the registry values; the file in the Windows folder is kept.
  char buffer[256];
  GetPrivateProfileStringA("Options", "Owner", "", buffer, sizeof buffer, Dest("settings.ini").c_str());
  EXPECT_STREQ(buffer, "Ann Smith");
  EXPECT_TRUE(FileExists(Dest("lib dir\\self reg.dll.registered")));
  EXPECT_TRUE(ReadRegistryString(kHkeyCurrentUser, kTestKey, "InstallDir", text));
  EXPECT_TRUE(FileExists(systemFile));

  // Again: nothing to remove.
  EXPECT_EQ(RunUninstaller("/S \"" + Dest("uninstall.uni") + "\"", system), kUninstallNoLog);
}

}  // namespace
}  // namespace zpk
