// Copying natively: every Extraction result with each answer, the
// File Exists answers and the decisions about them, the disk prompt.
#include <gtest/gtest.h>

#include "tests/support/install_fixture.h"
#include "package/archive.h"

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

const char* kTwoFiles = "\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n";

class CopyTest : public InstallRunTest {
 protected:
  // a.txt and b.txt in the package ("new a", "new bb"); both already in
  // the destination ("old").
  void TwoExisting() {
    Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new bb"}});
    ForceFolders(Path("dest"));
    WriteWholeFile(Dest("a.txt"), "old");
    WriteWholeFile(Dest("b.txt"), "old");
    DeleteFileAt(Dest("uninstall.uni"));  // a log of the case before would be a reinstall's
    Choose({"1"}, {"100"});
  }
  // Aborted and undone: no undo log is left.
  void ExpectAborted() {
    EXPECT_EQ(outcome_, RunOutcome::Aborted);
    EXPECT_TRUE(runPending_);
    EXPECT_FALSE(FileExists(Dest("uninstall.uni")));
    ASSERT_FALSE(ui_.events.empty());
    EXPECT_EQ(ui_.events.back(), "end:aborted");
    EXPECT_TRUE(ui_.Only({"stat:Updating"}).empty());  // nothing after copying
  }
  void ExpectBox(size_t i, const std::string& text, BoxButtons buttons, BoxIcon icon, const std::string& caption) {
    ASSERT_LT(i, ui_.boxes.size());
    EXPECT_EQ(ui_.boxes[i].Text, text);
    EXPECT_EQ(ui_.boxes[i].Caption, caption);
    EXPECT_EQ(ui_.boxes[i].Buttons, buttons);
    EXPECT_EQ(ui_.boxes[i].Icon, icon);
    EXPECT_FALSE(ui_.boxes[i].SecondIsDefault);
  }
};

TEST_F(CopyTest, EachFileExistsAnswer) {
  struct Case {
    std::vector<ExistsChoice> answers;
    const char* a;  // contents afterwards
    const char* b;
    Events logged;
    std::optional<ExistsChoice> existsAnswer;  // the last single answer kept
    bool aborted;
  } cases[] = {
      {{ExistsChoice::Overwrite, ExistsChoice::Overwrite}, "new a", "new bb", {"a.txt", "b.txt"}, ExistsChoice::Overwrite, false},
      {{ExistsChoice::Skip, ExistsChoice::Overwrite}, "old", "new bb", {"b.txt"}, ExistsChoice::Overwrite, false},
      {{ExistsChoice::Overwrite, ExistsChoice::Skip}, "new a", "old", {"a.txt"}, ExistsChoice::Skip, false},
      {{ExistsChoice::OverwriteAll}, "new a", "new bb", {"a.txt", "b.txt"}, std::nullopt, false},
      {{ExistsChoice::SkipAll}, "old", "old", {}, std::nullopt, false},
      {{ExistsChoice::Cancel}, "old", "old", {}, ExistsChoice::Cancel, true},
      // The file overwritten before the Cancel is restored.
      {{ExistsChoice::Overwrite, ExistsChoice::Cancel}, "old", "old", {}, ExistsChoice::Cancel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + std::string("/") + c.b + " after " + std::to_string(c.answers.size()) + " answers");
    TwoExisting();
    ui_ = FakeReporter{};
    ui_.existsAnswers.assign(c.answers.begin(), c.answers.end());
    Run();
    EXPECT_TRUE(ui_.existsAnswers.empty());
    EXPECT_EQ(ui_.Count("exists"), c.answers.size());
    EXPECT_EQ(ReadWholeFile(Dest("a.txt")), c.a);
    EXPECT_EQ(ReadWholeFile(Dest("b.txt")), c.b);
    Events logged;
    for (const std::string& name : c.logged) logged.push_back(Dest(name));
    EXPECT_EQ(Logged(), logged);
    EXPECT_EQ(existsAnswer_, c.existsAnswer);
    if (c.aborted) {
      ExpectAborted();
      EXPECT_TRUE(ui_.boxes.empty());  // Cancel ends without any further message
    } else {
      EXPECT_EQ(outcome_, RunOutcome::Completed);
    }
  }
}

