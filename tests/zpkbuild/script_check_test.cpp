// The command line as an author meets it: the script checks with their
// messages, lines and exit codes; builds that fail without touching the
// package; the password; scripts in any encoding; the small commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/unicode.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "script/script_keys.h"
#include "package_fixture.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/setup_program.h"
#include "zpkbuild/cli.h"
#include "zpkbuild/package_tool.h"
#include "zpkbuild/script_check.h"

namespace zpkbuild {
namespace {

using zpk::ReadWholeFile;
using zpk::WriteWholeFile;

// What one in-process run of the command line leaves behind. Zpkbuild sets code from
// RunCommandLine's return value: 0 when it passes, 1 for a misused command line, 2 for a refused
// script or a failed build. out and err hold all the text written to the two streams.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Rewinds first, because RunCommandLine leaves the position at the end of what it wrote. Then it
// reads the stream in 4096-byte pieces until fread returns 0, and closes it. A scratch stream can
// therefore be drained only once.
std::string Drain(FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) != 0;) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// Every test gets a src folder holding a.txt and big.bin. The scripts below name their sources
// relative to that folder, and all output goes under the fixture's Path.
class Cli : public zpk::PackageTest {
 protected:
  // The base SetUp runs first, before the files are made. a.txt holds the 5 bytes "hello", the
  // Size both Base and Author declare, so the size check finds nothing in them. big.bin's 50000
  // bytes from RandomBytes are what spread a package over several 20000-byte volumes.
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
  // A script without any finding: lines 1-4 of [Files], then `files` (from
  // line 5), [Main] with its 5-byte file, then `main` and `more`.
  static std::string Author(const std::string& files, const std::string& main, const std::string& more) {
    return "[Files]\r\nDefaultFolder=%programfiles%\\App\r\nComponents=1\r\nC1=Main\r\n" + files +
           "[Main]\r\nSize=5\r\n\"%appfolder%\\a.txt\",a.txt=\r\n" + main + more;
  }
  // Each call opens a new cli-N.txt in the test's folder. "w+b" lets RunCommandLine write and
  // Drain read back the same bytes, with no line-end translation. EXPECT_NE is used because an
  // ASSERT cannot stand in a function that returns a value; a null stream still reaches
  // RunCommandLine.
  FILE* Scratch() {
    FILE* file = std::fopen(zpk::NativePath(Path("cli-" + std::to_string(++scratch_) + ".txt")).c_str(), "w+b");
    EXPECT_NE(file, nullptr);
    return file;
  }
  // Grows by one on every Scratch call and is never reset within a test, so no two runs of a test
  // share a file.
  int scratch_ = 0;
  // The run comes first and both drains after it, since Drain closes its stream. The out stream is
  // opened before the err stream.
  Outcome Zpkbuild(std::vector<std::string> args) {
    // Files of the test's own folder, not std::tmpfile: under Wine that one
    // names its files by a counter that test programs running side by side
    // share, and a clash gave a null stream.
    FILE* out = Scratch();
    FILE* err = Scratch();
    Outcome run;
    run.code = RunCommandLine(args, out, err);
    run.out = Drain(out);
    run.err = Drain(err);
    return run;
  }
  // Always overwrites the same src\setup.zpk, so each call replaces the previous script. The path
  // it returns is what the messages print in place of "setup.zpk", and sources such as a.txt are
  // found beside it in src.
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

// One bad or doubtful script and the single finding a check of it must print.
struct Case {
  const char* what;
  std::string script;
  // 2 when the finding is an error, 0 when it is a warning, which fails only under --strict.
  int exit_code;        // of "check"
  const char* message;  // the whole message line after "zpkbuild: "
};

// Each case goes through check, then build (which must stop with the same message and no output
// folder on errors), then, for warnings alone, check --strict.
TEST_F(Cli, CheckReportsEachBadScriptWithLineAndExitCode) {
  const std::string long_folder = "C:\\" + std::string(251, 'f');
  // Messages that end in a path or a number, such as "source file not found: " and "pack into ",
  // are given only up to that point; the find below matches them as prefixes. Components=602111114
  // exceeds the script's 2 sections, which the message states.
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
      {"misspelt attribute", Base() + "Requred=1\r\n", 2,
       "error: setup.zpk:7: file entry without its destination in double quotes: Requred (did you mean Required?)"},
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
      {"version in the product's name", Base() + "[General]\r\nAppname=Hello Notes v1.0.2\r\n", 0,
       "warning: setup.zpk:8: Appname 'Hello Notes v1.0.2' ends in a version number: the uninstall entry is named "
       "by Appname, so the next version would install as a second product; name the product alone and give its "
       "version in [General] DisplayVersion"},
      {"unknown install scope", Base() + "[General]\r\nInstallScope=everyone\r\n", 2,
       "error: setup.zpk:8: InstallScope is 'everyone': machine, user or either"},
      {"the machine's key for one user",
       Base() + "[General]\r\nInstallScope=user\r\n[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_LOCAL_MACHINE\r\n"
                "Method=ADDPATH\r\nPATH=Software\\A\r\n",
       2,
       "error: setup.zpk:11: [Reg1] writes to the computer's keys (HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT), which an "
       "install for one user cannot change: write under HKEY_CURRENT_USER (Software\\Classes for file types), or make "
       "InstallScope machine"},
      {"the machine's key where either scope may come",
       Base() + "[General]\r\nInstallScope=either\r\n[Registry]\r\nRegs=1\r\n[Reg1]\r\nRoot=HKEY_CLASSES_ROOT\r\n"
                "Method=ADDPATH\r\nPATH=.abc\r\n",
       0,
       "warning: setup.zpk:11: [Reg1] writes to the computer's keys (HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT), which "
       "an install for one user cannot change: the setup refuses to install it for one user (InstallScope is either)"},
      {"unknown section", Base() + "[Generl]\r\n", 0,
       "warning: setup.zpk:7: section [Generl] is never read by the setup (did you mean General?)"},
      {"numbered section beyond its count", Base() + "[Registry]\r\nRegs=0\r\n[Reg1]\r\n", 0,
       "warning: setup.zpk:9: section [Reg1] is never read by the setup: [Registry] Regs is 0"},
      {"parent folder", Base() + "\"%appfolder%\\..\\b.txt\",a.txt=\r\n", 0,
       "warning: setup.zpk:7: destination '%appfolder%\\..\\b.txt' holds '..\\', so it can reach outside its "
       "folder; name the folder itself"},
      {"long shortcut target",
       "[Files]\r\nDefaultFolder=" + long_folder + "\r\n" + Base().substr(9) +
           "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=App\r\n",
       0,
       "warning: setup.zpk:11: [sm1] to is 260 characters long with the default folder; a shortcut takes at most "
       "259: shorten it or [Files] DefaultFolder"},
      {"size", "[Files]\r\nComponents=1\r\nC1=Program\r\n[Program]\r\nSize=4\r\n\"%appfolder%\\a.txt\",a.txt=\r\n", 0,
       "warning: setup.zpk:5: component 'Program': Size is 4, its files unpack to 5 bytes (--fix-sizes writes the sum "
       "into the packed script)"},
  };
  // The script is rewritten for every case, so no case inherits another's text. Only the output
  // folder needs removing between cases.
  for (const Case& c : cases) {
    // Names the case in any failure message from the loop body.
    SCOPED_TRACE(c.what);
    const std::string script = Script(c.script);
    const Outcome check = Zpkbuild({"check", script});
    EXPECT_EQ(check.code, c.exit_code) << check.err;
    // The whole expected line, with the prefix every message carries.
    const std::string expected = "zpkbuild: " + std::string(c.message);
    // The message names the script by the path given.
    const std::string shown = zpk::ReplaceAll(expected, "setup.zpk", script);
    // find, not equality: err may hold other findings too, such as Base's missing DefaultFolder
    // warning.
    EXPECT_NE(check.err.find(shown), std::string::npos) << check.err;
    // build runs the same checks first and stops on errors with nothing written.
    const Outcome build = Zpkbuild({"build", script, "-o", Path("out")});
    EXPECT_EQ(build.code, c.exit_code) << build.err;
    EXPECT_NE(build.err.find(shown), std::string::npos) << build.err;
    if (c.exit_code != 0) {
      // On an error, build stops before creating the output folder at all.
      EXPECT_FALSE(zpk::DirExists(Path("out"))) << build.err;
    }
    // --strict: warnings count.
    if (c.exit_code == 0) {
      // A warning-only case passes without --strict; with it, the same warnings turn into exit
      // code 2.
      EXPECT_EQ(Zpkbuild({"check", script, "--strict"}).code, 2);
    }
    // A warning-only build does write "out". Without this removal, the next error case's DirExists
    // check would find that folder and fail.
    zpk::RemoveTree(Path("out"));
  }
  // A sound script: no findings at all, also with --strict.
  const Outcome clean = Zpkbuild({"check", Script(Author("", "", "")), "--strict"});
  EXPECT_EQ(clean.code, 0) << clean.err;
  // Empty err, not just exit 0: not even a note may be printed.
  EXPECT_EQ(clean.err, "");
}

// What an author writes wrong, named by the setup's own reading: each at its
// line, with section and key; --strict fails on every one.
TEST_F(Cli, CheckNamesWhatTheSetupWouldRefuseOrDoOtherwise) {
  // Mistakes the setup itself would stumble over. Each message says how the setup would react.
  struct Mistake {
    const char* what;
    std::string script;
    // True when check fails even without --strict; false when only --strict fails on it.
    bool error;           // the setup refuses it (check fails without --strict too)
    const char* message;  // after "zpkbuild: "
  };
  const std::string reg = "[Registry]\r\nRegs=1\r\n[Reg1]\r\n";  // lines 8-10 after Author's [Main]
  const Mistake mistakes[] = {
      {"Groups of two characters", Author("", "Groups=10\r\n", ""), true,
       "error: setup.zpk:8: [Main] Groups is '10': three digits 0 or 1; the setup stops reading the script here"},
      {"Groups with a letter", Author("", "Groups=1x1\r\n", ""), false,
       "warning: setup.zpk:8: [Main] Groups is '1x1': three digits 0 or 1"},
      {"component beyond the count", Author("C2=Extra\r\n", "", "[Extra]\r\nSize=0\r\n"), false,
       "warning: setup.zpk:5: [Files] C2 is beyond [Files] Components=1: the setup never offers or installs "
       "component [Extra]; raise Components"},
      {"variable in another case", Author("", "", reg + "Root=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=S\r\n"
                                                        "NAME=Dir\r\nVALUE=%AppFolder%\r\n"),
       false,
       "warning: setup.zpk:15: [Reg1] VALUE uses %AppFolder%: the setup replaces path variables only as written, "
       "in lower case; write %appfolder%"},
      {"unknown variable", Author("", "", "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appdir%\\a.txt\r\nname=App\r\n"),
       false,
       "warning: setup.zpk:11: [sm1] to uses %appdir%, which is no path variable: the setup leaves it as written"},
      {"root of another name", Author("", "", reg + "Root=HKCU\r\nMethod=ADDPATH\r\nPATH=S\r\n"), false,
       "warning: setup.zpk:11: [Reg1] Root is 'HKCU', not HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or "
       "HKEY_LOCAL_MACHINE: the setup writes the entry under the previous entry's root"},
      {"root missing", Author("", "", reg + "Method=ADDPATH\r\nPATH=S\r\n"), true,
       "error: setup.zpk:10: [Reg1] Root is missing: the setup stops with \"SETUP.ZPK ERROR 109 [Script Error: "
       "Unknown Rootkey]\""},
      {"method unknown", Author("", "", reg + "Root=HKEY_CURRENT_USER\r\nMethod=ADDVALUE\r\n"), false,
       "warning: setup.zpk:12: [Reg1] Method is 'ADDVALUE', not ADDPATH or ADDKEY: the setup does nothing with the "
       "entry"},
      {"unknown flag", Author("", "\"%appfolder%\\b.txt\",a.txt=SELFF\r\n", ""), false,
       "warning: setup.zpk:8: [Main] \"%appfolder%\\b.txt\",a.txt is 'SELFF', not SELF, COPY1 or NOT (compared as "
       "written): the setup copies the file as a plain one"},
      {"user name not asked",
       Author("", "", "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\a.ini\r\nsection=S\r\nname=N\r\n"
                      "value=%username%\r\n"),
       false,
       "warning: setup.zpk:14: [ini1] value uses %username%, but the user information page does not ask for the "
       "name ([Userdata] Show=1 and Name=1): it is replaced by nothing"},
      {"variable in a key read at start-up",
       Author("", "", "[Userdata]\r\nShow=1\r\nName=1\r\n[General]\r\nDefaultStartMenu=%username%\r\n"), false,
       "warning: setup.zpk:12: [General] DefaultStartMenu uses %username%, which the setup does not replace in this "
       "key (none)"},
      {"no setup type captions", Author("CustomSupported=1\r\n", "", ""), false,
       "warning: setup.zpk:5: [Setuptypes] Typicial is missing: the setup type page shows the caption 'Typicial'; "
       "set [Setuptypes] Typicial=Typical"},
      {"a setup type without components",
       Author("CustomSupported=1\r\n", "Groups=011\r\n", "[Setuptypes]\r\nTypicial=Typical\r\n"), false,
       "warning: setup.zpk:5: [Files] CustomSupported is on, but the setup type Typical (first character of Groups) "
       "holds no component: choosing it ends the setup with \"FATAL ERROR 095.K! NO COMPONENTS AVAILABLE\""},
      {"no default folder", Base(), false,
       "warning: setup.zpk:1: [Files] DefaultFolder is missing: the wizard starts with an empty destination, and "
       "unattended installs need /DIR"},
      {"size not a number", zpk::ReplaceAll(Author("", "", ""), "Size=5", "Size=5x"), true,
       "error: setup.zpk:6: [Main] Size is '5x': a whole number of bytes; the setup stops with \"'5x' is not a "
       "valid integer value\""},
      {"flag not a number", Author("", "", "[General]\r\nShowDestination=yes\r\n"), false,
       "warning: setup.zpk:9: [General] ShowDestination is 'yes', not a number: the setup reads 1"},
      {"licence page without a licence", Author("", "", "[General]\r\nShowLicense=1\r\n"), false,
       "warning: setup.zpk:9: [General] ShowLicense is on, but [Build] License packs no file: the setup does not "
       "show the page"},
      {"INI section beyond the count", Author("", "", "[ini]\r\ninis=0\r\n[ini1]\r\n"), false,
       "warning: setup.zpk:10: section [ini1] is never read by the setup: [ini] inis is 0"},
      {"shortcut section beyond the count", Author("", "", "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\n"
                                                           "[sm2]\r\n"),
       false, "warning: setup.zpk:12: section [sm2] is never read by the setup: [Startmenu] sms is 1"},
      {"registry count beyond the sections", Author("", "", "[Registry]\r\nRegs=2\r\n[Reg1]\r\nDo=0\r\n"), true,
       "error: setup.zpk:9: [Registry] Regs is 2, but the script has no section [Reg2]"},
  };
  // Every mistake is checked twice: with --strict, where any finding fails, and without it, where
  // only errors fail.
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.what);
    const std::string script = Script(m.script);
    const Outcome strict = Zpkbuild({"check", script, "--strict"});
    // 2 for every entry, errors and warnings alike, under --strict.
    EXPECT_EQ(strict.code, 2) << strict.err;
    // Same path substitution as in the first table, with the message prefix added.
    const std::string shown = zpk::ReplaceAll("zpkbuild: " + std::string(m.message), "setup.zpk", script);
    EXPECT_NE(strict.err.find(shown), std::string::npos) << strict.err;
    // Without --strict, the exit code alone separates the setup's refusals (2) from what it would
    // merely do otherwise (0).
    EXPECT_EQ(Zpkbuild({"check", script}).code, m.error ? 2 : 0);
  }
}

