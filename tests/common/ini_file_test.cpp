/*
 * Checks IniFile, built from text or through FromFile, against the platform's private-profile
 * rules: names match without regard to case, only the first of a duplicate section or key counts,
 * values are cut at 1023 characters, and a quoted key splits after its closing quote. FromFile is
 * also held to a byte limit and a section limit, and a missing file reads as one with no keys. The
 * last test replays the shared table in ini_cases.h, which the platform test also checks against
 * the platform itself.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/files.h"
#include "ini_cases.h"
#include "tests/support/temp_folder.h"

namespace zpk {
namespace {

TEST(IniFile, ReadsWithThePlatformRules) {
  // Here appname=second repeats a key and [general] repeats a section, so neither is ever read;
  // Color1=0x00FF00 reads as 65280, while Bad=12a is no number and gives the default 7.
  const IniFile ini(
      "[General]\r\n AppName = Demo App \r\nPassword=\"quoted\"\r\nappname=second\r\n"
      "[Background]\r\nColor1=0x00FF00\r\nShow=0\r\nBad=12a\r\n;Caption=hidden\r\n"
      "[general]\r\nExtra=never seen\r\n");
  EXPECT_EQ(ini.ReadString("GENERAL", "appname", "x"), "Demo App");
  EXPECT_EQ(ini.ReadString("General", "Password", ""), "quoted");
  EXPECT_EQ(ini.ReadString("General", "Extra", "dflt"), "dflt");  // only the first [General] counts
  EXPECT_EQ(ini.ReadString("Background", "Caption", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Background", "Color1", 0), 0xFF00);
  EXPECT_EQ(ini.ReadInteger("Background", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Background", "Missing", 16), 16);
  EXPECT_FALSE(ini.ReadBool("Background", "Show", true));
  EXPECT_TRUE(ini.ReadBool("Background", "Missing", true));
  EXPECT_TRUE(ini.SectionExists("BACKGROUND"));
  // The file's key is ;Caption, so a lookup of Caption finds nothing.
  EXPECT_FALSE(ini.ValueExists("Background", "Caption"));
}

TEST(IniFile, ValuesAreCutAt1023Characters) {
  const std::string longer(1500, 'x');
  const IniFile ini("[V]\r\nk=" + longer + "\r\n");
  EXPECT_EQ(ini.ReadString("V", "k", ""), longer.substr(0, 1023));
}

TEST(IniFile, KeyListIsNeverCut) {
  // Far beyond the 8,192 bytes the platform's buffer would hold.
  std::string text = "[Big]\r\n";
  // Each key is about two dozen bytes, so 2000 of them pass 8,192 bytes several times over; the
  // comment and the line without = add no keys, hence 2001.
  for (int i = 0; i < 2000; ++i) text += "\"%appfolder%\\file" + std::to_string(i) + ".dat\"=\r\n";
  text += "; comment\r\nno equals\r\nlast=1\r\n";
  const IniFile ini(text);
  const auto keys = ini.ReadSectionKeys("big");
  ASSERT_EQ(keys.size(), 2001u);
  EXPECT_EQ(keys[0], "\"%appfolder%\\file0.dat\"");
  EXPECT_EQ(keys[1999], "\"%appfolder%\\file1999.dat\"");
  EXPECT_EQ(keys[2000], "last");
}

// A file entry's key is a quoted destination that may hold "=" (a folder
// "A=B", a user name): it is split after its closing quote. Other keys
// split at the first "=" as the platform splits them.
TEST(IniFile, AQuotedKeySplitsAfterItsQuote) {
  const IniFile ini(
      "[F]\r\n\"C:\\Apps\\A=B\\pebble.exe\"=SELF\r\n\"C:\\x\"\"=y\"\".txt\", 2=v\r\n\"open=a\r\nk=a=b\r\n");
  // The doubled quotes inside the second key do not close it, and the text after its closing
  // quote, ", 2", stays in the key up to the next =.
  EXPECT_EQ(ini.ReadSectionKeys("F"), (std::vector<std::string>{"\"C:\\Apps\\A=B\\pebble.exe\"",
                                                                 "\"C:\\x\"\"=y\"\".txt\", 2", "\"open", "k"}));
  EXPECT_EQ(ini.ReadString("F", "\"C:\\Apps\\A=B\\pebble.exe\"", "NOT"), "SELF");
  EXPECT_EQ(ini.ReadString("F", "\"C:\\x\"\"=y\"\".txt\", 2", ""), "v");
  EXPECT_EQ(ini.ReadString("F", "\"open", ""), "a");  // no closing quote: the first "="
  EXPECT_EQ(ini.ReadString("F", "k", ""), "a=b");
}

// A script comes out of a package: one of gigabytes is refused, not held.
class IniFileFromFile : public testing::TempFolderTest {};

TEST_F(IniFileFromFile, ReadsUpToTheBoundAndRefusesBeyond) {
  std::string text = "[Files]\r\nComponents=2\r\n";
  // Blank padding makes this file exactly kMaxFileBytes long, which is still read; the copy one
  // byte longer is refused.
  text.resize(static_cast<size_t>(IniFile::kMaxFileBytes), ' ');
  WriteWholeFile(Path("at.zpk"), text);
  EXPECT_EQ(IniFile::FromFile(Path("at.zpk")).ReadInteger("Files", "Components", 0), 2);
  WriteWholeFile(Path("over.zpk"), text + " ");
  try {
    IniFile::FromFile(Path("over.zpk"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Path("over.zpk") + " is larger than 16777216 bytes: not read");
  }
  // A missing file throws nothing: each read gives its default.
  EXPECT_EQ(IniFile::FromFile(Path("missing.zpk")).ReadInteger("Files", "Components", 5), 5);
}

// Countless tiny sections hold far more memory than their bytes: refused.
TEST_F(IniFileFromFile, RefusesMoreSectionsThanAnyScriptHas) {
  std::string text = "[Files]\r\nComponents=2\r\n";
  // With [Files] this makes exactly kMaxSections sections, which still load; the value [v] is no
  // header, while the blank before each [s...] does not stop it being one.
  for (size_t i = 1; i < IniFile::kMaxSections; ++i) text += " [s" + std::to_string(i) + "]\r\nk=[v]\r\n";
  WriteWholeFile(Path("at.zpk"), text);
  EXPECT_EQ(IniFile::FromFile(Path("at.zpk")).ReadInteger("Files", "Components", 0), 2);
  WriteWholeFile(Path("over.zpk"), text + "[one more]\r\n");
  try {
    IniFile::FromFile(Path("over.zpk"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Path("over.zpk") + " has more than 100000 sections: not read");
  }
}

TEST(IniFile, AwkwardCasesReadAsThePlatformReadsThem) {
  for (const auto& c : testing::AwkwardIniCases()) {
    const IniFile ini(c.text);
    for (const auto& read : c.reads)
      EXPECT_EQ(ini.ReadString(read.section, read.key, testing::kDefault), read.expected)
          << c.name << ": [" << read.section << "] " << read.key;
    for (const auto& list : c.key_lists)
      EXPECT_EQ(ini.ReadSectionKeys(list.section), list.expected) << c.name << ": keys of [" << list.section << "]";
  }
}

}  // namespace
}  // namespace zpk
