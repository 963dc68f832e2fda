// The run's system port for real under Wine: registry values read back with
// their types and bytes, INI values read back, shortcuts read back through
// the shell-link object, a library registered by regsvr32 from a folder with
// blanks. Everything written is removed again.
#include "platform/windows_system.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "engine/install_run.h"
#include "tests/support/pump.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

// A key of this test under HKCU\Software, deleted with everything below it.
class TestKey {
 public:
  TestKey() : path_("Software\\zpk-run-test-" + std::to_string(GetCurrentProcessId())) {}
  ~TestKey() { RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  std::string Path(const std::string& below = "") const { return below.empty() ? path_ : path_ + "\\" + below; }

 private:
  std::string path_;
};

struct RawValue {
  bool found = false;
  DWORD type = 0;
  std::string bytes;
};

RawValue ReadRaw(HKEY root, const std::string& path, const std::string& name) {
  RawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    value.found = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(value.bytes.data()),
                                   &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return value;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class WindowsSystem : public testing::TempFolderTest {
 protected:
  WindowsInstallSystem system_;
  TestKey key_;
};

TEST_F(WindowsSystem, RegistryValuesReadBackWithTheirTypesAndBytes) {
  // A leading backslash counts from the root; the keys above are made too.
  system_.CreateRegistryKey(kHkeyCurrentUser, "\\" + key_.Path("A\\B"));
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, key_.Path("A\\B")));
  struct Case {
    const char* name;
    uint32_t type;
    std::string text;
    std::string bytes;  // as the registry keeps them
  } cases[] = {
      {"Sz", 1, "C:\\Program Files\\App", std::string("C:\\Program Files\\App\0", 21)},
      {"Expand", 2, "%ProgramFiles%\\App", std::string("%ProgramFiles%\\App\0", 19)},
      {"Empty", 1, "", std::string("\0", 1)},
      {"Binary", 3, "abc", "abc"},
      {"Dword", 4, "1234", "1234"},
      {"", 1, "default", std::string("default\0", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(system_.WriteRegistryValue(kHkeyCurrentUser, key_.Path("A\\B"), c.name, c.type,
                                           RegistryValueBytes(c.type, c.text)));
    const RawValue raw = ReadRaw(HKEY_CURRENT_USER, key_.Path("A\\B"), c.name);
    ASSERT_TRUE(raw.found);
    EXPECT_EQ(raw.type, c.type);
    EXPECT_EQ(raw.bytes, c.bytes);
  }
  // Mend: the string value reads back whole through the engine's own reader.
  std::string text;
  ASSERT_TRUE(ReadRegistryString(kHkeyCurrentUser, key_.Path("A\\B"), "Sz", text));
  EXPECT_EQ(text, "C:\\Program Files\\App");
}

TEST_F(WindowsSystem, AValueIntoAMissingKeyFailsAndCreatesNothing) {
  EXPECT_FALSE(system_.WriteRegistryValue(kHkeyCurrentUser, key_.Path("Missing"), "x", 1, std::string("v\0", 2)));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key_.Path("Missing")));
}

TEST_F(WindowsSystem, AStringValueCreatesItsKey) {
  system_.WriteRegistryString(kHkeyCurrentUser, key_.Path("Uninstall\\My App"), "DisplayName", "My App (remove)");
  const RawValue raw = ReadRaw(HKEY_CURRENT_USER, key_.Path("Uninstall\\My App"), "DisplayName");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(raw.bytes, std::string("My App (remove)\0", 16));
}

TEST_F(WindowsSystem, AKeyThatCannotBeCreatedRaisesTheAccessorsError) {
  try {
    system_.CreateRegistryKey(0x80000099u, "Software\\X");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to create key Software\\X");
  }
}

TEST_F(WindowsSystem, IniValuesReadBack) {
  const std::string file = Path("Sub Folder\\app.ini");
  ForceFolders(Path("Sub Folder"));
  system_.WriteIniValue(file, "Options", "Owner", "Ann Smith");
  system_.WriteIniValue(file, "Options", "Serial", "123");
  system_.WriteIniValue(file, "Options", "Owner", "Bob");
  char buffer[256];
  GetPrivateProfileStringA("Options", "Owner", "", buffer, sizeof buffer, file.c_str());
  EXPECT_STREQ(buffer, "Bob");
  GetPrivateProfileStringA("Options", "Serial", "", buffer, sizeof buffer, file.c_str());
  EXPECT_STREQ(buffer, "123");
  try {
    system_.WriteIniValue(Path("no such folder\\x.ini"), "S", "N", "V");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + Path("no such folder\\x.ini"));
  }
}