// Every key of the setup's table, each used as meant: no finding at all.
// A size the builder can fill in is a note, not a warning: a component
// without Size always gets its files' sum, and --fix-sizes (for check too,
// which says what a build would set) mends a wrong one; --strict passes.
TEST_F(Cli, SizesTheBuilderSetsAreNotesThatStrictLetsPass) {
  const std::string missing = Script(zpk::ReplaceAll(Author("", "", ""), "Size=5\r\n", ""));
  const std::string note = "zpkbuild: note: " + missing +
                           ":5: component 'Main': no Size; Size 5 (what its files unpack to) in the packed script";
  // Both commands must pass under --strict, because the missing Size is a note that the builder
  // fills in, not a warning.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", missing, "--strict"},
                                               std::vector<std::string>{"build", missing, "--strict", "-o", Path("out")}}) {
    SCOPED_TRACE(args[0]);
    const Outcome run = Zpkbuild(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    // No "warning" anywhere in err. Author's script has no other finding that could bring one.
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  }
  // The author's file is left alone.
  EXPECT_EQ(zpk::ReadWholeFile(Path("src\\setup.zpk")).find("Size"), std::string::npos);

  // Declares 4 bytes for a component whose one file unpacks to 5.
  const std::string wrong = Script(zpk::ReplaceAll(Author("", "", ""), "Size=5", "Size=4"));
  EXPECT_EQ(Zpkbuild({"check", wrong, "--strict"}).code, 2);  // without --fix-sizes a wrong Size is a warning
  for (const std::string command : {"check", "build"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command, wrong, "--fix-sizes", "--strict"};
    // Only build takes an output folder; check would reject -o.
    if (command == "build") args.insert(args.end(), {"-o", Path("out")});
    const Outcome run = Zpkbuild(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("zpkbuild: note: " + wrong + ":6: component 'Main': Size 4; Size 5 (what its files "
                           "unpack to) in the packed script"),
              std::string::npos)
        << run.err;
  }
}

