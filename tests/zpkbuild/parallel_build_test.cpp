// Builds on several threads: the package is the one-thread build's, byte for
// byte, whatever it holds; a failing entry is reported as one thread reports
// it, and the package folder is left as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <system_error>

#include "common/files.h"
#include "package_fixture.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/package_tool.h"

namespace zpkbuild {
namespace {

using zpk::ReadWholeFile;
using zpk::WriteWholeFile;

class ParallelBuild : public zpk::PackageTest {
 public:
  // Writes a source file under src and returns its script line.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = Path("src\\" + name);
    const size_t slash = path.rfind('\\');
    zpk::ForceFolders(path.substr(0, slash));
    WriteWholeFile(path, bytes);
    return "\"%appfolder%\\" + name + "\"=\r\n";
  }
  std::string Script(const std::string& build, const std::string& lines) {
    const std::string text = "[Build]\r\n" + build + "[Files]\r\nComponents=1\r\nC1=Program\r\nDefaultFolder=C:\\App\r\n" +
                             "[Program]\r\nDesc=The program\r\nSize=0\r\nRequired=1\r\n" + lines;
    WriteWholeFile(Path("src\\setup.zpk"), text);
    return Path("src\\setup.zpk");
  }
  BuildResult Build(const std::string& script, int jobs, const std::string& out,
                    std::function<void(int64_t, int64_t, const std::string&)> progress = nullptr) {
    BuildOptions options;
    options.Script = script;
    options.OutDir = Path(out);
    options.Jobs = jobs;
    options.Progress = std::move(progress);
    return BuildPackage(options);
  }
  // Every file of a folder with its bytes.
  std::map<std::string, std::string> Snapshot(const std::string& out) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(zpk::NativePath(Path(out))))
      files[entry.path().filename().string()] =
          entry.is_regular_file() ? ReadWholeFile(entry.path().string()) : std::string("<folder>");
    return files;
  }
  // Bytes over a small alphabet: they shrink to about half.
  static std::string HalfCompressible(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>('a' + random() % 16);
    return out;
  }
};

