// A fresh folder per test (root_, removed whole) and deterministic test data
// for the package tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

namespace zpk {

class PackageTest : public testing::TempFolderTest {
 protected:
  void SetUp() override { root_ = Path(); }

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