// check says how the setup will read the licence and the readme: UTF-8
// without the mark as UTF-8, anything else that is no UTF-8 in the user's
// code page; ASCII and a text with the mark need no word.
TEST_F(Cli, CheckSaysHowTheLicenceAndReadmeWillBeRead) {
  WriteWholeFile(Path("src\\licence.txt"), "\xD0\x9B\xD0\x98\xD0\xA6");  // UTF-8 without the mark
  WriteWholeFile(Path("src\\readme.txt"), "Caf\xE9");                        // 1252
  const std::string script =
      Script("[Build]\r\nLicense=licence.txt\r\nReadme=readme.txt\r\n" + Author("", "", ""));
  // Encoding notes do not count under --strict; only warnings and errors do.
  const Outcome check = Zpkbuild({"check", script, "--strict"});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_NE(check.err.find("zpkbuild: note: " + script + ":2: licence.txt: UTF-8 without the mark; the setup shows it "
                                                         "as UTF-8"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("zpkbuild: note: " + script + ":3: readme.txt: no UTF-8; the setup shows it in the user's "
                                                         "ANSI code page"),
            std::string::npos)
      << check.err;
  // Now the readme is pure ASCII and the licence starts with the UTF-8 mark. The script is
  // unchanged and still names both files, but neither earns a note.
  WriteWholeFile(Path("src\\readme.txt"), "plain");
  WriteWholeFile(Path("src\\licence.txt"), "\xEF\xBB\xBF\xD0\x9B");
  EXPECT_EQ(Zpkbuild({"check", script}).err.find("note"), std::string::npos);
}

// keys --help helps; keys alone prints the table.
TEST_F(Cli, KeysTakesHelp) {
  // "keys --help" prints usage, not the table.
  const Outcome help = Zpkbuild({"keys", "--help"});
  EXPECT_EQ(help.code, 0);
  // rfind with position 0 can only match at the start, so this checks that out begins with the
  // usage line.
  EXPECT_EQ(help.out.rfind("usage: zpkbuild keys", 0), 0u) << help.out;
  // The help text holds none of the table's rows, which start with "| `[".
  EXPECT_EQ(help.out.find("| `["), std::string::npos);
  const Outcome table = Zpkbuild({"keys"});
  EXPECT_EQ(table.code, 0);
  // The table is printed as Markdown rows, one per section and key.
  EXPECT_NE(table.out.find("| `[General]` | `Appname`"), std::string::npos) << table.out.substr(0, 300);
  // An unexpected argument is a usage error, code 1, as opposed to the 2 given for script and
  // build failures.
  EXPECT_EQ(Zpkbuild({"keys", "extra"}).code, 1);
}

// This script sets each key in ScriptKeys with a value the check accepts, and the loop below
// proves none is left out. Examples: Groups=111 gives the Typical type a component, Regs=2 is
// matched by [Reg1] and [Reg2], and [Userdata] Name=1 allows %username%.
TEST_F(Cli, AScriptUsingEveryKeyTheSetupReadsPassesStrict) {
  const std::string script =
      "[Build]\r\nReadme=a.txt\r\nLicense=a.txt\r\nLogo=a.txt\r\nBillboard=a.txt\r\n"
      "[General]\r\nAppname=App\r\nPassword=\r\nShowReadme=1\r\nShowLicense=1\r\nShowDestination=1\r\n"
      "DefaultStartMenu=App\r\nUninstallString=App 1.0 (remove only)\r\nUndoFileName=uninstall.uni\r\n"
      "Publisher=Example Software\r\nDisplayVersion=1.0\r\nURLInfoAbout=https://example.invalid/app\r\n"
      "InstallScope=machine\r\n"
      "[Background]\r\nCaption=App Setup\r\nColor1=0x00400000\r\nColor2=0x00800000\r\nColor3=0x00FF8080\r\n"
      "Show=1\r\nShowCaption=1\r\nlbl=App\r\nlblFont=Arial\r\nlblFontSize=24\r\nlblFontColor=0x00FFFFFF\r\n"
      "lblShadowColor=0x80000005\r\nlblFontStyle=1000\r\nlbl2=Second line\r\nlbl2Font=Arial\r\nlbl2FontSize=10\r\n"
      "lbl2FontColor=0\r\nlbl2FontStyle=0000\r\nlblCr=(c) 2026\r\nlblCrFont=Arial\r\nlblCrFontSize=8\r\n"
      "lblCrFontColor=0\r\nlblCrFontStyle=0100\r\nlogo=logo.bmp\r\nBill=bill.gif\r\nShowBill=1\r\n"
      "[Userdata]\r\nShow=1\r\nName=1\r\nCompany=1\r\nSerial=1\r\nNameOpt=0\r\nCompanyOpt=1\r\nSerialOpt=1\r\n"
      "[Files]\r\nDefaultFolder=**reg\r\nDF_ROOT=0x80000002\r\nDF_PATH=Software\\App\r\nDF_VALUE=Folder\r\n"
      "DF_ERSATZ=%programfiles%\\App\r\nShortFolderName=App\r\nCustomSupported=1\r\nComponents=1\r\nC1=Main\r\n"
      "[Setuptypes]\r\nTypicial=Typical\r\nTypicialDesc=Everything.\r\nMinimal=Minimal\r\nMinimalDesc=Less.\r\n"
      "[Application Files]\r\ndesc=a note for the Debug memo\r\n"
      "[Main]\r\nDesc=The program\r\nSize=5\r\nRequired=1\r\nGroups=111\r\n\"%appfolder%\\a.txt\",a.txt=SELF\r\n"
      "[Registry]\r\nRegs=2\r\n[Reg1]\r\nDo=1\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\App\r\n"
      "NAME=Folder\r\nVALUE=%appfolder%\r\nTYPE=1\r\n"
      // An expandable value keeps the system's own variables.
      "[Reg2]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\App\r\nNAME=Tools\r\n"
      "VALUE=%SystemRoot%\\tools\r\nTYPE=2\r\n"
      "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\app.ini\r\nsection=Owner\r\nname=Name\r\nvalue=%username% "
      "%companyname% %serial%\r\n"
      "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=App\r\nparameter=/x\r\nworkdir=%appfolder%\r\n"
      "iconfile=%appfolder%\\a.txt\r\niconindex=0\r\n"
      "[Finish]\r\nShow=1\r\nRestart=0\r\nReadmeFile=%appfolder%\\a.txt\r\nProgramFile=%appfolder%\\a.txt\r\n";
  // It holds every key of the table (a numbered section by its first).
  const zpk::IniFile ini(script);
  // In each row's section and key, "#" stands for a number and becomes 1, so the first numbered
  // section or key stands in for all of them. A row of section "(component)" is looked up in
  // [Main], the script's only component.
  for (const zpk::ScriptKey& row : zpk::ScriptKeys()) {
    std::string section = zpk::ReplaceAll(row.Section, "#", "1");
    if (section == "(component)") section = "Main";
    const std::string key = zpk::ReplaceAll(row.Key, "#", "1");
    // Rows whose key begins with a double quote are not looked up by name; the script's quoted
    // file entry line is what covers them.
    if (key[0] != '"') {
      EXPECT_TRUE(ini.ValueExists(section, key)) << "[" << section << "] " << key;
    }
  }
  // Even a script that uses every key must draw no finding under --strict and print nothing to
  // err.
  const Outcome clean = Zpkbuild({"check", Script(script), "--strict"});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
}

// A source path keeps its blanks, quoted or not.
TEST_F(Cli, SourcePathsKeepTheirBlanks) {
  // A source whose name holds blanks, in a subfolder of src.
  zpk::ForceFolders(Path("src\\docs"));
  WriteWholeFile(Path("src\\docs\\read me first.txt"), "read me");
  // The first entry names the source unquoted. The second quotes it and puts blanks around the
  // comma and before the "=". Both must resolve to the same file.
  const std::string script =
      Script(Author("", "\"%appfolder%\\read me first.txt\",docs\\read me first.txt=\r\n"
                        "\"%appfolder%\\two.txt\", \"docs\\read me first.txt\" =\r\n",
                    ""));
  const Outcome check = Zpkbuild({"check", script});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.err.find("not found"), std::string::npos) << check.err;
  // Both entries must build and then extract to the same 7 bytes, so neither path lost or gained a
  // blank.
  ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out")}).code, 0);
  for (const char* name : {"%appfolder%\\read me first.txt", "%appfolder%\\two.txt"}) {
    ASSERT_EQ(Zpkbuild({"extract", Path("out"), name, "--to", Path("x")}).code, 0) << name;
    EXPECT_EQ(ReadWholeFile(Path("x")), "read me");
    zpk::DeleteFileAt(Path("x"));
  }
  // SplitEntryKey called directly: the blanks around each field are trimmed, the double blank
  // inside the source is kept, the quotes are removed and Quoted is set.
  const EntryKey entry = SplitEntryKey("  \"%appfolder%\\a b.txt\"  ,  src\\c  d.txt  ");
  EXPECT_EQ(entry.Fields, (std::vector<std::string>{"%appfolder%\\a b.txt", "src\\c  d.txt"}));
  EXPECT_TRUE(entry.Quoted);
}

