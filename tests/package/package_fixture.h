// A fresh folder per test and deterministic test data for the package tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "common/files.h"
#include "common/strings.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zpk {

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zpk_pkg_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
#if !defined(_WIN32)
    name += "_" + std::to_string(::getpid());
#endif
    root_ = GetTempDir() + name;
    std::filesystem::remove_all(NativePath(root_));
    ASSERT_TRUE(ForceFolders(root_));
    root_ = AddBackslash(root_);
  }
  void TearDown() override { std::filesystem::remove_all(NativePath(root_)); }

  std::string Path(const std::string& name) const { return root_ + name; }

 public:
  // Bytes that do not compress.
  static std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
  }
  // Text-like bytes that compress well.
  static std::string TextBytes(size_t size, uint32_t seed) {
    static const char* words[] = {"setup ", "volume ", "index ", "entry ", "zlib ", "\r\n", "package ", "disk "};
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < size) out += words[random() % 8];
    out.resize(size);
    return out;
  }

 protected:
  std::string root_;
};

}  // namespace zpk
