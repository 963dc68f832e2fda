// The run's copying of the chosen components' files, with
// the File Exists answers, the disk prompt and the extraction errors.
#include <memory>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/read_ahead.h"
#include "engine/install_run.h"
#include "engine/install_versions.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk {

namespace {

RunBox ErrorBox(BoxId id, const char* text, BoxButtons buttons = BoxButtons::Ok) {
  return {.Id = id, .Text = text, .Caption = "Error", .Buttons = buttons, .Icon = BoxIcon::Error};
}

// Overwrite of a file that cannot be replaced: Retry, or Cancel to keep it.
RunBox CannotReplaceBox(const std::string& path, const std::string& cause) {
  return {.Id = BoxId::CannotReplace,
          .Text = Format("Setup cannot replace the file\r\n%s\r\nbecause %s.\r\n\r\nPress Retry to try again, or "
                         "Cancel to skip this file and keep the one there.",
                         path.c_str(), cause.c_str()),
          .Caption = "File Exists",
          .Buttons = BoxButtons::RetryCancel,
          .Icon = BoxIcon::Exclamation};
}

const RunBox kNeedDisk{.Id = BoxId::NeedDisk,
                       .Text = "Please insert the next disk.",
                       .Caption = "Need Disk",
                       .Buttons = BoxButtons::OkCancel,
                       .Icon = BoxIcon::Exclamation};

}  // namespace

// With a second processor, reader threads decode the entries ahead of
// the one being written (package/read_ahead.h): the plan's files, in its order.
InstallRun::Flow InstallRun::CopyFiles() {
  std::unique_ptr<ReadAhead> ahead;
  if (UsableCpus() >= 2) {
    std::vector<ReadAheadJob> jobs;
    for (const PlannedFile& file : plan_.Files)
      if (file.Quoted) jobs.push_back({file.EntryName, file.Destination});
    if (jobs.size() > 1) {
      ahead = std::make_unique<ReadAhead>(state_.TempFolder + "Data.idx", state_.SourceFolder, std::move(jobs));
      ahead->Start(0);
    }
  }
  ahead_ = ahead.get();
  Flow flow = Flow::Go;
  try {
    for (const PlannedFile& file : plan_.Files) {
      flow = CopyFile(file);
      if (flow != Flow::Go) break;
    }
  } catch (...) {
    ahead_ = nullptr;
    throw;
  }
  // The reader ends before the volumes are let go (and before a rollback):
  // nothing it read ahead is written.
  ahead_ = nullptr;
  ahead.reset();
  ReleaseVolumes();
  return flow;
}

InstallRun::Flow InstallRun::CopyFile(const PlannedFile& file) {
  // An entry without a quoted first field has no destination (or no name in
  // the package): it is skipped with a line in the Debug memo, never
  // installed under another entry's name.
  if (!file.Quoted) {
    const std::string& section = plan_.Components[file.Component];
    const std::string line = "File entry skipped, no quoted destination: [" + section + "] " + file.Key;
    model_.DebugLines.push_back(line);
    ui_.AddDebugLine(line);
    NotDone("the file entry [%s] %s (no quoted destination)", section.c_str(), file.Key.c_str());
    return Flow::Go;
  }
  const std::string& destination = file.Destination;
  ui_.SetDetail("Copying " + destination + " ...");
  ui_.ProcessMessages();
  if (ui_.QuitPending()) return Flow::Stop;
  // Consecutive files mostly share their folder: it is asked about once.
  const std::string folder = RemoveBackslash(ExtractFilePath(destination));
  if (folder != knownFolder_) {
    if (!system_.DirExists(folder)) MakeFolders(folder);
    knownFolder_ = folder;
    // What killed runs left in the folders the run writes into: each folder
    // once, also when the files move back and forth between folders. A
    // folder of the destination is held first, never written through a link.
    if (cleanedFolders_.insert(LowerCaseAscii(folder)).second) {
      if (IsInFolder(folder, state_.DestFolder)) HoldFolder(folder);
      RemoveStaleSideFiles(folder);
    }
  }

  bool kept = false;
  int32_t size = 0;
  const Flow flow = Extract(file, kept, size);
  if (flow != Flow::Go) {
    LogFormat("File %s: not installed, the run stops", destination.c_str());
    return flow;
  }
  if (!file.KeepOutOfLog && !kept) log_.Add(destination);
  // A kept file counts with its own size (the archive has not read it).
  if (kept) size = UnpackedSizeOf(file.EntryName);
  LogFormat(kept ? "File %s: kept, the existing file stays (%d bytes)" : "File %s: extracted (%d bytes)",
            destination.c_str(), size);
  installedBytes_ += size;
  AddGauge(size);
  ui_.ProcessMessages();
  if (ui_.QuitPending()) return Flow::Stop;
  return Flow::Go;
}

