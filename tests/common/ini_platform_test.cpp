// Differential test: GetPrivateProfileStringA (under Wine in the test run)
// must give the answers recorded in the case table, which our reader's own
// test checks on both builds; here our reader is compared directly as well.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/temp_folder.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "ini_cases.h"

namespace zpk {
namespace {

std::string PlatformRead(const std::string& path, const char* section, const char* key) {
  std::vector<char> buffer(1024);
  const DWORD length = GetPrivateProfileStringA(section, key, testing::kDefault, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), length);
}

// The key list as the platform returns it: names parted by zero bytes.
std::vector<std::string> PlatformKeys(const std::string& path, const char* section) {
  std::vector<char> buffer(1 << 16);
  const DWORD length =
      GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  std::vector<std::string> keys;
  for (DWORD pos = 0; pos < length && buffer[pos];) {
    keys.emplace_back(&buffer[pos]);
    pos += static_cast<DWORD>(keys.back().size()) + 1;
  }
  return keys;
}

TEST(IniPlatform, AwkwardInputsReadAsThePlatformReadsThem) {
  const bool report = std::getenv("ZPK_INI_REPORT") != nullptr;  // prints the platform's answers
  const testing::TempFolder temp;
  int index = 0;
  for (const auto& c : testing::AwkwardIniCases()) {
    // A new name per case: the platform caches profile files by name.
    const std::string file = temp.Path("differential" + std::to_string(index++) + ".ini");
    WriteWholeFile(file, c.text);
    const IniFile ours = IniFile::FromFile(file);
    for (const auto& read : c.reads) {
      const std::string platform = PlatformRead(file, read.section, read.key);
      EXPECT_EQ(platform, read.expected) << c.name << ": [" << read.section << "] " << read.key;
      EXPECT_EQ(ours.ReadString(read.section, read.key, testing::kDefault), platform) << c.name;
      if (report)
        std::printf("%s | [%s] %s -> (%zu) \"%.40s\"\n", c.name, read.section, read.key, platform.size(),
                    platform.c_str());
    }
    for (const auto& list : c.key_lists) {
      const auto platform = PlatformKeys(file, list.section);
      EXPECT_EQ(platform, list.expected) << c.name << ": keys of [" << list.section << "]";
      EXPECT_EQ(ours.ReadSectionKeys(list.section), platform) << c.name;
    }
  }
}

// The platform's key list stops at its buffer; ours does not.
TEST(IniPlatform, PlatformKeyListIsCutAt8192BytesOursIsNot) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 600; ++i) text += "\"%appfolder%\\file" + std::to_string(i) + ".dat\"=\r\n";
  const testing::TempFolder temp;
  const std::string file = temp.Path("big.ini");
  WriteWholeFile(file, text);
  std::vector<char> buffer(8192);
  const DWORD length = GetPrivateProfileStringA("Big", nullptr, "", buffer.data(), 8192, file.c_str());
  EXPECT_EQ(length, 8192u - 2);  // the platform's "buffer too small" answer
  EXPECT_EQ(IniFile::FromFile(file).ReadSectionKeys("Big").size(), 600u);
}

}  // namespace
}  // namespace zpk
