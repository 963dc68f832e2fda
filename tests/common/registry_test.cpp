// Registry reads against the real registry: a value that a 32-bit program
// wrote lives in the 32-bit view, and the engine finds it there too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/system.h"

namespace zpk {
namespace {

// A key of this test process under HKLM\Software in one view of the
// registry (HKCU\Software is one key for both views; HKLM\Software is not),
// deleted again with its values at the end.
class TestKey {
 public:
  explicit TestKey(REGSAM view)
      : path_("Software\\zpk-registry-test-" + std::to_string(GetCurrentProcessId())), view_(view) {
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~TestKey() {
    if (!key_) return;
    RegCloseKey(key_);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), view_, 0);
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  bool Made() const { return key_ != nullptr; }
  const std::string& Path() const { return path_; }
  bool SetString(const char* name, const std::string& text) const {
    return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }
  bool SetNumber(const char* name, DWORD number) const {
    return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
           ERROR_SUCCESS;
  }

 private:
  std::string path_;
  REGSAM view_;
  HKEY key_ = nullptr;
};

bool KeyExistsIn(const std::string& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(Registry, AValueOnlyInThe32BitViewIsFound) {
  std::string path;
  {
    TestKey key32(KEY_WOW64_32KEY);
    ASSERT_TRUE(key32.Made());
    path = key32.Path();
    ASSERT_TRUE(key32.SetString("Only32", "written by a 32-bit program"));
    // The two views really differ: the 64-bit one has no such key.
    ASSERT_FALSE(KeyExistsIn(path, KEY_WOW64_64KEY));

    std::string value = "unchanged";
    ASSERT_TRUE(ReadRegistryString(kHkeyLocalMachine, path, "Only32", value));
    EXPECT_EQ(value, "written by a 32-bit program");
    value = "unchanged";
    EXPECT_FALSE(ReadRegistryString(kHkeyLocalMachine, path, "Missing", value));
    EXPECT_EQ(value, "unchanged");
  }
  EXPECT_FALSE(KeyExistsIn(path, KEY_WOW64_32KEY));
}

TEST(Registry, TheNativeViewComesFirstAndAnUnfitValueThereFallsThrough) {
  TestKey key32(KEY_WOW64_32KEY), key64(KEY_WOW64_64KEY);
  ASSERT_TRUE(key32.Made() && key64.Made());
  ASSERT_TRUE(key32.SetString("Both", "32-bit view"));
  ASSERT_TRUE(key64.SetString("Both", "64-bit view"));
  ASSERT_TRUE(key64.SetNumber("Typed", 7));  // the native view's value is not a string
  ASSERT_TRUE(key32.SetString("Typed", "a string"));
  ASSERT_TRUE(key64.SetNumber("NumberOnly", 7));

  const bool native64 = sizeof(void*) == 8;
  std::string value;
  ASSERT_TRUE(ReadRegistryString(kHkeyLocalMachine, key64.Path(), "Both", value));
  EXPECT_EQ(value, native64 ? "64-bit view" : "32-bit view");
  ASSERT_TRUE(ReadRegistryString(kHkeyLocalMachine, key64.Path(), "Typed", value));
  EXPECT_EQ(value, "a string");
  EXPECT_FALSE(ReadRegistryString(kHkeyLocalMachine, key64.Path(), "NumberOnly", value));
}

}  // namespace
}  // namespace zpk