TEST_F(CopyTest, AllChoicesStandAcrossComponents) {
  Package("[Files]\r\nC1=One\r\nC2=Two\r\n[One]\r\n\"%appfolder%\\a.txt\"=\r\n[Two]\r\n\"%appfolder%\\b.txt\"=\r\n",
          {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new bb"}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("a.txt"), "old");
  WriteWholeFile(Dest("b.txt"), "old");
  Choose({"1", "2"}, {"1", "1"});
  ui_.existsAnswers = {ExistsChoice::SkipAll};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.Count("exists"), 1u);
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(CopyTest, TheSameDestinationInTwoComponentsFindsTheFirstCopy) {
  Package("[Files]\r\nC1=One\r\nC2=Two\r\n[One]\r\n\"%appfolder%\\a.txt\"=\r\n[Two]\r\n\"%appfolder%\\a.txt\"=\r\n",
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1", "2"}, {"1", "1"});
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.Count("exists"), 1u);
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
}

// Decision: a kept file adds its own unpacked size, looked up in the index,
// never the size of the entry before it.
TEST_F(CopyTest, AKeptFileAddsItsOwnSizeToTheGauge) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "12345"}, {"%appfolder%\\b.txt", std::string(300, 'b')}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("b.txt"), "old");
  Choose({"1"}, {"1000"});
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const Events gauge = ui_.Only({"gauge:"});
  ASSERT_GE(gauge.size(), 3u);
  EXPECT_EQ(gauge[1], "gauge:5");
  EXPECT_EQ(gauge[2], "gauge:305");
  // Skip All counts the same way, and without a dialog for the next file.
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
}

// Overwrite of a file that cannot be replaced asks Retry or Cancel (skip),
// naming the file and the cause, once per attempt: never the endless File
// Exists loop that Overwrite All made of it. The skipped file leaves the
// run incomplete.
TEST_F(CopyTest, AFileThatCannotBeReplacedAsksRetryOrSkipAndNeverLoops) {
  TwoExisting();
  system_.unreplaceable[Dest("b.txt")] = "access is denied";
  ui_.existsAnswers = {ExistsChoice::OverwriteAll};
  ui_.boxAnswers = {kBoxRetry, kBoxCancel};
  ASSERT_EQ(Run(), RunOutcome::Incomplete);
  EXPECT_EQ(ui_.Count("exists"), 1u);
  EXPECT_EQ(system_.replaced, (Events{Dest("a.txt"), Dest("b.txt"), Dest("b.txt")}));
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].Text, "Setup cannot replace the file\r\n" + Dest("b.txt") +
                                   "\r\nbecause access is denied.\r\n\r\nPress Retry to try again, or Cancel "
                                   "to skip this file and keep the one there.");
  EXPECT_EQ(ui_.boxes[0].Buttons, BoxButtons::RetryCancel);
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "new a");
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
  // The new files written beside the old ones are gone either way.
  for (const FolderEntry& entry : ListFolder(Path("dest"))) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
}

