// The setup's log runs elevated and may be pointed anywhere: it appends only
// to a log of its own, never through a link or into a device, and it never
// holds the password or the serial number.
#include "engine/setup_log.h"

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/strings.h"
#include "tests/support/temp_folder.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zpk {
namespace {

class SetupLogTest : public testing::TempFolderTest {
 protected:
  void TearDown() override {
    CloseSetupLog();
    ClearLogSecrets();
  }
  std::string Write(const std::string& path, const std::string& line) {
    if (!OpenSetupLog(path)) return "refused";
    LogLine(line);
    CloseSetupLog();
    return "written";
  }
};

TEST_F(SetupLogTest, NewFileOrALogOfOursOnlyAndNothingWrittenElsewhere) {
  const std::string log = Path("setup.log");
  EXPECT_EQ(Write(log, "first"), "written");
  EXPECT_EQ(Write(log, "second"), "written");  // a second run appends
  const std::vector<std::string> lines = SplitLines(ReadWholeFile(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(24), "first");
  EXPECT_EQ(lines[1].substr(24), "second");

  const std::string ini = Path("win.ini");
  WriteWholeFile(ini, "[fonts]\r\n");
  EXPECT_EQ(Write(ini, "x"), "refused");
  EXPECT_EQ(ReadWholeFile(ini), "[fonts]\r\n");
  WriteWholeFile(Path("empty.log"), "");
  EXPECT_EQ(Write(Path("empty.log"), "x"), "written");
  EXPECT_EQ(Write(Path("missing\\setup.log"), "x"), "refused");
}

// The elevated restart writes into the same log: while the pause lasts
// the file is free for it (held, no other writer could open it), and the
// lines after the pause follow the restart's.
TEST_F(SetupLogTest, APauseLetsTheRestartWriteAndThenAppendsAgain) {
  const std::string log = Path("setup.log");
  ASSERT_TRUE(OpenSetupLog(log));
  LogLine("before");
  {
    const SetupLogPause pause;
    EXPECT_FALSE(SetupLogOpen());
    File other;  // the restart's own handle on the file
    ASSERT_TRUE(other.Open(log, File::Mode::Append));
    other.Close();
    EXPECT_EQ(Write(log, "restart"), "written");
  }
  EXPECT_TRUE(SetupLogOpen());
  LogLine("after");
  CloseSetupLog();
  const std::vector<std::string> lines = SplitLines(ReadWholeFile(log));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(24), "before");
  EXPECT_EQ(lines[1].substr(24), "restart");
  EXPECT_EQ(lines[2].substr(24), "after");
  // Without an open log the pause opens none afterwards.
  { const SetupLogPause none; }
  EXPECT_FALSE(SetupLogOpen());
}

#if !defined(_WIN32)
// On Windows the whole-program test points /LOG at a link (tests/e2e).
TEST_F(SetupLogTest, ALinkOrASecondNameIsRefused) {
  const std::string log = Path("setup.log");
  ASSERT_EQ(Write(log, "ours"), "written");
  const std::string before = ReadWholeFile(log);
  ASSERT_EQ(symlink(NativePath(log).c_str(), NativePath(Path("link.log")).c_str()), 0);
  ASSERT_EQ(link(NativePath(log).c_str(), NativePath(Path("hard.log")).c_str()), 0);
  EXPECT_EQ(Write(Path("link.log"), "x"), "refused");
  EXPECT_EQ(Write(Path("hard.log"), "x"), "refused");
  EXPECT_EQ(ReadWholeFile(log), before);
}
#endif

TEST(SetupLog, DeviceNames) {
  const struct {
    const char* path;
    bool device;
  } cases[] = {
      {"NUL", true},           {"C:\\logs\\nul.txt", true}, {"con", true},           {"COM1", true},
      {"C:\\x\\lpt9.log", true}, {"AUX:", true},            {"\\\\.\\pipe\\x", true}, {"\\\\?\\C:\\x.log", true},
      {"CONOUT$", true},       {"C:\\logs\\setup.log", false}, {"console.log", false}, {"COM10", false},
      {"C:\\null\\a.log", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.path), c.device) << c.path;
}

TEST(SetupLog, PasswordAndSerialAreMaskedInTheCommandLine) {
  const struct {
    const char* line;
    const char* masked;
  } cases[] = {
      {"setup.exe /SILENT /PASSWORD=demo /NAME=Ann", "setup.exe /SILENT /PASSWORD=*** /NAME=Ann"},
      {"setup.exe \"/password=two words\" /serial=AB-12", "setup.exe \"/password=***\" /serial=***"},
      {"setup.exe /SERIAL=\"X Y\" /LOG=C:\\s.log", "setup.exe /SERIAL=\"***\" /LOG=C:\\s.log"},
      {"setup.exe /PASSWORD=", "setup.exe /PASSWORD=***"},
      {"setup.exe /DIR=C:\\password=x", "setup.exe /DIR=C:\\password=x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedCommandLine(c.line), c.masked) << c.line;
}

TEST_F(SetupLogTest, SecretsNeverReachTheLog) {
  const std::string log = Path("setup.log");
  ASSERT_TRUE(OpenSetupLog(log));
  AddLogSecret("s3cret");
  AddLogSecret("AB-1234");
  LogLine("Registry value \"Serial\" = \"AB-1234\"");
  LogLine("typed s3cret twice: s3cret");
  CloseSetupLog();
  const std::string text = ReadWholeFile(log);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("AB-1234"), std::string::npos);
  EXPECT_NE(text.find("\"Serial\" = \"***\""), std::string::npos);
}

// A short serial or password is masked too, where it stands on its own.
TEST_F(SetupLogTest, ShortSecretsAreMaskedWhereTheyStandAlone) {
  const std::string log = Path("setup.log");
  ASSERT_TRUE(OpenSetupLog(log));
  AddLogSecret("42");
  AddLogSecret("x");
  LogLine("Registry value \"Serial\" = \"42\"; 4200 bytes; ab42; 42");
  LogLine("user x, box, x");
  CloseSetupLog();
  const std::vector<std::string> lines = SplitLines(ReadWholeFile(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(24), "Registry value \"Serial\" = \"***\"; 4200 bytes; ab42; ***");
  EXPECT_EQ(lines[1].substr(24), "user ***, box, ***");
}

}  // namespace
}  // namespace zpk
