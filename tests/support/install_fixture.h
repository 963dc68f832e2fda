// The installation run natively against the fakes of its two ports: a
// package made by the packed-format writer in a folder of the test's own,
// the script and the copy of Data.idx in a TempFolder beside it, and a
// destination folder that does not exist yet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "package/writer.h"
#include "engine/install_run.h"
#include "script/setup_model.h"
#include "tests/support/install_fakes.h"
#include "tests/support/temp_folder.h"

namespace zpk::testing {

class InstallRunTest : public TempFolderTest {
 protected:
  void SetUp() override {
    ForceFolders(Path("source"));
    ForceFolders(Path("temp"));
    ForceFolders(Path("windows"));
    state_.TempFolder = Path("temp\\");
    state_.SourceFolder = Path("source\\");
    state_.DestFolder = Path("dest");
    state_.AppName = "Test App";
    state_.UninstallString = "Test App (remove)";
    state_.StartMenuGroup = "Test Group";
    state_.UserName = "Ann";
    state_.UserCompany = "Acme";
    state_.UserSerial = "123";
    ResetFakes();
  }

  // Fresh fakes (for the next case of a table), the system's folders set.
  void ResetFakes() {
    ui_ = FakeReporter{};
    system_ = FakeSystem{};
    system_.system.ProgramFiles = Path("pf");
    system_.system.Windows = Path("windows");
    system_.system.WindowsSystem = Path("windows\\system");
    system_.system.Temp = Path("tmp");
    system_.windowsFolder = Path("windows");
    system_.programsFolder = Path("programs\\");
    system_.userProgramsFolder = Path("user programs\\");
    system_.userProgramFiles = Path("own programs");
  }

  // The package: the script (unexpanded, into the TempFolder as Setup.zpk)
  // and the files of Data.idx by entry name; volume_size 0 is one volume.
  void Package(const std::string& script, const std::vector<std::pair<std::string, std::string>>& files,
               int64_t volume_size = 0) {
    std::vector<PackageFile> entries;
    for (const auto& [name, data] : files) entries.push_back({"Data.idx", name, data});
    WritePackage(Path("source\\"), entries, volume_size, packLevel_, packMethod_, packSolid_);
    ASSERT_TRUE(CopyFileTo(Path("source\\Data.idx"), Path("temp\\Data.idx")));
    WriteWholeFile(Path("temp\\Setup.zpk"), script);
  }
  // Components chosen, by number, with their Size texts; a size without a
  // number is one of a component that the script does not name (number 0).
  void Choose(const std::vector<std::string>& numbers, const std::vector<std::string>& sizes) {
    model_.Chosen.clear();
    for (size_t i = 0; i < std::max(numbers.size(), sizes.size()); ++i)
      model_.Chosen.push_back({i < numbers.size() ? std::stoi(numbers[i]) : 0,
                               ComponentSize::FromText(i < sizes.size() ? sizes[i] : "0")});
  }

  RunOutcome Run() {
    InstallRun run(model_, ui_, system_);
    outcome_ = run.Run();
    runPending_ = run.RunPending;
    gaugeMax_ = run.GaugeMax();
    existsAnswer_ = run.ExistsAnswer;
    diskAnswer_ = run.DiskAnswer;
    registrations_ = run.Plan().Registrations;
    return outcome_;
  }

  std::string Dest(const std::string& name) const { return Path("dest\\" + name); }
  // The undo log's lines; none when the run left no log.
  std::vector<std::string> UndoLines() const {
    return FileExists(Dest("uninstall.uni")) ? SplitLines(ReadWholeFile(Dest("uninstall.uni")))
                                             : std::vector<std::string>{};
  }
  // The undo log's lines after "16" and AppName.
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines = UndoLines();
    return lines.size() < 2 ? std::vector<std::string>{} : std::vector<std::string>(lines.begin() + 2, lines.end());
  }

  SetupModel model_;
  // How Package packs its entries: stored unless a test says otherwise.
  int packLevel_ = 0;
  Compression packMethod_ = Compression::Zlib;
  int64_t packSolid_ = 0;  // solid blocks of up to this many bytes
  SetupState& state_ = model_.State;
  FakeReporter ui_;
  FakeSystem system_;
  RunOutcome outcome_ = RunOutcome::Completed;
  bool runPending_ = false;
  int64_t gaugeMax_ = 0;
  std::optional<ExistsChoice> existsAnswer_;
  BoxAnswer diskAnswer_ = kBoxOk;
  std::vector<std::string> registrations_;  // the files the run registers
};

// A script with one component section "Main" = C1 holding `entries` (lines
// "key=value"), and whatever else `more` adds.
inline std::string OneComponent(const std::string& entries, const std::string& more = "") {
  return "[General]\r\nAppname=Test App\r\n[Files]\r\nComponents=1\r\nC1=Main\r\n[Main]\r\nDesc=d\r\nSize=100\r\n" +
         entries + more;
}

}  // namespace zpk::testing