// A file that another program holds: the question names the programs that
// hold it (or only the file, where the system cannot tell) and offers Try
// Again, Skip (Cancel) and the replacement at the next restart (Continue).
// Try Again after the program has let go replaces it at once.
TEST_F(CopyTest, AFileInUseAsksTryAgainSkipOrReplaceAtRestart) {
  const std::string question = "Setup cannot replace the file\r\n" + Dest("b.txt") +
                               "\r\nbecause another program uses it%s.\r\n\r\nClose the program and press Try "
                               "Again, press Continue to replace the file when the computer restarts, or Cancel to "
                               "skip this file and keep the one there.";
  const struct {
    std::vector<std::string> holders;
    std::deque<BoxAnswer> answers;
    bool letGo;  // the program ends while the question is shown
    RunOutcome outcome;
    const char* b;  // its contents afterwards
    size_t scheduled;
    const char* by;
  } cases[] = {
      {{"Notes (process 42)"}, {kBoxTryAgain, kBoxContinue}, false, RunOutcome::Completed, "old", 1,
       ": Notes (process 42)"},
      {{}, {kBoxTryAgain, kBoxCancel}, false, RunOutcome::Incomplete, "old", 0, ""},
      {{"Notes (process 42)"}, {kBoxTryAgain}, true, RunOutcome::Completed, "new bb", 0, ": Notes (process 42)"},
  };
  for (const auto& c : cases) {
    RemoveTree(Path("dest"));
    ResetFakes();
    state_.AllowRestart = false;
    TwoExisting();
    system_.unreplaceable[Dest("b.txt")] = kFileInUse;
    system_.holders[Dest("b.txt")] = c.holders;
    ui_.existsAnswers = {ExistsChoice::OverwriteAll};
    ui_.boxAnswers = c.answers;
    if (c.letGo)
      ui_.OnEvent = [this](const std::string& event) {
        if (event == "box:File in Use") system_.unreplaceable.clear();
      };
    ASSERT_EQ(Run(), c.outcome) << c.by;
    ASSERT_EQ(ui_.boxes.size(), c.answers.size()) << c.by;
    for (const RunBox& box : ui_.boxes) {
      EXPECT_EQ(box.Text, Format(question.c_str(), c.by));
      EXPECT_EQ(box.Caption, "File in Use");
      EXPECT_EQ(box.Buttons, BoxButtons::CancelTryContinue);
      EXPECT_TRUE(box.SecondIsDefault);  // Try Again
    }
    // a.txt, then b.txt once before each answer (and once more after the program let go)
    EXPECT_EQ(system_.replaced.size(), 2 + c.answers.size() - (c.letGo ? 0 : 1)) << c.by;
    EXPECT_EQ(ReadWholeFile(Dest("b.txt")), c.b) << c.by;
    ASSERT_EQ(system_.atRestart.size(), c.scheduled) << c.by;
    EXPECT_EQ(state_.AllowRestart, c.scheduled > 0) << c.by;
    // Only the file that waits for the restart stays beside the old one.
    size_t ours = 0;
    for (const FolderEntry& entry : ListFolder(Path("dest"))) ours += entry.Name.rfind("~zpk", 0) == 0;
    EXPECT_EQ(ours, c.scheduled) << c.by;
    if (c.scheduled) {
      EXPECT_EQ(ReadWholeFile(system_.atRestart[0].first), "new bb");
    }
  }
}

// Side files of our name whose process has ended are removed from a folder
// the run writes into; those of a living process and names not of our form
// stay.
TEST_F(CopyTest, StaleSideFilesOfEndedRunsAreRemoved) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  ForceFolders(Path("dest"));
  const std::string dead = "~zpk7FFFFFF0_1A2B.tmp";  // no process has this id
  const std::string living = SideFilePrefix(Path("dest\\")) + "3C4D.tmp";
  const std::vector<std::string> others = {"~zpk1A2B.tmp", "~zpk7FFFFFF0_1A2B.txt", "x~zpk7FFFFFF0_1A2B.tmp",
                                           "~zpk7FFFFFF0_1A2G.tmp"};
  for (const std::string& name : others) WriteWholeFile(Dest(name), "keep");
  WriteWholeFile(Dest(dead), "left by a killed run");
  WriteWholeFile(Dest(living), "in use");
  Choose({"1"}, {"2"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_FALSE(FileExists(Dest(dead)));
  EXPECT_TRUE(FileExists(Dest(living)));
  for (const std::string& name : others) EXPECT_TRUE(FileExists(Dest(name))) << name;
}

#if !defined(_WIN32)
// The new file is written beside the old one, which is replaced only once
// the new one is complete: with the disk full, the old file stays, no side
// file remains, and the error names the file and the cause. (A file size
// limit stands in for the full disk; the system refuses the write the same
// way.) For an entry kept in memory and one streamed through a side file.
TEST_F(CopyTest, AFullDiskKeepsTheOldFileAndSaysWhy) {
  for (const size_t size : {size_t{200000}, size_t{kWholeInMemory} + 100000}) {
    SCOPED_TRACE(size);
    RemoveTree(Path("dest"));
    Package(OneComponent("\"%appfolder%\\big.bin\"=\r\n"), {{"%appfolder%\\big.bin", std::string(size, 'n')}});
    ForceFolders(Path("dest"));
    WriteWholeFile(Dest("big.bin"), "old");
    Choose({"1"}, {"1"});
    ResetFakes();
    ui_.existsAnswers = {ExistsChoice::Overwrite};
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    limit.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message;
    try {
      Run();
    } catch (const EInOutError& e) {
      message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Cannot write " + Dest("big.bin") + ": the disk is full");
    EXPECT_EQ(ReadWholeFile(Dest("big.bin")), "old");
    for (const FolderEntry& entry : ListFolder(Path("dest"))) EXPECT_NE(entry.Name.rfind("~zpk", 0), 0u) << entry.Name;
  }
}
#endif

// One file spread over two volumes; the second is not there at first.
class DiskTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    Package(OneComponent("\"%appfolder%\\big.txt\"=\r\n\"%appfolder%\\small.txt\"=\r\n"),
            {{"%appfolder%\\big.txt", std::string(1500, 'x')}, {"%appfolder%\\small.txt", "s"}}, 1000);
    ASSERT_TRUE(FileExists(Path("source\\Setup.z01")));
    ASSERT_TRUE(RenameFileTo(Path("source\\Setup.z01"), Path("disk2")));
    Choose({"1"}, {"1501"});
  }
  void InsertDisk() { RenameFileTo(Path("disk2"), Path("source\\Setup.z01")); }
};

