// The command line as an author meets it: the script checks with their
// messages, lines and exit codes; builds that fail without touching the
// package; the password; the small commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "common/files.h"
#include "common/ini_file.h"
#include "package_fixture.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/cli.h"
#include "zpkbuild/package_tool.h"

namespace zpkbuild {
namespace {

using zpk::ReadWholeFile;
using zpk::WriteWholeFile;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Drain(FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) != 0;) text.append(buffer, got);
  std::fclose(file);
  return text;
}

class Cli : public zpk::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    zpk::ForceFolders(Path("src"));
    WriteWholeFile(Path("src\\a.txt"), "hello");
    WriteWholeFile(Path("src\\big.bin"), RandomBytes(50000, 3));
  }
  // The base script: valid, one component of one 5-byte file (lines 1-6).
  static std::string Base() {
    return "[Files]\r\nComponents=1\r\nC1=Program\r\n[Program]\r\nSize=5\r\n\"%appfolder%\\a.txt\",a.txt=\r\n";
  }
  Outcome Zpkbuild(std::vector<std::string> args) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Outcome run;
    run.code = RunCommandLine(args, out, err);
    run.out = Drain(out);
    run.err = Drain(err);
    return run;
  }
  std::string Script(const std::string& text) {
    WriteWholeFile(Path("src\\setup.zpk"), text);
    return Path("src\\setup.zpk");
  }
  // Every file of a folder with its bytes.
  std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(zpk::NativePath(folder)))
      files[entry.path().filename().string()] =
          entry.is_regular_file() ? ReadWholeFile(entry.path().string()) : std::string("<folder>");
    return files;
  }
};

struct Case {
  const char* what;
  std::string script;
  int exit_code;        // of "check"
  const char* message;  // the whole message line after "zpkbuild: "
};