TEST_F(Cli, AFailedBuildLeavesThePackageAsItWas) {
  // big.bin's 50000 bytes over 20000-byte volumes need at least three volumes. The first build
  // must produce Setup.z02 for the later comparisons to mean anything.
  const std::string script = Script("[Build]\r\nReadme=a.txt\r\n" + Base() + "\"%appfolder%\\big.bin\",big.bin=\r\n");
  ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out"), "--volume-size", "20000"}).code, 0);
  const auto before = Snapshot(Path("out"));
  ASSERT_EQ(before.count("Setup.z02"), 1u);
  // The start-up entries are measured before packing, to the byte: exactly
  // their packed size is enough, one byte less is not.
  int64_t startup = 0;
  // Setup.idx lists the start-up entries, here the packed script and the readme. The sum of their
  // PackedSize is the smallest first volume a build can accept.
  for (const ListedEntry& e : ListPackage(Path("out"), "Setup.idx")) startup += e.Entry.PackedSize;
  const std::string fits = std::to_string(startup);
  // A first volume of exactly that many bytes is accepted, and one byte fewer is refused. The
  // message names both numbers.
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
    // Only the last option list ends in "--strict", so big.bin is deleted just before that run and
    // the earlier two still find it.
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
  // The error names the output folder and the system's reason, not the script.
  EXPECT_EQ(nested.err.find("setup.zpk"), std::string::npos) << nested.err;  // not the script's fault
}

