// Copying natively (Part 4.2): every Extraction result with each answer, the
// File Exists answers and the decisions about them, the disk prompt.
#include <gtest/gtest.h>

#include "install_fixture.h"
#include "package/archive.h"

namespace zpk::testing {
namespace {

using Events = std::vector<std::string>;

// Two file entries with empty values, in the component's section format.
const char* kTwoFiles = "\"%appfolder%\\a.txt\"=\r\n\"%appfolder%\\b.txt\"=\r\n";

class CopyTest : public InstallRunTest {
 protected:
  // a.txt and b.txt in the package ("new a", "new bb"); both already in
  // the destination ("old").
  void TwoExisting() {
    // Both files already exist with "old", so each copy meets the File Exists question.
    Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "new a"}, {"%appfolder%\\b.txt", "new bb"}});
    ForceFolders(Path("dest"));
    WriteWholeFile(Dest("a.txt"), "old");
    WriteWholeFile(Dest("b.txt"), "old");
    Choose({"1"}, {"100"});
  }
  void ExpectAborted() {
    EXPECT_EQ(outcome_, RunOutcome::Aborted);
    // An aborted run still leaves runPending_ set, and the last event is "end:aborted".
    EXPECT_TRUE(runPending_);
    ASSERT_FALSE(ui_.events.empty());
    EXPECT_EQ(ui_.events.back(), "end:aborted");
    // No "stat:Updating" event may appear, which shows the run stopped during copying.
    EXPECT_TRUE(ui_.Only({"stat:Updating"}).empty());  // nothing after copying
  }
  void ExpectBox(size_t i, const std::string& text, BoxButtons buttons, BoxIcon icon, const std::string& caption) {
    ASSERT_LT(i, ui_.boxes.size());
    EXPECT_EQ(ui_.boxes[i].Text, text);
    EXPECT_EQ(ui_.boxes[i].Caption, caption);
    EXPECT_EQ(ui_.boxes[i].Buttons, buttons);
    EXPECT_EQ(ui_.boxes[i].Icon, icon);
    // None of the boxes checked here has the second button as default.
    EXPECT_FALSE(ui_.boxes[i].SecondIsDefault);
  }
};

TEST_F(CopyTest, EachFileExistsAnswer) {
  struct Case {
    std::vector<ExistsChoice> answers;
    const char* a;  // contents afterwards
    const char* b;
    Events logged;
    // existsAnswer_ is compared as it stands after each run.
    int existsAnswer;
    bool aborted;
  } cases[] = {
      {{ExistsChoice::Overwrite, ExistsChoice::Overwrite}, "new a", "new bb", {"a.txt", "b.txt"}, 1, false},
      {{ExistsChoice::Skip, ExistsChoice::Overwrite}, "old", "new bb", {"b.txt"}, 1, false},
      {{ExistsChoice::Overwrite, ExistsChoice::Skip}, "new a", "old", {"a.txt"}, 2, false},
      {{ExistsChoice::OverwriteAll}, "new a", "new bb", {"a.txt", "b.txt"}, 0, false},
      {{ExistsChoice::SkipAll}, "old", "old", {}, 0, false},
      {{ExistsChoice::Cancel}, "old", "old", {}, 3, true},
      {{ExistsChoice::Overwrite, ExistsChoice::Cancel}, "new a", "old", {"a.txt"}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + std::string("/") + c.b + " after " + std::to_string(c.answers.size()) + " answers");
    TwoExisting();
    // A new reporter for each case, so queued answers and recorded boxes do not carry over.
    ui_ = FakeReporter{};
    ui_.existsAnswers.assign(c.answers.begin(), c.answers.end());
    Run();
    // Every queued answer is used up, and there is exactly one question per answer. After
    // OverwriteAll or SkipAll, b.txt is not asked about.
    EXPECT_TRUE(ui_.existsAnswers.empty());
    EXPECT_EQ(ui_.Count("exists"), c.answers.size());
    EXPECT_EQ(ReadWholeFile(Dest("a.txt")), c.a);
    EXPECT_EQ(ReadWholeFile(Dest("b.txt")), c.b);
    Events logged;
    for (const std::string& name : c.logged) logged.push_back(Dest(name));
    // Only files that were actually written are logged; a skipped file is not.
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
  // SkipAll given in the first component also applies to the second, so only one question is asked
  // in total.
  Choose({"1", "2"}, {"1", "1"});
  ui_.existsAnswers = {ExistsChoice::SkipAll};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.Count("exists"), 1u);
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
  EXPECT_TRUE(Logged().empty());
}