TEST_F(Cli, CheckReportsEachBadScriptWithLineAndExitCode) {
  const std::string long_folder = "C:\\" + std::string(251, 'f');
  const Case cases[] = {
      {"broken header", "[Build\r\n" + Base(), 2, "error: setup.zpk:1: section header without ']': [Build"},
      {"count not a number", "[Files]\r\nComponents=abc\r\n", 2,
       "error: setup.zpk:2: [Files] Components is 'abc', not a number"},
      {"count without its key", "[Files]\r\nComponents=2\r\nC1=Program\r\n[Program]\r\nSize=0\r\n", 2,
       "error: setup.zpk:2: [Files] Components is 2, but [Files] has no C2"},
      {"component without section", "[Files]\r\nComponents=1\r\nC1=Missing\r\n", 2,
       "error: setup.zpk:3: [Files] C1 names section [Missing], which the script does not have"},
      {"count beyond the sections", "[Files]\r\nComponents=602111114\r\nC1=Program\r\n[Program]\r\n", 2,
       "error: setup.zpk:2: [Files] Components is 602111114, but the script has only 2 sections"},
      {"registry count", Base() + "[Registry]\r\nRegs=1\r\n", 2,
       "error: setup.zpk:8: [Registry] Regs is 1, but the script has no section [Reg1]"},
      {"shortcut count", Base() + "[Startmenu]\r\nsms=x1\r\n", 2,
       "error: setup.zpk:8: [Startmenu] sms is 'x1', not a number"},
      {"star in a name", Base() + "\"%appfolder%\\b*Setup.zyz\",a.txt=\r\n", 2,
       "error: setup.zpk:7: entry name '%appfolder%\\b*Setup.zyz' holds '*', which ends a name in the package "
       "index"},
      {"end-of-file byte in a name", Base() + "\"%appfolder%\\b\x1a.txt\",a.txt=\r\n", 2,
       "error: setup.zpk:7: entry name '%appfolder%\\b\\x1A.txt' holds the control character 0x1A"},
      {"duplicate file entry", Base() + "\"%APPFOLDER%\\a.txt\",a.txt=\r\n", 2,
       "error: setup.zpk:7: file entry '%APPFOLDER%\\a.txt' appears twice in [Program] (first at line 6)"},
      {"unquoted destination", Base() + "b.txt=\r\n", 2,
       "error: setup.zpk:7: file entry without its destination in double quotes: b.txt"},
      {"missing source", Base() + "\"%appfolder%\\b.txt\"=\r\n", 2, "error: setup.zpk:7: source file not found: "},
      {"password twice", "[Build]\r\nPassword=x\r\n[General]\r\nPassword=y\r\n" + Base(), 2,
       "error: setup.zpk:4: [General] Password is given as well; write the password once, in plain text in "
       "[Build] Password (or --password)"},
      {"level", "[Build]\r\nLevel=12\r\n" + Base(), 2, "error: setup.zpk:2: Level must be 0 to 9"},
      {"start-up too large", "[Build]\r\nVolumeSize=100\r\nReadme=big.bin\r\n" + Base(), 2,
       "error: setup.zpk:2: the start-up entries (script, readme, licence, pictures) pack into "},
      {"empty script", "", 0,
       "warning: setup.zpk: the script is empty: the setup would show defaults and install "
       "nothing"},
      {"junk line", Base() + "junk\r\n", 0,
       "warning: setup.zpk:7: line ignored: neither [section] nor key=value: junk"},
      {"repeated section", Base() + "[Files]\r\n", 0,
       "warning: setup.zpk:7: section [Files] appears again (first at line 1); the setup reads only the first"},
      {"unknown key",
       "[Files]\r\nComponets=1\r\nComponents=1\r\nC1=Program\r\n[Program]\r\nSize=5\r\n"
       "\"%appfolder%\\a.txt\",a.txt=\r\n",
       0, "warning: setup.zpk:2: [Files] Componets is never read by the setup (did you mean Components?)"},
      {"key given twice", Base() + "[General]\r\nAppname=A\r\nAppname=B\r\n", 0,
       "warning: setup.zpk:9: [General] Appname is given again (first at line 8); the setup reads only the first"},
      {"unknown section", Base() + "[Generl]\r\n", 0,
       "warning: setup.zpk:7: section [Generl] is never read by the setup (did you mean General?)"},
      {"numbered section beyond its count", Base() + "[Registry]\r\nRegs=0\r\n[Reg1]\r\n", 0,
       "warning: setup.zpk:9: section [Reg1] is never read by the setup: [Registry] Regs is 0"},
      {"parent folder", Base() + "\"%appfolder%\\..\\b.txt\",a.txt=\r\n", 0,
       "warning: setup.zpk:7: destination '%appfolder%\\..\\b.txt' holds '..\\', so it can reach outside its "
       "folder; name the folder itself"},
      {"long destination", "[Files]\r\nDefaultFolder=" + long_folder + "\r\n" + Base().substr(9), 0,
       "warning: setup.zpk:7: destination '%appfolder%\\a.txt' is 260 characters long with the default folder"},
      {"size", "[Files]\r\nComponents=1\r\nC1=Program\r\n[Program]\r\nSize=4\r\n\"%appfolder%\\a.txt\",a.txt=\r\n", 0,
       "warning: setup.zpk:5: component 'Program': Size is 4, its files unpack to 5 bytes (--fix-sizes writes the sum "
       "into the packed script)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = Script(c.script);
    const Outcome check = Zpkbuild({"check", script});
    EXPECT_EQ(check.code, c.exit_code) << check.err;
    const std::string expected = "zpkbuild: " + std::string(c.message);
    // The message names the script by the path given.
    const std::string shown = zpk::ReplaceAll(expected, "setup.zpk", script);
    EXPECT_NE(check.err.find(shown), std::string::npos) << check.err;
    // build runs the same checks first and stops on errors with nothing written.
    const Outcome build = Zpkbuild({"build", script, "-o", Path("out")});
    EXPECT_EQ(build.code, c.exit_code) << build.err;
    EXPECT_NE(build.err.find(shown), std::string::npos) << build.err;
    if (c.exit_code != 0) {
      EXPECT_FALSE(zpk::DirExists(Path("out"))) << build.err;
    }
    // --strict: warnings count.
    if (c.exit_code == 0) {
      EXPECT_EQ(Zpkbuild({"check", script, "--strict"}).code, 2);
    }
    zpk::RemoveTree(Path("out"));
  }
  // A sound script: no findings at all, also with --strict.
  const Outcome clean = Zpkbuild({"check", Script(Base()), "--strict"});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
}

TEST_F(Cli, AFailedBuildLeavesThePackageAsItWas) {
  const std::string script = Script("[Build]\r\nReadme=a.txt\r\n" + Base() + "\"%appfolder%\\big.bin\",big.bin=\r\n");
  ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out"), "--volume-size", "20000"}).code, 0);
  const auto before = Snapshot(Path("out"));
  ASSERT_EQ(before.count("Setup.z02"), 1u);
  // The start-up entries are measured before packing, to the byte: exactly
  // their packed size is enough, one byte less is not.
  int64_t startup = 0;
  for (const ListedEntry& e : ListPackage(Path("out"), "Setup.idx")) startup += e.Entry.PackedSize;
  const std::string fits = std::to_string(startup);
  const Outcome exact = Zpkbuild({"build", script, "-o", Path("fit"), "--volume-size", fits});
  EXPECT_EQ(exact.code, 0) << exact.err;
  const Outcome short_by_one =
      Zpkbuild({"build", script, "-o", Path("fit"), "--volume-size", std::to_string(startup - 1)});
  EXPECT_EQ(short_by_one.code, 2);
  EXPECT_NE(short_by_one.err.find("pack into " + fits + " bytes, more than the " + std::to_string(startup - 1) +
                                  " bytes of the first volume"),
            std::string::npos)
      << short_by_one.err;

  // Start-up entries larger than the first volume; tiny volumes; a missing
  // source file: each fails, and the folder holds the same bytes as before.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--volume-size", "100"}, {"--volume-size", "1"}, {"--level", "0", "--strict"}}) {
    std::vector<std::string> args = {"build", script, "-o", Path("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    if (extra.back() == "--strict") zpk::DeleteFileAt(Path("src\\big.bin"));
    const Outcome run = Zpkbuild(args);
    EXPECT_EQ(run.code, 2) << extra[0];
    EXPECT_EQ(Snapshot(Path("out")), before) << extra[0] << " " << run.err;
  }
  // An output folder that cannot be made: the system's reason is given.
  WriteWholeFile(Path("file"), "x");
  const Outcome nested = Zpkbuild({"build", Script(Base()), "-o", Path("file\\out")});
  EXPECT_EQ(nested.code, 2);
  EXPECT_NE(nested.err.find(zpk::NativePath(Path("file\\out")) + ": cannot create the output folder: "),
            std::string::npos)
      << nested.err;
  EXPECT_EQ(nested.err.find("setup.zpk"), std::string::npos) << nested.err;  // not the script's fault
}

TEST_F(Cli, PasswordIsWrittenScrambledAndNeverShown) {
  // A repeated [Build] section must not carry the plain password along.
  const std::string text = "[Build]\r\nPassword=Sesame 42\r\n" + Base() + "[build]\r\npassword=Sesame 42\r\n";
  const std::string script = Script(text);
  const Outcome build = Zpkbuild({"build", script, "-o", Path("out")});
  ASSERT_EQ(build.code, 0) << build.err;
  ASSERT_EQ(Zpkbuild({"extract", Path("out"), "setup.zpk", "--to", Path("packed.zpk")}).code, 0);
  const std::string packed = ReadWholeFile(Path("packed.zpk"));
  EXPECT_EQ(packed.find("Sesame"), std::string::npos);
  const zpk::IniFile ini(packed);
  EXPECT_FALSE(ini.ValueExists("Build", "Password"));
  EXPECT_EQ(ini.ReadString("General", "Password", ""), ScramblePassword("Sesame 42"));
  EXPECT_EQ(ScramblePassword(ScramblePassword("Sesame 42")), "Sesame 42");
  EXPECT_EQ(ReadWholeFile(script), text);  // the author's file is left alone

  // --password wins, and no output shows it.
  const Outcome option = Zpkbuild({"build", script, "-o", Path("out"), "--password", "0ther"});
  ASSERT_EQ(option.code, 0) << option.err;
  ASSERT_EQ(Zpkbuild({"extract", Path("out"), "setup.zpk", "--to", Path("packed2.zpk")}).code, 0);
  EXPECT_EQ(zpk::IniFile(ReadWholeFile(Path("packed2.zpk"))).ReadString("General", "Password", ""),
            ScramblePassword("0ther"));
  // A byte that would scramble into a line end cannot be carried.
  const Outcome bad = Zpkbuild({"check", script, "--password", std::string("a\x9b")});
  EXPECT_EQ(bad.code, 2);
  for (const Outcome& r : {build, option, bad}) {
    EXPECT_EQ((r.out + r.err).find("Sesame"), std::string::npos);
    EXPECT_EQ((r.out + r.err).find("0ther"), std::string::npos);
  }
}

TEST_F(Cli, ExtractListAndVersion) {
  const std::string script = Script(Base() + "\"%appfolder%\\a.txt.bak\",a.txt=\r\n");
  ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out")}).code, 0);
  // A prefix of a name, or a name with the line's "*" after it, is no entry.
  for (const char* name : {"%appfolder%\\a", "%appfolder%\\a.txt*", "%appfolder%\\a.txt.bak*Setup.zyz"}) {
    const Outcome run = Zpkbuild({"extract", Path("out"), name, "--to", Path("x")});
    EXPECT_EQ(run.code, 2) << name;
    EXPECT_NE(run.err.find("'" + std::string(name) + "': no such entry"), std::string::npos) << run.err;
    EXPECT_FALSE(zpk::FileExists(Path("x")));
  }
  EXPECT_EQ(Zpkbuild({"extract", Path("out"), "%appfolder%\\a.txt", "--to", Path("x")}).code, 0);
  EXPECT_EQ(ReadWholeFile(Path("x")), "hello");

  // --index takes any index file there is.
  zpk::CopyFileTo(Path("out\\Data.idx"), Path("out\\Foo.idx"));
  const Outcome list = Zpkbuild({"list", Path("out"), "--index", "Foo.idx"});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("Foo.idx"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("%appfolder%\\a.txt.bak"), std::string::npos) << list.out;
  const Outcome missing = Zpkbuild({"list", Path("out"), "--index", "Bar.idx"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("Bar.idx: no such index file"), std::string::npos) << missing.err;

  const Outcome version = Zpkbuild({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("zpkbuild ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace zpkbuild