TEST_F(Cli, JobsChooseTheThreadsButNotTheBytes) {
  const std::string script = Script(Base() + "\"%appfolder%\\big.bin\",big.bin=\r\n");
  // The same build with 1 and with 3 threads, its options in another order. Both the printed
  // output and every package file must match byte for byte.
  const Outcome one = Zpkbuild({"build", script, "-o", Path("one"), "--jobs", "1", "--volume-size", "20000"});
  const Outcome three = Zpkbuild({"build", script, "-o", Path("three"), "--volume-size", "20000", "--jobs", "3"});
  ASSERT_EQ(one.code, 0) << one.err;
  ASSERT_EQ(three.code, 0) << three.err;
  EXPECT_EQ(three.out, one.out);
  EXPECT_EQ(Snapshot(Path("three")), Snapshot(Path("one")));
  // 0 and 257 are outside 1 to 256, "two" is no number and "-1" is negative. Each is a usage
  // error, code 1, whose message is the first line of err.
  for (const char* bad : {"0", "257", "two", "-1"}) {
    const Outcome run = Zpkbuild({"build", script, "-o", Path("bad"), "--jobs", bad});
    EXPECT_EQ(run.code, 1) << bad;
    EXPECT_EQ(run.err.rfind("zpkbuild: --jobs takes 1 to 256\n", 0), 0u) << run.err;
  }
  // No run with a bad --jobs got as far as making its output folder.
  EXPECT_FALSE(zpk::DirExists(Path("bad")));
  // check does no packing, so it does not take --jobs at all and fails with the usage code.
  EXPECT_EQ(Zpkbuild({"check", script, "--jobs", "2"}).code, 1);  // check packs nothing
  EXPECT_NE(Zpkbuild({"build", "--help"}).out.find("--jobs N"), std::string::npos);
}

TEST_F(Cli, PasswordIsWrittenScrambledAndNeverShown) {
  // A repeated [Build] section must not carry the plain password along.
  const std::string text = "[Build]\r\nPassword=Sesame 42\r\n" + Base() + "[build]\r\npassword=Sesame 42\r\n";
  const std::string script = Script(text);
  const Outcome build = Zpkbuild({"build", script, "-o", Path("out")});
  ASSERT_EQ(build.code, 0) << build.err;
  // The packed script is an entry of the package, extracted under its own name.
  ASSERT_EQ(Zpkbuild({"extract", Path("out"), "setup.zpk", "--to", Path("packed.zpk")}).code, 0);
  const std::string packed = ReadWholeFile(Path("packed.zpk"));
  // The plain password appears nowhere in the packed script's bytes.
  EXPECT_EQ(packed.find("Sesame"), std::string::npos);
  const zpk::IniFile ini(packed);
  // [Build] Password is gone from the packed script; [General] Password holds its scrambled form
  // instead.
  EXPECT_FALSE(ini.ValueExists("Build", "Password"));
  EXPECT_EQ(ini.ReadString("General", "Password", ""), ScramblePassword("Sesame 42"));
  // Scrambling twice gives the plain text back, so ScramblePassword is its own inverse. The same
  // call serves both directions here and in the ASCII test.
  EXPECT_EQ(ScramblePassword(ScramblePassword("Sesame 42")), "Sesame 42");
  // The author's file is compared byte for byte with the text it was written from.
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
  // None of the three runs prints either password to out or err.
  for (const Outcome& r : {build, option, bad}) {
    EXPECT_EQ((r.out + r.err).find("Sesame"), std::string::npos);
    EXPECT_EQ((r.out + r.err).find("0ther"), std::string::npos);
  }
}