// Two components name the same destination file.
TEST_F(CopyTest, TheSameDestinationInTwoComponentsFindsTheFirstCopy) {
  Package("[Files]\r\nC1=One\r\nC2=Two\r\n[One]\r\n\"%appfolder%\\a.txt\"=\r\n[Two]\r\n\"%appfolder%\\a.txt\"=\r\n",
          {{"%appfolder%\\a.txt", "a"}});
  Choose({"1", "2"}, {"1", "1"});
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(ui_.Count("exists"), 1u);
  // The second component finds the copy made by the first, and Skip keeps it. The file is logged
  // once.
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
}

// Decision: a kept file adds its own unpacked size, looked up in the index,
// never the size of the entry before it.
TEST_F(CopyTest, AKeptFileAddsItsOwnSizeToTheGauge) {
  // a.txt is 5 bytes and new, while b.txt is 300 bytes and already exists.
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "12345"}, {"%appfolder%\\b.txt", std::string(300, 'b')}});
  ForceFolders(Path("dest"));
  WriteWholeFile(Dest("b.txt"), "old");
  Choose({"1"}, {"1000"});
  ui_.existsAnswers = {ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  const Events gauge = ui_.Only({"gauge:"});
  ASSERT_GE(gauge.size(), 3u);
  // The copied a.txt moves the gauge to 5. Skipping b.txt adds its own 300 bytes, not a's 5,
  // giving 305.
  EXPECT_EQ(gauge[1], "gauge:5");
  EXPECT_EQ(gauge[2], "gauge:305");
  // Skip All counts the same way, and without a dialog for the next file.
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
}

// Decision: Overwrite of a file that cannot be deleted asks again, also
// under Overwrite All (which would otherwise try again without end).
TEST_F(CopyTest, AFileThatCannotBeDeletedBringsTheQuestionBack) {
  TwoExisting();
  // Deleting b.txt fails, so Overwrite cannot replace it.
  system_.undeletable = {Dest("b.txt")};
  ui_.existsAnswers = {ExistsChoice::OverwriteAll, ExistsChoice::Overwrite, ExistsChoice::Skip};
  ASSERT_EQ(Run(), RunOutcome::Completed);
  // a: Overwrite All; b: refused, asked (Overwrite), refused again, asked (Skip).
  EXPECT_EQ(ui_.Count("exists"), 3u);
  EXPECT_EQ(ReadWholeFile(Dest("a.txt")), "new a");
  EXPECT_EQ(ReadWholeFile(Dest("b.txt")), "old");
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
}

// One file spread over two volumes; the second is not there at first.
class DiskTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    // The package is written so that Setup.z01 exists, as the next line asserts.
    Package(OneComponent("\"%appfolder%\\big.txt\"=\r\n\"%appfolder%\\small.txt\"=\r\n"),
            {{"%appfolder%\\big.txt", std::string(1500, 'x')}, {"%appfolder%\\small.txt", "s"}}, 1000);
    ASSERT_TRUE(FileExists(Path("source\\Setup.z01")));
    // The second volume is moved away as disk2, so the run has to ask for it.
    ASSERT_TRUE(RenameFileTo(Path("source\\Setup.z01"), Path("disk2")));
    Choose({"1"}, {"1501"});
  }
  void InsertDisk() { RenameFileTo(Path("disk2"), Path("source\\Setup.z01")); }
};

