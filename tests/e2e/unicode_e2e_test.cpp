// Every user's paths through the real setup.exe under Wine: a temporary
// folder and destinations named outside the code page (Cyrillic, CJK,
// full-width letters), a script written in UTF-8 naming such files, and a
// destination past 300 characters, each installed and uninstalled again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wide.h"
#include "driver.h"
#include "packed_setup.h"
#include "sample_traces.h"
#include "script/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace zpk::e2e {
namespace {

constexpr int kWait = 30000;

// "Über Tëst Приложение": the AppName, the entry's key and its DisplayName.
const std::string kAppName = "\xC3\x9C" "ber T\xC3\xAB" "st \xD0\x9F\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBE\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5";
const std::string kEntryKey = "software\\microsoft\\windows\\currentversion\\uninstall\\" + kAppName;
const std::string kUber = "\xC3\x9C" "ber.txt";                                  // Über.txt
const std::string kData = "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";  // Данные
const std::string kCjk = "\xE6\x95\xB0\xE6\x8D\xAE.txt";                      // 数据.txt
const std::string kProbe = "zpk-probe-\xC3\x9C.txt";
const char* const kValueKey = "Software\\ZpkUnicodeTest";
const std::string kIniSection = "\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8";  // Настройки
const std::string kIniValue = "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xE2\x82\xAC \xE6\x97\xA5";                 // Анна € 日

class UnicodeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kEntryKey).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kValueKey).c_str());
    // The sources under their UTF-8 names, the script in UTF-8 without the
    // mark, as authors on Linux write it.
    ForceFolders(folder_ + "src\\files");
    WriteWholeFile(folder_ + "src\\files\\" + kUber, "uber");
    WriteWholeFile(folder_ + "src\\files\\" + kCjk, "cjk");
    WriteWholeFile(folder_ + "src\\setup.zpk",
                   "[General]\r\nAppname=" + kAppName + "\r\nUninstallString=" + kAppName +
                       "\r\n[Background]\r\nShow=0\r\n[Files]\r\nDefaultFolder=%programfiles%\\ZpkUnicode\r\n"
                       "Components=1\r\nC1=Main\r\n[Main]\r\nDesc=d\r\nSize=1\r\nRequired=1\r\nGroups=111\r\n"
                       "\"%appfolder%\\" + kUber + "\",files\\" + kUber + "=\r\n"
                       "\"%appfolder%\\" + kData + "\\" + kCjk + "\",files\\" + kCjk + "=\r\n"
                       "\"%temp%\\" + kProbe + "\",files\\" + kUber + "=\r\n"
                       "[Registry]\r\nRegs=3\r\n[Reg1]\r\nDo=1\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\n"
                       "PATH=" + std::string(kValueKey) + "\r\n[Reg2]\r\nDo=1\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\n"
                       "PATH=" + std::string(kValueKey) + "\r\nNAME=Temp\r\nVALUE=%temp%\r\nTYPE=1\r\n"
                       "[Reg3]\r\nDo=1\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=" + std::string(kValueKey) +
                       "\r\nNAME=Dir\r\nVALUE=%appfolder%\r\nTYPE=1\r\n"
                       "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\settings.ini\r\nsection=" + kIniSection +
                       "\r\nname=Owner\r\nvalue=" + kIniValue + "\r\n");
    ForceFolders(folder_ + "pkg");
    PackWithSetup(folder_ + "src\\setup.zpk", folder_ + "pkg\\");
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kEntryKey).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kValueKey).c_str());
  }

  long Run(const std::string& exe, const std::string& arguments, const std::string& temp) {
    Process process;
    if (!process.Start(exe, arguments, folder_, temp)) return -2;
    const long code = process.WaitExit(kWait);
    process.Kill();
    return code;
  }
  long Install(const std::string& dest, const std::string& temp) {
    ForceFolders(temp);
    return Run(folder_ + "pkg\\setup.exe", "/VERYSILENT \"/DIR=" + dest + "\" \"/LOG=" + log_ + "\"", temp);
  }
  long Uninstall() {
    std::string program, arguments;
    if (!EntryCommand(program, arguments, kEntryKey)) return -3;
    return Run(program, "/S \"/LOG=" + uninstallLog_ + "\" " + arguments, temp_);
  }
  std::string Log() const { return FileExists(log_) ? ReadWholeFile(log_) : "(no log)"; }
  std::string UninstallLog() const {
    return FileExists(uninstallLog_) ? ReadWholeFile(uninstallLog_) : "(no log)";
  }

  testing::TempFolder dir_;
  std::string folder_ = dir_.Path();
  std::string temp_ = folder_ + "temp\\";
  std::string log_ = folder_ + "setup.log";
  std::string uninstallLog_ = folder_ + "uninstall.log";
};

TEST_F(UnicodeE2E, ATemporaryFolderOutsideTheCodePageIsUsedAndExpanded) {
  for (const std::string& name : {std::string("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xBF"),  // Темп
                                  std::string("\xE4\xB8\xB4\xE6\x97\xB6")}) {     // 临时
    const std::string temp = folder_ + name + "\\";
    const std::string dest = folder_ + "app-" + std::to_string(name.size());
    ASSERT_EQ(Install(dest, temp), kExitInstalled) << Log();
    EXPECT_EQ(ReadWholeFile(temp + kProbe), "uber");
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kValueKey, "Temp"), RemoveBackslash(temp));
    // The work folder was made there, and is gone again; none fell back
    // to the Windows folder.
    EXPECT_TRUE(WorkFolderIn(temp).empty());
    EXPECT_TRUE(WorkFolderIn(GetWindowsDir() + "\\").empty());
    ASSERT_EQ(Uninstall(), 0) << UninstallLog();
    EXPECT_FALSE(FileExists(temp + kProbe));
    EXPECT_FALSE(DirExists(dest));
  }
}