// Packages written by other tools: any one character between name and
// volume. The index is written here by hand, not by our writer.
TEST_F(Cli, ListVerifyAndExtractTakeAnySeparator) {
  // Each separator also occurs in at least one entry name ('=', ' ' and 'z' in the last one), so a
  // reader that splits a line at the first separator would break the name.
  for (const char separator : {'=', '*', ' ', 'z', '\x01'}) {
    SCOPED_TRACE(std::string("separator 0x") + std::to_string(static_cast<unsigned char>(separator)));
    // Each separator gets its own package folder, named by its character code.
    const std::string dir = Path(std::string("pkg") + std::to_string(static_cast<unsigned char>(separator)));
    zpk::ForceFolders(dir);
    // Names that hold the separator, and one that begins another.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"setup.zpk", "[General]\r\nAppname=Other\r\n"},
        {"%appfolder%\\a.bin", RandomBytes(3000, 7)},
        {"%appfolder%\\a.bin.txt", "text"},
        {"%appfolder%\\x=y z.txt", "blanks and an equals sign"}};
    std::string index;
    {
      // The writer is scoped so it is finished and gone before the index files are written next to
      // its volumes.
      zpk::VolumeWriter volumes(dir, 2000);  // two volumes: Setup.zyz, Setup.z01
      for (const auto& [name, bytes] : entries) {
        const zpk::IndexEntry e = volumes.AddBytes(bytes, 6);
        // Each index line reads name, separator, volume, then "*" before offset, packed size and
        // unpacked size.
        index += zpk::Format("%s%c%s*%d*%d*%d\r\n", name.c_str(), separator, e.Volume.c_str(), e.Offset,
                             e.PackedSize, e.UnpackedSize);
      }
      // Closes the volumes after the last entry; the index lines already hold every entry's volume
      // and offset.
      volumes.Finish();
    }
    // The same lines go into both Setup.idx and Data.idx, so list and verify read them whichever
    // index they pick.
    WriteWholeFile(zpk::VolumePath(dir, "Setup.idx"), index);
    WriteWholeFile(zpk::VolumePath(dir, "Data.idx"), index);

    const Outcome list = Zpkbuild({"list", dir});
    ASSERT_EQ(list.code, 0) << list.err;
    // list prints each name on its own line after two blanks, so each name must be found whole.
    for (const auto& [name, bytes] : entries)
      EXPECT_NE(list.out.find("  " + name + "\n"), std::string::npos) << list.out;
    const std::vector<ListedEntry> listed = ListPackage(dir, "Data.idx");
    ASSERT_EQ(listed.size(), entries.size());
    // The 3000-byte entry sits in the first volume and the last entry in the second, which shows
    // that the volume was read correctly even when the separator also occurs inside names.
    EXPECT_EQ(listed[1].Entry.Volume, "Setup.zyz");
    EXPECT_EQ(listed[3].Entry.Volume, "Setup.z01");
    const Outcome verify = Zpkbuild({"verify", dir});
    EXPECT_EQ(verify.code, 0) << verify.err;

    for (const auto& [name, bytes] : entries) {
      const std::string to = dir + "\\out.bin";
      // --index Data.idx makes extract read the hand-written index.
      const Outcome run = Zpkbuild({"extract", dir, "--index", "Data.idx", name, "--to", to});
      EXPECT_EQ(run.code, 0) << name << ": " << run.err;
      EXPECT_EQ(ReadWholeFile(to), bytes) << name;
      zpk::DeleteFileAt(to);
    }
    // A name that only begins a line's name is still no entry.
    const Outcome prefix = Zpkbuild({"extract", dir, "%appfolder%\\a", "--to", dir + "\\x"});
    EXPECT_EQ(prefix.code, 2);
    EXPECT_NE(prefix.err.find("no such entry"), std::string::npos) << prefix.err;
  }
}