// Letters beyond the ANSI code page reach an INI file exactly: a new file
// that needs them is made UTF-16 with its mark, in which the profile
// functions keep them; a file of ASCII text alone stays as it was made; an
// existing file in the code page is left alone and the cause answered.
TEST_F(WindowsSystem, IniValuesBeyondTheCodePageArriveExactlyOrAreRefused) {
  const std::string cyrillic = "\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8";  // Настройки
  const std::string value = "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xE2\x82\xAC \xE6\x97\xA5";              // Анна € 日
  const std::string fresh = Path("fresh.ini");
  EXPECT_EQ(system_.WriteIniValue(fresh, cyrillic, "Owner", value), "");
  EXPECT_EQ(ReadWholeFile(fresh).substr(0, 2), "\xFF\xFE");
  wchar_t buffer[256] = L"";
  GetPrivateProfileStringW(Wide(cyrillic).c_str(), L"Owner", L"", buffer, 256, Wide(fresh).c_str());
  EXPECT_EQ(Narrow(buffer), value);
  // Another value into the same file, and the first one stays.
  EXPECT_EQ(system_.WriteIniValue(fresh, cyrillic, "Serial", "42"), "");
  GetPrivateProfileStringW(Wide(cyrillic).c_str(), L"Owner", L"", buffer, 256, Wide(fresh).c_str());
  EXPECT_EQ(Narrow(buffer), value);

  const std::string plain = Path("plain.ini");
  EXPECT_EQ(system_.WriteIniValue(plain, "S", "N", "ascii"), "");
  EXPECT_NE(ReadWholeFile(plain).substr(0, 2), "\xFF\xFE");

  const std::string old = Path("old.ini");
  WriteWholeFile(old, "[S]\r\nN=old\r\n");
  EXPECT_EQ(system_.WriteIniValue(old, "S", "N", value),
            "the file is in the ANSI code page, which cannot hold these letters");
  EXPECT_EQ(ReadWholeFile(old), "[S]\r\nN=old\r\n");
}

TEST_F(WindowsSystem, ShortcutsReadBackThroughTheShellLinkObject) {
  CoInitialize(nullptr);
  WriteWholeFile(Path("app.exe"), "MZ");
  system_.CreateShellLink(Path("App.lnk"), "", Path("app.exe"), "/open \"a b\"", Path(), Path("app.exe"), 2);
  system_.CreateShellLink(Path("Plain.lnk"), "", Path("app.exe"), "", "", "", 0);
  const testing::LinkFields app = testing::ReadLink(Path("App.lnk"));
  EXPECT_EQ(app.path, Path("app.exe"));
  EXPECT_EQ(app.arguments, "/open \"a b\"");
  EXPECT_EQ(app.workFolder, Path());
  EXPECT_EQ(app.iconFile, Path("app.exe"));
  EXPECT_EQ(app.iconIndex, 2);
  EXPECT_EQ(app.description, "");
  const testing::LinkFields plain = testing::ReadLink(Path("Plain.lnk"));
  EXPECT_EQ(plain.path, Path("app.exe"));
  EXPECT_EQ(plain.arguments, "");
  EXPECT_EQ(plain.workFolder, "");
  EXPECT_EQ(plain.iconFile, "");
  CoUninitialize();
}

std::string HostToWindows(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// Mend: regsvr32 gets the path in quotes, so that a library in a folder
// with blanks registers (unquoted, regsvr32 looks for "...\Program").
TEST_F(WindowsSystem, ALibraryInAFolderWithBlanksRegisters) {
  const std::string dll = Path("Program Files\\Sun Rise\\self reg.dll");
  ForceFolders(ExtractFilePath(dll));
  ASSERT_TRUE(CopyFileTo(HostToWindows(ZPK_SELFREG_DLL), dll));
  EXPECT_EQ(system_.RunProgram(SelfRegistrationCommand(GetSystemDir(), dll), 30000, nullptr), 0);
  EXPECT_TRUE(FileExists(dll + ".registered"));  // done before the wait ended
  // A library that does not register: its exit code comes back.
  WriteWholeFile(Path("not a library.dll"), "text");
  EXPECT_NE(system_.RunProgram(SelfRegistrationCommand(GetSystemDir(), Path("not a library.dll")), 30000, nullptr), 0);
  EXPECT_EQ(system_.RunProgram("\"" + Path("missing.exe") + "\"", 1000, nullptr), kProgramNotStarted);
}

TEST_F(WindowsSystem, FoldersAndCopies) {
  EXPECT_EQ(system_.WindowsFolder(), GetWindowsDir());
  // The Programs folders of the two scopes come from the known-folder
  // service: the all-users one and the user's own, different folders.
  const std::string programs = system_.ProgramsFolder(InstallScope::Machine);
  const std::string userPrograms = system_.ProgramsFolder(InstallScope::User);
  for (const std::string& folder : {programs, userPrograms}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(DirExists(folder)) << folder;
  }
  EXPECT_NE(LowerCaseAscii(programs), LowerCaseAscii(userPrograms));
  EXPECT_NE(LowerCaseAscii(userPrograms).find("\\start menu\\programs\\"), std::string::npos);
  // The user's own programs folder lies in the user's profile.
  const std::string ownPrograms = system_.UserProgramFilesFolder();
  EXPECT_EQ(LowerCaseAscii(ownPrograms), LowerCaseAscii(GetShellFolder(ShellFolder::LocalAppData) + "\\Programs"))
      << ownPrograms;
  // The uninstaller is this program, from its file held since the start.
  WriteWholeFile(Path("to"), "old");
  EXPECT_FALSE(system_.WriteUninstaller(Path("to")));  // nothing held yet
  HoldOwnProgram();
  ASSERT_TRUE(system_.WriteUninstaller(Path("to")));
  std::string own(32768, '\0');
  own.resize(GetModuleFileNameA(nullptr, own.data(), static_cast<DWORD>(own.size())));
  EXPECT_EQ(ReadWholeFile(Path("to")), ReadWholeFile(own));
  // Held: nobody renames or changes the program's file meanwhile.
  EXPECT_FALSE(MoveFileA(own.c_str(), Path("moved").c_str()));
  EXPECT_EQ(CreateFileA(own.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // A read-only file is removed as well.
  SetFileAttributesA(Path("to").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(system_.RemoveFile(Path("to")));
  EXPECT_FALSE(FileExists(Path("to")));
}

}  // namespace
}  // namespace zpk