TEST_F(UnicodeE2E, DestinationsOutsideTheCodePageInstallUnderExactlyThatName) {
  for (const std::string& leaf : {std::string("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\\App"),         // Тест\App
                                  std::string("\xE4\xB8\xAD\xE6\x96\x87\\App"),                 // 中文\App
                                  std::string("\xEF\xBC\xA7\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93")}) {  // Ｇａｍｅｓ
    const std::string dest = folder_ + leaf;
    ASSERT_EQ(Install(dest, temp_), kExitInstalled) << Log();
    EXPECT_EQ(ReadWholeFile(dest + "\\" + kUber), "uber") << leaf;
    EXPECT_EQ(ReadWholeFile(dest + "\\" + kData + "\\" + kCjk), "cjk") << leaf;
    EXPECT_FALSE(DirExists(folder_ + "Games")) << "a best-fit spelling";
    // An INI section and value beyond the code page, as the platform's
    // profile functions read them back.
    wchar_t ini[256] = L"";
    GetPrivateProfileStringW(Wide(kIniSection).c_str(), L"Owner", L"", ini, 256, Wide(dest + "\\settings.ini").c_str());
    EXPECT_EQ(Narrow(ini), kIniValue) << leaf;
    // The entry shows the script's UTF-8 name as it is.
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"), kAppName);
    EXPECT_NE(Log().find("File " + dest + "\\" + kUber + ": extracted"), std::string::npos) << Log();
    ASSERT_EQ(Uninstall(), 0) << leaf << UninstallLog();
    EXPECT_FALSE(DirExists(dest)) << leaf;
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"), "(none)");
  }
}

TEST_F(UnicodeE2E, ADestinationPast300CharactersInstallsAndUninstallsCompletely) {
  std::string dest = folder_ + "deep";
  while (dest.size() < 310) dest += "\\folder-of-a-long-name-" + std::to_string(dest.size());
  ASSERT_GT(dest.size() + kData.size() + kCjk.size(), 330u);
  ASSERT_EQ(Install(dest, temp_), kExitInstalled) << Log();
  EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kValueKey, "Dir"), dest);  // a value may hold the whole path
  EXPECT_EQ(ReadWholeFile(dest + "\\" + kUber), "uber");
  EXPECT_EQ(ReadWholeFile(dest + "\\" + kData + "\\" + kCjk), "cjk");
  EXPECT_TRUE(FileExists(dest + "\\uninstall.uni"));
  ASSERT_EQ(Uninstall(), 0) << UninstallLog();
  // Nothing left inside: the folders below the destination go with it.
  EXPECT_FALSE(DirExists(dest));
}

// A licence and a readme saved in UTF-8 without the mark, as editors on
// Linux save them, are shown by the running wizard with their letters.
TEST(UnicodeTextsE2E, ALicenceAndReadmeInUtf8WithoutTheMarkShowTheirLetters) {
  testing::TempFolder dir;
  const std::string folder = dir.Path();
  const std::string temp = folder + "temp\\";
  // "ЛИЦЕНЗИЯ" and "Café Ünicode" on two lines; "Прочти меня: naïve €"
  const std::string licenceTitle = "\xD0\x9B\xD0\x98\xD0\xA6\xD0\x95\xD0\x9D\xD0\x97\xD0\x98\xD0\xAF";
  const std::string licence = licenceTitle + "\nCaf\xC3\xA9 \xC3\x9Cnicode";
  const std::string readme = "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x87\xD1\x82\xD0\xB8 \xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8F: na\xC3\xAFve \xE2\x82\xAC";
  ForceFolders(folder + "src");
  ForceFolders(temp);
  WriteWholeFile(folder + "src\\licence.txt", licence + "\n");
  WriteWholeFile(folder + "src\\readme.txt", readme + "\n");
  WriteWholeFile(folder + "src\\app.txt", "app");
  WriteWholeFile(folder + "src\\setup.zpk",
                 "[Build]\r\nLicense=licence.txt\r\nReadme=readme.txt\r\n"
                 "[General]\r\nAppname=" + kAppName + "\r\nShowLicense=1\r\nShowReadme=1\r\n"
                 "[Background]\r\nShow=1\r\nCaption=Texts Test\r\n"
                 "[Files]\r\nDefaultFolder=%programfiles%\\ZpkTexts\r\nComponents=1\r\nC1=Main\r\n"
                 "[Main]\r\nDesc=d\r\nSize=3\r\nRequired=1\r\nGroups=111\r\n\"%appfolder%\\app.txt\",app.txt=\r\n");
  ForceFolders(folder + "pkg");
  ASSERT_NO_FATAL_FAILURE(PackWithSetup(folder + "src\\setup.zpk", folder + "pkg\\"));

  Process process;
  HWND wizard = StartToWizard(process, folder + "pkg\\", temp, "Texts Test");
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(PressAndWaitForPage(wizard, "&Next >", "License Agreement", kWait));
  // The memo shows the lines without the last line's end.
  EXPECT_EQ(VisibleEditText(wizard), licenceTitle + "\r\nCaf\xC3\xA9 \xC3\x9Cnicode");
  ASSERT_TRUE(PressAndWaitForPage(wizard, "&Yes", "Readme information", kWait));
  EXPECT_EQ(VisibleEditText(wizard), readme);
  process.Kill();
}

}  // namespace
}  // namespace zpk::e2e