TEST_F(DiskTest, NeedDiskUntilTheVolumeIsThereThenTheSameEntryGoesOnAndIsLoggedOnce) {
  int prompts = 0;
  ui_.OnEvent = [&](const std::string& event) {
    // The volume comes back only at the third Need Disk prompt, so the first two prompts find it
    // still missing.
    if (event == "box:Need Disk" && ++prompts == 3) InsertDisk();
  };
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_EQ(prompts, 3);
  for (size_t i = 0; i < 3; ++i)
    ExpectBox(i, "Please insert the next disk.", BoxButtons::OkCancel, BoxIcon::Exclamation, "Need Disk");
  EXPECT_EQ(ReadWholeFile(Dest("big.txt")), std::string(1500, 'x'));
  // The entry that was interrupted continues and is logged once, followed by small.txt.
  EXPECT_EQ(Logged(), (Events{Dest("big.txt"), Dest("small.txt")}));
  EXPECT_EQ(ui_.Only({"det:Copying"}).size(), 2u);
  EXPECT_EQ(existsAnswer_, kBoxOk);
  // The gauge shows the whole 1500 bytes of big.txt at once.
  EXPECT_EQ(ui_.Only({"gauge:"})[1], "gauge:1500");
}

TEST_F(DiskTest, CancelAtTheDiskPromptAborts) {
  // The first prompt is answered OK and the second Cancel, so the run aborts before big.txt
  // exists.
  ui_.boxAnswers = {kBoxOk, kBoxCancel};
  Run();
  ExpectAborted();
  EXPECT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(existsAnswer_, kBoxCancel);
  EXPECT_FALSE(FileExists(Dest("big.txt")));
  EXPECT_TRUE(Logged().empty());
}

TEST_F(CopyTest, NoIndexFileAborts) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  // Data.idx in the temp folder is deleted after the package is written, so the copy step cannot
  // find its index.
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
    // The first volume is moved away, so every attempt to open it fails.
    RenameFileTo(Path("source\\Setup.zyz"), Path("volume"));
    Choose({"1"}, {"2"});
    ui_ = FakeReporter{};
    int boxes = 0;
    ui_.OnEvent = [&](const std::string& event) {
      // At the second Error box the volume is either put back or the next answer is set to Cancel.
      if (event == "box:Error" && ++boxes == 2) {
        if (restore)
          RenameFileTo(Path("volume"), Path("source\\Setup.zyz"));
        else
          ui_.boxAnswers = {kBoxCancel};
      }
    };
    Run();
    EXPECT_EQ(boxes, 2);
    // Here the box offers OK and Cancel, unlike the fatal boxes, which offer OK only.
    ExpectBox(1, "Archiv File not found. Try to restart the installation.", BoxButtons::OkCancel, BoxIcon::Error,
              "Error");
    if (restore) {
      EXPECT_EQ(outcome_, RunOutcome::Completed);
      EXPECT_EQ(Logged(), (Events{Dest("a.txt"), Dest("b.txt")}));
      EXPECT_EQ(existsAnswer_, kBoxOk);
    } else {
      ExpectAborted();
      EXPECT_EQ(existsAnswer_, kBoxCancel);
    }
    // The destination is removed so the next pass finds no existing files.
    RemoveTree(Path("dest"));
  }
}

TEST_F(CopyTest, AnEntryMissingFromTheIndexIsAFatalExtractionError) {
  // The script lists b.txt, but the package has no entry for it.
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}});
  Choose({"1"}, {"2"});
  Run();
  ExpectAborted();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  ExpectBox(0, "Fatal File Extraction Error. Installation aborted.", BoxButtons::Ok, BoxIcon::Error, "Error");
  // a.txt was copied before the missing entry was reached, so it stays logged.
  EXPECT_EQ(Logged(), Events{Dest("a.txt")});
}

TEST_F(CopyTest, ALeftOverWorkFileIsRemovedBeforeEachAttempt) {
  Package(OneComponent(kTwoFiles), {{"%appfolder%\\a.txt", "a"}, {"%appfolder%\\b.txt", "b"}});
  // A work file left in temp before the run must be gone afterwards.
  WriteWholeFile(Path("temp\\_zpktmp.fl"), "left over");
  Choose({"1"}, {"2"});
  ASSERT_EQ(Run(), RunOutcome::Completed);
  EXPECT_FALSE(FileExists(Path("temp\\_zpktmp.fl")));
}

}  // namespace
}  // namespace zpk::testing