// The attempts at one entry, until it is extracted or kept, or the
// run is aborted; `size`: the unpacked size of what was extracted.
InstallRun::Flow InstallRun::Extract(const PlannedFile& file, bool& kept, int32_t& size) {
  Extraction got;
  const Flow flow = ExtractOnce(file, file.Destination, false, got);
  size = got.UnpackedSize;
  if (flow != Flow::Go || got.Result == kExtracted) return flow;
  // The destination exists.
  const ExistsChoice answer = AnswerExists();
  // Files kept so far tell the read-ahead to leave existing ones alone
  // (their bytes are read after all when one of them is overwritten).
  if (ahead_) ahead_->SkipExisting(answer == ExistsChoice::Skip);
  if (answer == ExistsChoice::Skip) {
    kept = true;
    return Flow::Go;
  }
  if (answer == ExistsChoice::Cancel) return Flow::Abort;
  onlyNewer_ = answer == ExistsChoice::OverwriteOlder;
  return Replace(file, kept, size);
}

// One extraction into `target` with the questions of a missing volume: Go
// with kExtracted or kDestExists, or Abort. Into the destination itself, the
// file made is the journal's (a side file is the run's own until it
// replaces the old one).
InstallRun::Flow InstallRun::ExtractOnce(const PlannedFile& file, const std::string& target, bool resume,
                                         Extraction& got) {
  const std::string& temp = state_.TempFolder;
  const auto extract = [&] {
    return ahead_ ? ahead_->Extract(file.Job, file.EntryName, temp + "_zpktmp.~", target, resume)
                  : ExtractPackedFile(temp + "Data.idx", state_.SourceFolder, file.EntryName, temp + "_zpktmp.~",
                                      target, resume);
  };
  for (;;) {
    if (FileExists(temp + "_zpktmp.fl")) system_.RemoveFile(temp + "_zpktmp.fl");
    got = target == file.Destination ? system_.CreateByExtraction(target, extract) : extract();
    if (got.Result != kExtracted) LogFormat("File %s: %s", target.c_str(), DescribeExtraction(got).c_str());
    switch (got.Result) {
      case kExtracted:
      case kDestExists:
        return Flow::Go;
      case kNextVolumeMissing:
        do {
          DiskAnswer = Ask(kNeedDisk);
          if (DiskAnswer != kBoxOk) return Flow::Abort;
        } while (!FileExists(got.Volume));
        resume = true;  // the same entry goes on where it stopped
        continue;
      case kIndexMissing:
        Ask(ErrorBox(BoxId::IndexMissing, "Index File not found. Insert the next disk or try to restart the installation."));
        return Flow::Abort;
      case kVolumeMissing:
        DiskAnswer =
            Ask(ErrorBox(BoxId::VolumeMissing, "Archiv File not found. Try to restart the installation.", BoxButtons::OkCancel));
        if (DiskAnswer != kBoxOk) return Flow::Abort;
        resume = false;
        continue;
      default:
        Ask(ErrorBox(BoxId::ExtractionFailed, "Fatal File Extraction Error. Installation aborted."));
        return Flow::Abort;
    }
  }
}