TEST_F(ParallelBuild, EveryShapeOfPackageGivesTheOneThreadBytes) {
  struct Shape {
    const char* what;
    std::function<std::string(ParallelBuild&)> make;  // writes the sources, returns the script
  };
  const Shape shapes[] = {
      {"entries across small volumes, stored and packed, with a password",
       [](ParallelBuild& t) {
         std::string lines;
         for (int i = 0; i < 12; ++i)
           lines += t.File("f" + std::to_string(i) + ".bin",
                           i % 3 == 0 ? RandomBytes(5000 + 3000 * i, i) : TextBytes(9000 * (i + 1), i));
         lines += t.File("large.txt", TextBytes(900000, 40));  // larger than a read piece, over many volumes
         return t.Script("Level=9\r\nVolumeSize=20000\r\nPassword=secret\r\n", lines);
       }},
      {"many small files in folders",
       [](ParallelBuild& t) {
         std::string lines;
         std::mt19937 random(7);
         for (int i = 0; i < 400; ++i)
           lines += t.File("d" + std::to_string(i % 20) + "\\s" + std::to_string(i) + ".txt",
                           TextBytes(1024 + random() % (15 * 1024), i));
         return t.Script("Level=6\r\n", lines);
       }},
      {"one big entry, larger than a payload kept in memory while others are in flight",
       [](ParallelBuild& t) {
         const std::string lines = t.File("small.txt", TextBytes(3000, 1)) +
                                   t.File("big.dat", HalfCompressible(20 << 20, 2)) +
                                   t.File("after.txt", TextBytes(3000, 3));
         return t.Script("Level=1\r\n", lines);
       }},
      {"empty files first, between and last, stored",
       [](ParallelBuild& t) {
         const std::string lines = t.File("e1.txt", "") + t.File("a.txt", TextBytes(70000, 4)) +
                                   t.File("e2.txt", "") + t.File("b.bin", RandomBytes(30000, 5)) +
                                   t.File("e3.txt", "");
         return t.Script("Level=0\r\nVolumeSize=25000\r\n", lines);
       }},
      {"empty files, packed",
       [](ParallelBuild& t) {
         return t.Script("Level=9\r\n", t.File("e1.txt", "") + t.File("a.txt", TextBytes(70000, 6)) +
                                            t.File("e2.txt", ""));
       }},
      {"names beyond ASCII",
       [](ParallelBuild& t) {
         const std::string lines = t.File("Donn\xC3\xA9" "es\\r\xC3\xA9sum\xC3\xA9.txt", TextBytes(40000, 8)) +
                                   t.File("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.bin", RandomBytes(20000, 9)) +
                                   t.File("\xE6\x97\xA5\xE6\x9C\xAC.txt", TextBytes(50000, 10));
         return t.Script("Level=9\r\nVolumeSize=30000\r\n", lines);
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    zpk::RemoveTree(Path("src"));
    const std::string script = shape.make(*this);
    const BuildResult one = Build(script, 1, "one");
    const BuildResult four = Build(script, 4, "four");
    EXPECT_EQ(four.Volumes, one.Volumes);
    EXPECT_EQ(four.PackedBytes, one.PackedBytes);
    EXPECT_TRUE(Snapshot("four") == Snapshot("one"));  // every volume and both indexes, byte for byte
    EXPECT_EQ(VerifyPackage(Path("four")), std::vector<std::string>{});
    zpk::RemoveTree(Path("one"));
    zpk::RemoveTree(Path("four"));
  }
}

TEST_F(ParallelBuild, AFailureBehindEntriesInFlightIsReportedAsOneThreadReportsIt) {
  // The big entry is still being compressed when later entries fail; two of
  // them fail, and the first in the package's order is the one reported.
  std::string lines = File("big.txt", TextBytes(6 << 20, 1));
  for (int i = 0; i < 8; ++i) lines += File("f" + std::to_string(i) + ".txt", TextBytes(20000, i));
  const std::string script = Script("Level=9\r\n", lines);
  Build(script, 1, "out");  // an earlier package, which a failed build must leave alone
  const auto before = Snapshot("out");
  std::string messages[2];
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    std::error_code ignored;
    std::filesystem::remove(zpk::NativePath(Path("src\\f3.txt")), ignored);  // the link of the run before
    WriteWholeFile(Path("src\\f3.txt"), TextBytes(20000, 3));
    WriteWholeFile(Path("src\\f6.txt"), TextBytes(20000, 6));
    bool removed = false;
    try {
      // Both go before anything is packed: they pass the script's check, then
      // cannot be read.
      Build(script, jobs, "out", [&](int64_t, int64_t, const std::string&) {
        if (removed) return;
        removed = true;
        zpk::DeleteFileAt(Path("src\\f6.txt"));
        zpk::DeleteFileAt(Path("src\\f3.txt"));
#if !defined(_WIN32)
        // A link to itself: a reason other than a missing file, so that the
        // message shows the reason that the failing thread met.
        std::filesystem::create_symlink("f3.txt", zpk::NativePath(Path("src\\f3.txt")));
#endif
      });
      ADD_FAILURE() << "the build succeeded";
    } catch (const ScriptErrors& e) {
      ADD_FAILURE() << e.Message();
    } catch (const BuildError& e) {
      messages[jobs == 1 ? 0 : 1] = e.Message();
    }
    EXPECT_TRUE(Snapshot("out") == before);  // no work folder, no volume replaced
  }
#if defined(_WIN32)
  const std::string expected = "f3.txt: cannot be read: " + std::generic_category().message(ENOENT);
#else
  const std::string expected = "f3.txt: cannot be read: " + std::generic_category().message(ELOOP);
#endif
  EXPECT_NE(messages[0].find(expected), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], messages[0]);
}

}  // namespace
}  // namespace zpkbuild
