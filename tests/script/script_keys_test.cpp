// The table of script keys is the engine's own: every key that the start-up
// reading, the wizard's rules and the run read is in it, with its type and
// the fallback read, and every row of it is read by them.
#include "script/script_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/numbers.h"
#include "tests/support/install_fixture.h"
#include "package/archive.h"
#include "script/install_scope.h"
#include "script/startup_reader.h"
#include "choices/wizard_rules.h"

namespace zpk::testing {
namespace {

struct Read {
  std::string section, key;
  char kind;
  std::string fallback;
};
std::vector<Read> g_reads;

void Record(std::string_view section, std::string_view key, char kind, std::string_view fallback) {
  g_reads.push_back({std::string(section), std::string(key), kind, std::string(fallback)});
}

// Every key of the table with a value, and one component of each kind.
const char* const kScript =
    "[General]\r\nAppname=A\r\nPassword=\r\nShowReadme=0\r\nShowLicense=0\r\nShowDestination=1\r\n"
    "DefaultStartMenu=G\r\nUninstallString=U\r\nUndoFileName=undo.uni\r\nPublisher=P\r\nDisplayVersion=1\r\n"
    "URLInfoAbout=http://example.invalid/\r\nInstallScope=either\r\n"
    "[Background]\r\nCaption=C\r\nShowBill=1\r\nBill=bill.gif\r\nlogo=logo.bmp\r\n"
    "[Userdata]\r\nShow=1\r\nName=1\r\n"
    "[Files]\r\nDefaultFolder=%programfiles%\\A\r\nCustomSupported=1\r\nComponents=2\r\nC1=Main\r\nC2=Extra\r\n"
    "[Setuptypes]\r\nTypicial=Typical\r\n"
    "[Application Files]\r\ndesc=d\r\n"
    "[Main]\r\nDesc=d\r\nSize=1\r\nRequired=1\r\nGroups=111\r\n\"%appfolder%\\a.txt\"=\r\n"
    "[Extra]\r\nSize=1\r\nGroups=101\r\n\"%appfolder%\\b.txt\"=COPY1\r\n"
    "[Registry]\r\nRegs=2\r\n[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\nPATH=Software\\A\r\n"
    "[Reg2]\r\nDo=1\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\A\r\nNAME=n\r\nVALUE=v\r\nTYPE=1\r\n"
    "[ini]\r\ninis=1\r\n[ini1]\r\nfile=%appfolder%\\a.ini\r\nsection=s\r\nname=n\r\nvalue=v\r\n"
    "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\a.txt\r\nname=A\r\nparameter=\r\nworkdir=%appfolder%\r\n"
    "iconindex=0\r\n"
    "[Finish]\r\nShow=1\r\nRestart=0\r\nReadmeFile=%appfolder%\\a.txt\r\nProgramFile=%appfolder%\\a.txt\r\n";

class ScriptKeysTest : public InstallRunTest {
 protected:
  void SetUp() override {
    InstallRunTest::SetUp();
    g_reads.clear();
    IniFile::Observer = Record;
  }
  void TearDown() override {
    IniFile::Observer = nullptr;
    InstallRunTest::TearDown();
  }
  // The start-up reading of a package holding `script` into a fresh model.
  void StartUp(const std::string& script) {
    model_ = SetupModel{};
    ForceFolders(Path("startup"));
    WritePackage(Path("source\\"), {{"Setup.idx", "setup.zpk", script},
                                    {"Data.idx", "%appfolder%\\a.txt", "a"},
                                    {"Data.idx", "%appfolder%\\b.txt", "b"}});
    state_.SourceFolder = Path("source\\");
    StartupEnvironment env;
    env.TempDir = Path("startup\\");
    env.System = system_.system;
    env.ReadRegistry = [](uint32_t, const std::string&, const std::string&, std::string&) { return false; };
    ASSERT_EQ(RunStartupReader(model_, env), kExtracted);
  }
};

bool Numeric(char kind) { return kind == 'n' || kind == 'b'; }

TEST_F(ScriptKeysTest, EveryKeyTheEngineReadsIsInTheTableAndEveryRowIsRead) {
  // Start-up (also with the destination read from the registry), the
  // wizard's rules for each setup type, and the whole run.
  ASSERT_NO_FATAL_FAILURE(StartUp(zpk::ReplaceAll(kScript, "DefaultFolder=%programfiles%\\A", "DefaultFolder=**reg")));
  ASSERT_NO_FATAL_FAILURE(StartUp(kScript));
  const IniFile script = IniFile::FromFile(state_.TempFolder + "Setup.zpk");
  // For whom: decided from the script before the windows.
  EXPECT_EQ(ReadScopeSetting(script), ScopeSetting::Either);
  for (const SetupType type : {SetupType::Typical, SetupType::Minimal, SetupType::Custom}) {
    state_.Type = type;
    ChooseComponents(script, model_);
    SummaryLines(script, model_);
  }
  NeededMegabytes(model_.Components, state_.ComponentCount);
  state_.DestFolder = Path("dest");
  state_.StartMenuGroup = "Group";
  ASSERT_EQ(Run(), RunOutcome::Completed);
  IniFile::Observer = nullptr;

  std::set<const ScriptKey*> used;
  for (const Read& read : g_reads) {
    // The markers that a missing [Files] C<n> leaves as a section name.
    if (LowerCaseAscii(read.section).starts_with("error")) continue;
    const bool component = SameTextAscii(read.section, "Main") || SameTextAscii(read.section, "Extra");
    const ScriptKey* row = FindScriptKey(read.section, read.key, component);
    ASSERT_NE(row, nullptr) << "[" << read.section << "] " << read.key << " is read but not in the table";
    used.insert(row);
    SCOPED_TRACE("[" + read.section + "] " + read.key);
    const bool numeric_type = row->Type == KeyType::Number || row->Type == KeyType::Colour;
    if (numeric_type) {
      EXPECT_EQ(read.kind, 'n');
    } else if (row->Type == KeyType::Flag) {
      EXPECT_NE(read.kind, 's') << "a flag read as text";
    } else {
      EXPECT_EQ(read.kind, 's');
    }
    if (row->Fallbacks[0] == '(') continue;  // the script decides
    bool listed = false;
    for (const std::string& fallback : FallbacksOf(*row))
      listed = listed || (Numeric(read.kind) ? ScriptIntDef(fallback, -7) == StrToInt(read.fallback)
                                             : fallback == read.fallback);
    EXPECT_TRUE(listed) << "read with the fallback '" << read.fallback << "', the table says " << row->Fallbacks;
  }
  for (const ScriptKey& row : ScriptKeys())
    EXPECT_EQ(used.count(&row), 1u) << "[" << row.Section << "] " << row.Key << " is in the table, but never read";
}

}  // namespace
}  // namespace zpk::testing