// Overwrite: the new file is written beside the old one, which is replaced
// only once the new one is complete, so a failure (a full disk, a damaged
// volume) leaves the old file as it was. Under /OVERWRITE=older the new
// file, once beside the old one, replaces it only when its version is newer
// (install_versions.h). A file that another program holds is the in-use
// question's (install_in_use.cpp); one that still cannot be replaced for
// another cause is asked about once per attempt (Retry, or Cancel:
// skipped); without anyone to ask it is skipped, and the run fails for it.
InstallRun::Flow InstallRun::Replace(const PlannedFile& file, bool& kept, int32_t& size) {
  const std::string& dest = file.Destination;
  for (;;) {
    std::string side;
    FileCause cause;
    File reserved;
    const std::string folder = ExtractFilePath(dest);
    if (CreateUniqueFile(folder, SideFilePrefix(folder), reserved, side)) {
      reserved.Close();
      DeleteFileAt(side);  // the name is ours; the extraction creates it anew
      Extraction got;
      Flow flow = Flow::Abort;
      // A failure leaves no side file (the extraction removes what it made);
      // its message names the file the user knows.
      try {
        flow = ExtractOnce(file, side, false, got);
      } catch (...) {
        RethrowNaming(side, dest);
      }
      size = got.UnpackedSize;
      if (flow != Flow::Go || got.Result != kExtracted) {
        DeleteFileAt(side);
        return Flow::Abort;
      }
      // The new file's version is read where its bytes are: beside the old one.
      if (onlyNewer_ && !NewerVersionReplaces(system_, dest, side)) {
        DeleteFileAt(side);
        kept = true;
        return Flow::Go;
      }
      cause = system_.ReplaceExisting(side, dest);
      if (!cause.Failed()) {
        DropWaitingFile(dest);
        return Flow::Go;
      }
      if (cause.InUse) {
        const InUse inUse = ReplaceInUse(dest, side);
        if (inUse == InUse::Scheduled) return Flow::Go;
        DeleteFileAt(side);
        if (inUse == InUse::Retry) continue;
        NotDone("the file %s (%s)", dest.c_str(), cause.Text.c_str());
        kept = true;
        return Flow::Go;
      }
      DeleteFileAt(side);
    } else {
      cause.Text = LastFileErrorCause();
    }
    LogFormat("File %s: not replaced, %s", dest.c_str(), cause.Text.c_str());
    if (Ask(CannotReplaceBox(dest, cause.Text)) == kBoxRetry) continue;
    NotDone("the file %s (%s)", dest.c_str(), cause.Text.c_str());
    kept = true;  // the old file stays, and stays out of the undo log
    return Flow::Go;
  }
}

// The File Exists answer for this file: Overwrite, Skip, Cancel or
// OverwriteOlder (an All button answers as its single choice, and stands).
// The dialog is shown unless an All choice stands; an All button sets its
// choice and clears the other, so only one ever stands; a single answer is
// kept in ExistsAnswer.
ExistsChoice InstallRun::AnswerExists() {
  if (OverwriteAll || SkipAll) return SkipAll ? ExistsChoice::Skip : ExistsChoice::Overwrite;
  journal_.Seal();  // a person is asked: the run may be ended meanwhile
  const ExistsChoice answer = ui_.AskFileExists();
  switch (answer) {
    case ExistsChoice::OverwriteAll:
      OverwriteAll = true;
      SkipAll = false;
      return ExistsChoice::Overwrite;
    case ExistsChoice::SkipAll:
      SkipAll = true;
      OverwriteAll = false;
      return ExistsChoice::Skip;
    default:
      ExistsAnswer = answer;
      return answer;
  }
}

// The unpacked size of an entry as its index line gives it; 0 when the line
// is missing or unreadable.
int32_t InstallRun::UnpackedSizeOf(const std::string& entryName) {
  const auto index = PackageIndex::Load(state_.TempFolder + "Data.idx");
  if (!index) return 0;
  const size_t line = index->Find(entryName);
  if (line == PackageIndex::kNotFound) return 0;
  try {
    return ParseIndexLine(index->Line(line), entryName.size()).UnpackedSize;
  } catch (const EConvertError&) {
    return 0;
  }
}

}  // namespace zpk