TEST_F(Cli, ExtractListAndVersion) {
  // A second entry whose name has the first one's name as its prefix.
  const std::string script = Script(Base() + "\"%appfolder%\\a.txt.bak\",a.txt=\r\n");
  ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out")}).code, 0);
  // A prefix of a name, or a name with the line's "*" after it, is no entry.
  for (const char* name : {"%appfolder%\\a", "%appfolder%\\a.txt*", "%appfolder%\\a.txt.bak*Setup.zyz"}) {
    const Outcome run = Zpkbuild({"extract", Path("out"), name, "--to", Path("x")});
    EXPECT_EQ(run.code, 2) << name;
    EXPECT_NE(run.err.find("'" + std::string(name) + "': no such entry"), std::string::npos) << run.err;
    // A refused extract writes no output file.
    EXPECT_FALSE(zpk::FileExists(Path("x")));
  }
  // The exact name still extracts the 5 bytes of a.txt.
  EXPECT_EQ(Zpkbuild({"extract", Path("out"), "%appfolder%\\a.txt", "--to", Path("x")}).code, 0);
  EXPECT_EQ(ReadWholeFile(Path("x")), "hello");

  // --index takes any index file there is.
  zpk::CopyFileTo(Path("out\\Data.idx"), Path("out\\Foo.idx"));
  const Outcome list = Zpkbuild({"list", Path("out"), "--index", "Foo.idx"});
  EXPECT_EQ(list.code, 0) << list.err;
  // list names the index it read, and the entries found in it.
  EXPECT_NE(list.out.find("Foo.idx"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("%appfolder%\\a.txt.bak"), std::string::npos) << list.out;
  const Outcome missing = Zpkbuild({"list", Path("out"), "--index", "Bar.idx"});
  EXPECT_EQ(missing.code, 2);
  // An index file that is not there is reported by name, code 2.
  EXPECT_NE(missing.err.find("Bar.idx: no such index file"), std::string::npos) << missing.err;

  // list --help names the columns in the order list prints them.
  const Outcome help = Zpkbuild({"list", "--help"});
  // The first line of list's output is its column header.
  const std::string header = list.out.substr(0, list.out.find('\n'));
  // Each column is searched from where the previous one was found in the help text, so a column
  // listed earlier than its predecessor would not be found.
  size_t in_help = help.out.find("columns:");
  ASSERT_NE(in_help, std::string::npos) << help.out;
  for (const char* column : {"index", "volume", "offset", "packed", "unpacked", "method", "name"}) {
    EXPECT_NE(header.find(column), std::string::npos) << header;
    in_help = help.out.find(column, in_help);
    EXPECT_NE(in_help, std::string::npos) << column << " out of order in: " << help.out;
  }

  // --setup-exe takes a setup program to stamp: a missing one, or a file
  // that is no program, stops the build and nothing is written.
  WriteWholeFile(Path("setup.exe"), "MZ stand-in");
  const Outcome with = Zpkbuild({"build", script, "-o", Path("out2"), "--setup-exe", Path("setup.exe")});
  EXPECT_EQ(with.code, 2);
  // The build stops with code 2 and makes no output folder.
  EXPECT_NE(with.err.find("not a Windows program"), std::string::npos) << with.err;
  EXPECT_FALSE(zpk::DirExists(Path("out2")));
  // A path to no file at all is refused the same way.
  const Outcome without = Zpkbuild({"build", script, "-o", Path("out3"), "--setup-exe", Path("none.exe")});
  EXPECT_EQ(without.code, 2);
  EXPECT_NE(without.err.find("setup.exe not found"), std::string::npos) << without.err;
  EXPECT_FALSE(zpk::DirExists(Path("out3")));

  // --version names the builder and the setup program it ships.
  const Outcome version = Zpkbuild({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("zpkbuild ", 0), 0u) << version.out;
  // The expected setup-program line is taken from FindCarriedSetupExe: its path, or "none found"
  // when it returns an empty string.
  const std::string carried = FindCarriedSetupExe();
  EXPECT_NE(version.out.find("setup program: " + (carried.empty() ? std::string("none found") : carried)),
            std::string::npos)
      << version.out;
}

// "Über" and "Тест" in UTF-8, and a clean script naming a file and a folder
// of that name (lines 1-10).
const std::string kUber = std::string("\xC3\x9C") + "ber";
// The same name as kUber in code page 1252, where one byte stands for the first letter.
const std::string kUber1252 = std::string("\xDC") + "ber";
const std::string kTest = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";
// The script takes 10 lines, and its entry gives no source after the destination. The build
// therefore looks in src for name\name.txt, which this test creates on disk under the UTF-8 name.
std::string Named(const std::string& name) {
  return "[General]\r\nAppname=" + name + " App\r\n" +
         "[Files]\r\nDefaultFolder=%programfiles%\\App\r\nComponents=1\r\nC1=Main\r\n" +
         "[Main]\r\nSize=5\r\n\"%appfolder%\\" + name + "\\" + name + ".txt\"=\r\n";
}

// Whatever the script's encoding, the package holds it as UTF-8 after the
// mark, its index the UTF-8 names, and the source is the file whose UTF-8
// name is on disk; check reads each the same way.
TEST_F(Cli, ScriptsInAnyEncodingArePackedAsUtf8AfterTheMark) {
  // Creates src\<name>\<name>.txt for both names, in UTF-8, as the decoded entries will name them.
  for (const std::string& name : {kUber, kTest}) {
    zpk::ForceFolders(Path("src\\" + name));
    WriteWholeFile(Path("src\\" + name + "\\" + name + ".txt"), "hello");
  }
  struct Encoding {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    std::string name;  // UTF-8
  };
  // Each encoding's bytes decode to the UTF-8 name listed with it. 1252 applies when no code page
  // is given, and text that is valid UTF-8 stays UTF-8 even when --codepage 1252 is given.
  const Encoding encodings[] = {
      {"UTF-8 with the mark", std::string(zpk::kUtf8Bom) + Named(kUber), {}, kUber},
      {"UTF-8 without the mark", Named(kUber), {}, kUber},
      {"1252 by default", Named(kUber1252), {}, kUber},
      {"1251 given", Named("\xD2\xE5\xF1\xF2"), {"--codepage", "1251"}, kTest},
      {"UTF-8 whatever code page is given", Named(kTest), {"--codepage", "1252"}, kTest},
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.what);
    const std::string script = Script(e.bytes);
    // Appends the encoding's options after the command and its arguments.
    const auto run = [&](std::vector<std::string> args) {
      args.insert(args.end(), e.options.begin(), e.options.end());
      return Zpkbuild(args);
    };
    // Decoding must not itself cause a finding: check under --strict prints nothing.
    const Outcome check = run({"check", script, "--strict"});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(check.err, "");
    const Outcome build = run({"build", script, "-o", Path("out")});
    ASSERT_EQ(build.code, 0) << build.err;
    ASSERT_EQ(Zpkbuild({"extract", Path("out"), "setup.zpk", "--to", Path("packed.zpk")}).code, 0);
    const std::string packed = ReadWholeFile(Path("packed.zpk"));
    // Whatever the input bytes, the packed script is the UTF-8 mark followed by the script with
    // UTF-8 names.
    EXPECT_EQ(packed, std::string(zpk::kUtf8Bom) + Named(e.name));
    EXPECT_EQ(zpk::IniFile(zpk::DecodeText(packed)).ReadString("General", "Appname", ""), e.name + " App");
    std::vector<std::string> names;
    // Data.idx holds exactly one name, in UTF-8, whatever the script's own encoding was.
    for (const ListedEntry& entry : ListPackage(Path("out"), "Data.idx")) names.push_back(entry.Name);
    const std::string entry = "%appfolder%\\" + e.name + "\\" + e.name + ".txt";
    EXPECT_EQ(names, std::vector<std::string>{entry});
    ASSERT_EQ(Zpkbuild({"extract", Path("out"), entry, "--to", Path("x")}).code, 0);
    EXPECT_EQ(ReadWholeFile(Path("x")), "hello");
    // Clears what this encoding left, so the next one builds into a new "out" and extracts afresh.
    zpk::DeleteFileAt(Path("packed.zpk"));
    zpk::DeleteFileAt(Path("x"));
    zpk::RemoveTree(Path("out"));
  }

  // What cannot be decoded is refused with its reason, and nothing is written.
  struct Refused {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    int code;
    std::string message;  // after "zpkbuild: "
  };
  // A code page the system cannot convert is a script failure, code 2. A code page given as no
  // number is a usage error, code 1. The UTF-16 text is built with length 6 so its zero bytes are
  // kept.
  const Refused refused[] = {
      {"a code page this machine lacks",
       Named(kUber1252),
       {"--codepage", "12345"},
       2,
       "code page 12345 cannot be converted on this machine (--codepage)"},
      {"no code page number",
       Named(kUber1252),
       {"--codepage", "cyrillic"},
       1,
       "--codepage takes a code page number, such as 1252 or 1251"},
      {"the mark before bytes that are no UTF-8",
       std::string(zpk::kUtf8Bom) + Named(kUber1252),
       {},
       2,
       "setup.zpk:2: the script begins with the UTF-8 byte-order mark, but this line is no UTF-8 text"},
      {"UTF-16", std::string("\xFF\xFE[\0G\0", 6), {}, 2, "setup.zpk: the script is UTF-16 text; save it as UTF-8"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    const std::string script = Script(r.bytes);
    // check and build must refuse alike, with the same code and message.
    for (const char* command : {"check", "build"}) {
      std::vector<std::string> args = {command, script};
      if (command == std::string("build")) args.insert(args.end(), {"-o", Path("out")});
      args.insert(args.end(), r.options.begin(), r.options.end());
      const Outcome outcome = Zpkbuild(args);
      EXPECT_EQ(outcome.code, r.code) << command;
      // The message must be the first thing in err: index 0, not just found somewhere.
      EXPECT_EQ(outcome.err.find("zpkbuild: " + zpk::ReplaceAll(r.message, "setup.zpk", script)), 0u)
          << command << ": " << outcome.err;
    }
    // No refused run, check or build, created the output folder.
    EXPECT_FALSE(zpk::DirExists(Path("out")));
  }
  EXPECT_NE(Zpkbuild({"build", "--help"}).out.find("--codepage N"), std::string::npos);
  EXPECT_NE(Zpkbuild({"check", "--help"}).out.find("--codepage N"), std::string::npos);
}

// A script of ASCII alone makes the package it always made: the author's
// bytes as the packed script, the names as written, exactly what the
// packed-format writer makes of them. Its scrambled password is bytes beyond
// ASCII but no text: no mark for it; a password beyond ASCII makes one.
TEST_F(Cli, AnAsciiScriptIsPackedAsItIs) {
  // Only ASCII, with no password, so the build has no reason to add the mark.
  const std::string text = Author("", "", "[General]\r\nAppname=Notes\r\n");
  ASSERT_EQ(Zpkbuild({"build", Script(text), "-o", Path("out")}).code, 0);
  zpk::ForceFolders(Path("written"));
  // WritePackage writes the same two entries directly. Both indexes and the first volume must
  // match what the command line built, byte for byte.
  zpk::WritePackage(Path("written"), {{"Setup.idx", "setup.zpk", text}, {"Data.idx", "%appfolder%\\a.txt", "hello"}});
  for (const char* file : {"Setup.idx", "Data.idx", "Setup.zyz"})
    EXPECT_EQ(ReadWholeFile(Path(std::string("out\\") + file)), ReadWholeFile(Path(std::string("written\\") + file)))
        << file;

  const std::string plain_umlaut = "P\xC3\xA4sswort";
  // "Sesame" is pure ASCII; the other password holds bytes beyond ASCII.
  for (const std::string& password : {std::string("Sesame"), plain_umlaut}) {
    SCOPED_TRACE(password);
    const std::string script = Script("[Build]\r\nPassword=" + password + "\r\n" + Author("", "", ""));
    ASSERT_EQ(Zpkbuild({"build", script, "-o", Path("out")}).code, 0);
    ASSERT_EQ(Zpkbuild({"extract", Path("out"), "setup.zpk", "--to", Path("packed.zpk")}).code, 0);
    const std::string packed = ReadWholeFile(Path("packed.zpk"));
    zpk::DeleteFileAt(Path("packed.zpk"));
    // The mark appears only for the password with bytes beyond ASCII; the ASCII one leaves the
    // packed script unmarked.
    EXPECT_EQ(zpk::HasUtf8Bom(packed), password != "Sesame");
    // The setup unscrambles the value's bytes as stored (after the mark, if any).
    const zpk::IniFile ini(std::string_view(packed).substr(zpk::HasUtf8Bom(packed) ? zpk::kUtf8Bom.size() : 0));
    EXPECT_EQ(ScramblePassword(ini.ReadString("General", "Password", "")), password);
  }
}

// setup.exe takes paths up to 32,767 characters: a long destination is no
// finding. A shortcut's target, working folder and icon still take at most
// 259 characters, counted as characters, not as UTF-8 bytes.
TEST_F(Cli, OnlyAShortcutsPathsAreHeldToTheOldLimit) {
  // A default folder of "%programfiles%\" plus 300 characters, far over 259. Its destinations are
  // no finding, even under --strict.
  const std::string deep = "%programfiles%\\" + std::string(300, 'd');
  const std::string files = zpk::ReplaceAll(Author("", "", ""), "%programfiles%\\App", deep);
  EXPECT_EQ(Zpkbuild({"check", Script(files), "--strict"}).code, 0);
  std::string cyrillic;
  for (int i = 0; i < 60; ++i) cyrillic += kTest;  // 240 characters, 480 bytes
  const std::string shortcut = Author("", "",
                                      "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=App\r\n"
                                      "workdir=C:\\" +
                                          cyrillic + "\r\n");
  const Outcome within = Zpkbuild({"check", Script(shortcut), "--strict"});
  EXPECT_EQ(within.code, 0) << within.err;
  // Inserts the 240 characters a second time after "C:\". workdir grows to 3 + 480 = 483
  // characters, the number the message must give.
  const Outcome beyond = Zpkbuild({"check", Script(zpk::ReplaceAll(shortcut, "C:\\", "C:\\" + cyrillic)), "--strict"});
  EXPECT_EQ(beyond.code, 2);
  EXPECT_NE(beyond.err.find(":13: [sm1] workdir is 483 characters long with the default folder; a shortcut takes "
                            "at most 259"),
            std::string::npos)
      << beyond.err;
}

}  // namespace
}  // namespace zpkbuild
