// The author's guide cannot drift from the code: its complete example is
// the script under docs/example, which builds without a warning, verifies,
// and starts as the setup reads it; its key table is the setup's own.
#include <gtest/gtest.h>

#include "common/files.h"
#include "common/strings.h"
#include "package/archive.h"
#include "script/setup_model.h"
#include "script/startup_reader.h"
#include "tests/support/temp_folder.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/package_tool.h"
#include "zpkbuild/script_check.h"

namespace zpkbuild {
namespace {

const std::string kDocs = ZPK_DOCS_DIR;

// The text between two marker lines of the guide.
std::string GuideBetween(const std::string& begin, const std::string& end) {
  const std::string guide = zpk::ReplaceAll(zpk::ReadWholeFile(kDocs + "/authoring.md"), "\r\n", "\n");
  const size_t from = guide.find(begin);
  const size_t to = guide.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return guide.substr(from + begin.size(), to - from - begin.size());
}

// The guide's example, without the code fence.
std::string GuideExample() {
  return GuideBetween("<!-- example: docs/example/setup.zpk -->\n```ini\n", "```\n<!-- end of example -->");
}

TEST(GuideKeyTable, IsTheSetupsTableOfKeys) {
  // Regenerate with: zpkbuild keys
  const std::string table = GuideBetween("<!-- keys: zpkbuild keys -->\n", "<!-- end of keys -->");
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table, KeyTableMarkdown());
}

TEST(GuideExample, IsTheScriptTheTestsBuild) {
  const std::string script = zpk::ReplaceAll(zpk::ReadWholeFile(kDocs + "/example/setup.zpk"), "\r\n", "\n");
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(GuideExample(), script);
}

TEST(GuideExample, BuildsWithoutWarningVerifiesAndStarts) {
  zpk::testing::TempFolder folder;
  BuildOptions options;
  options.Script = kDocs + "/example/setup.zpk";
  options.OutDir = folder.Path() + "package";
  options.Strict = true;
  const BuildResult result = BuildPackage(options);
  EXPECT_TRUE(result.Warnings.empty());
  EXPECT_EQ(result.SetupEntries, 3);  // the script, the readme, the licence
  EXPECT_EQ(result.DataEntries, 4);
  EXPECT_EQ(result.Volumes, std::vector<std::string>{"Setup.zyz"});
  EXPECT_TRUE(VerifyPackage(options.OutDir).empty());

  // The setup's own start-up reading of the package.
  zpk::ForceFolders(folder.Path() + "temp");
  zpk::SetupModel model;
  model.State.SourceFolder = folder.Path() + "package\\";
  zpk::StartupEnvironment env;
  env.TempDir = folder.Path() + "temp\\";
  env.System.ProgramFiles = "C:\\Program Files";
  env.ReadRegistry = [](uint32_t, const std::string&, const std::string&, std::string&) { return false; };
  ASSERT_EQ(zpk::RunStartupReader(model, env), zpk::kExtracted);
  EXPECT_EQ(model.State.AppName, "Hello Notes");
  EXPECT_EQ(model.State.SetupPassword, "hello");  // plain in [Build], scrambled in the package
  EXPECT_TRUE(model.State.ShowLicense);
  EXPECT_TRUE(model.State.ShowReadme);
  EXPECT_EQ(model.State.DefaultFolder, "C:\\Program Files\\Hello Notes");
  EXPECT_EQ(model.State.ComponentCount, 2);
}

}  // namespace
}  // namespace zpkbuild
