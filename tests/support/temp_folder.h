// A folder of the test's own under the temporary directory: unique per
// process and test, created empty, removed whole (whatever the test left in
// it) when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/strings.h"

#if defined(_WIN32)
#include <process.h>
#define ZPK_TEST_PID _getpid()
#else
#include <unistd.h>
#define ZPK_TEST_PID ::getpid()
#endif

namespace zpk::testing {

class TempFolder {
 public:
  // Named after the running test (and `tag`, for a second folder in one test).
  explicit TempFolder(const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "zpk_";
    name += info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("test");
    if (!tag.empty()) name += "." + tag;
    name += "." + std::to_string(ZPK_TEST_PID);
    for (char& c : name)
      if (c == '/' || c == '\\' || c == ':') c = '_';
    path_ = GetTempDir() + name + "\\";
    RemoveTree(path_);  // a folder left by a crashed run of the same process id
    ForceFolders(path_);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending in "\".
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// A test with a TempFolder of its own.
class TempFolderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "") const { return temp_.Path(name); }
  TempFolder temp_;
};

}  // namespace zpk::testing
