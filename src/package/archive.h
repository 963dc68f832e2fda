// ExtractPackedFile: takes one packed entry out of the package and writes it
// to a destination file. This is the one way the setup engine gets any file
// from its package (the script, the start-up texts and pictures, every file
// to install).
//
//   zpk::Extraction got = zpk::ExtractPackedFile(source + "Data.idx", source, "%appfolder%\\app.exe",
//                                                temp + "_zpktmp.~", dest, false);
//   while (got.Result == zpk::kNextVolumeMissing) {
//     // ask for the disk holding got.Volume, then:
//     got = zpk::ExtractPackedFile(..., /*resume=*/true);
//   }
//   progress += got.UnpackedSize;
//
// Results: kExtracted, kDestExists (resume false and destFile exists: nothing
// done), kNextVolumeMissing (resumable: Volume names the missing volume,
// tempFile holds the packed bytes so far, and the archive keeps where the
// entry stopped for the resumed call), kIndexMissing, kVolumeMissing (the entry's first volume),
// kEntryMissing (no index line matches entryName: nothing is created). A
// volume name that is not a plain file name (IsPlainVolumeName: a separator,
// "..", a drive, a device) also gives kVolumeMissing: nothing outside
// volumeFolder is opened.
//
// Failures are exceptions (common/errors.h): EConvertError for a malformed
// index line or volume name; Exception for an index beyond the bounds of
// PackageIndex (kMaxIndexBytes, kMaxIndexLines); EInOutError when a volume or tempFile cannot be
// read or written, or the entry is shorter than its header says;
// EFOpenError "Cannot open file <tempFile>" when tempFile is needed (the
// entry goes on in a missing volume) and cannot be created;
// EFCreateError "Cannot create file <destFile>" when the destination cannot
// be created or replaced; EZlibDataError "zlib: Compressed data is corrupted"
// when header, stream or checks do not match; EZlibInternalError.
//
// A larger entry is streamed from the volumes through descrambling and inflating
// with fixed-size buffers (tempFile is written only for an interrupted
// entry), into a side file in destFile's folder that is renamed to destFile
// only once every check has passed: destFile never exists partly written.
// The side file is named SideFilePrefix() + four hex digits + ".tmp" and
// created exclusively, another name tried while one is taken: it never
// replaces a file that was there. It is removed on every failure; one that a
// killed process left is removed by the next run into that folder
// (RemoveStaleSideFiles). A destination that cannot be created or written
// names itself and the cause: "Cannot create file <destFile>: the disk is
// full", "Cannot write <side file>: the disk is full".
//
// Not reentrant: one extraction at a time (an interrupted entry's resume
// point is process-wide).
#pragma once

#include <cstdint>
#include <string>

namespace zpk {

enum ExtractionResult : int {
  kEntryMissing = 0,
  kExtracted = 1,
  kDestExists = 2,
  kNextVolumeMissing = 4,
  kIndexMissing = 5,
  kVolumeMissing = 6,
};

// Entries up to this size are inflated and checked in memory, then written
// to destFile in one piece: no side file and no rename, which under some
// systems cost as much as the rest of a small file's extraction (and most
// files of an installation are small). Larger ones stream through the side
// file described above, so that memory stays bounded.
constexpr int32_t kWholeInMemory = 4 * 1024 * 1024;

// What one extraction did.
struct Extraction {
  ExtractionResult Result = kEntryMissing;
  // The entry's unpacked size, from its index line: 0 before the line is
  // read (kIndexMissing, kDestExists, kEntryMissing).
  int32_t UnpackedSize = 0;
  // kNextVolumeMissing: the missing volume's full path; kExtracted: the last
  // volume the entry used.
  std::string Volume = {};
  // Compared with a result, an extraction is its result.
  bool operator==(ExtractionResult result) const { return Result == result; }
};

// Where an interrupted entry stopped (after kNextVolumeMissing), for the
// resumed call: process-wide, as the volumes' handle is.
struct ArchiveState {
  // The volume being copied; after kNextVolumeMissing, the missing volume's
  // full path; after kExtracted, the last volume the entry used.
  std::string SavedVolumePath;
  // After kNextVolumeMissing, the packed bytes still to copy.
  int32_t SavedRemaining = 0;
};
ArchiveState& Archive();

Extraction ExtractPackedFile(const std::string& indexFile, const std::string& volumeFolder, const std::string& entryName,
                      const std::string& tempFile, const std::string& destFile, bool resume);

// Volumes stay open from one extraction to the next (most entries lie in the
// volume of the one before); this closes the one open, for when no more
// entries follow soon (the end of the copying).
void ReleaseVolumes();

// The side files of this process in `folder`: "~zpk", the process id in
// hex, "_" ("~zpk1F4_"), so that a later run can tell whose they are (the
// file functions take paths past 260 characters, so the name never has to
// be shortened for a deep folder).
std::string SideFilePrefix(const std::string& folder);
// Removes from `folder` the side files of processes that no longer run;
// those of a living process (this one included) stay, and so does one that
// another process holds open (the system refuses its removal).
void RemoveStaleSideFiles(const std::string& folder);

// Rethrows the exception being handled; a failed write (EInOutError) that
// names `path` names `shown` instead (a side file as the file it becomes).
[[noreturn]] void RethrowNaming(const std::string& path, const std::string& shown);

// The text that tells a user what a result other than kExtracted means
// ("next volume missing: <path>"); used by the builder's command line.
std::string DescribeExtraction(const Extraction& extraction);

}  // namespace zpk