TEST_F(DiskTest, NeedDiskUntilTheVolumeIsThereThenTheSameEntryGoesOnAndIsLoggedOnce) {
  int prompts = 0;
  ui_.OnEvent = [&](const std::string& event) {
    if (event == "box:Need Disk" && ++prompts == 3) InsertDisk();
  };
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(prompts, 3);
  for (size_t i = 0; i < 3; ++i)
    ExpectBox(i, "Please insert the next disk.", BoxButtons::OkCancel, BoxIcon::Exclamation, "Need Disk");
  EXPECT_EQ(ReadWholeFile(Dest("big.txt")), std::string(1500, 'x'));
  EXPECT_EQ(Logged(), (Events{Dest("big.txt"), Dest("small.txt")}));
  EXPECT_EQ(ui_.Only({"det:Copying"}).size(), 2u);
  EXPECT_EQ(diskAnswer_, kBoxOk);
  EXPECT_EQ(ui_.Only({"gauge:"})[1], "gauge:1500");
}

TEST_F(DiskTest, CancelAtTheDiskPromptAborts) {
  ui_.boxAnswers = {kBoxOk, kBoxCancel};
  Run();
  ExpectAborted();
  EXPECT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(diskAnswer_, kBoxCancel);
  EXPECT_FALSE(FileExists(Dest("big.txt")));
  EXPECT_TRUE(Logged().empty());
}

TEST_F(CopyTest, NoIndexFileAborts) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  DeleteFileAt(Path("temp\\Data.idx"));
  Choose({"1"}, {"2"});
  Run();
  ExpectAborted();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  ExpectBox(0, "Index File not found. Insert the next disk or try to restart the installation.", BoxButtons::Ok,
            BoxIcon::Error, "Error");
}

TEST_F(CopyTest, NoFirstVolumeAsksUntilCancelOrTheVolumeIsBack) {
  for (const bool restore : {true, false}) {
    SCOPED_TRACE(restore ? "restored" : "cancelled");
    Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
    RenameFileTo(Path("source\\Setup.zyz"), Path("volume"));
    Choose({"1"}, {"2"});
    ui_ = FakeReporter{};
    int boxes = 0;
    ui_.OnEvent = [&](const std::string& event) {
      if (event == "box:Error" && ++boxes == 2) {
        if (restore)
          RenameFileTo(Path("volume"), Path("source\\Setup.zyz"));
        else
          ui_.boxAnswers = {kBoxCancel};
      }
    };
    Run();
    EXPECT_EQ(boxes, 2);
    ExpectBox(1, "Archiv File not found. Try to restart the installation.", BoxButtons::OkCancel, BoxIcon::Error,
              "Error");
    if (restore) {
      EXPECT_EQ(outcome_, RunOutcome::Completed);
      EXPECT_EQ(Logged(), (Events{Dest("a.txt"), Dest("b.txt")}));
      EXPECT_EQ(diskAnswer_, kBoxOk);
    } else {
      ExpectAborted();
      EXPECT_EQ(diskAnswer_, kBoxCancel);
    }
    RemoveTree(Path("dest"));
  }
}

TEST_F(CopyTest, AnEntryMissingFromTheIndexIsAFatalExtractionError) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"2"});
  Run();
  ExpectAborted();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  ExpectBox(0, "Fatal File Extraction Error. Installation aborted.", BoxButtons::Ok, BoxIcon::Error, "Error");
  EXPECT_FALSE(FileExists(Dest("a.txt")));  // rolled back
}

TEST_F(CopyTest, ALeftOverWorkFileIsRemovedBeforeEachAttempt) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  WriteWholeFile(Path("temp\\_zpktmp.fl"), "left over");
  Choose({"1"}, {"2"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_FALSE(FileExists(Path("temp\\_zpktmp.fl")));
}

}  // namespace
}  // namespace zpk::testing
