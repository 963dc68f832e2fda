#include "package/archive.h"
#include "package/extract_steps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/index.h"
#include "package/inflate.h"
#include "package/package_source.h"
#include "package/streams.h"
#include "package/volumes.h"

namespace zpk {

namespace {

// Writes the packed bytes of `spans` to tempFile as they are (scrambled):
// a new extraction starts it afresh, a resumed one appends.
void CopySpansTo(const std::vector<FileSpan>& spans, const std::string& tempFile, bool append) {
  File temp;
  if (!temp.Open(tempFile, append ? File::Mode::Append : File::Mode::Create)) throw EFOpenError::ForFile(tempFile);
  SpanReader reader(spans);
  const auto buffer = std::make_unique<uint8_t[]>(kInflateBufferSize);
  for (size_t got; (got = reader.ReadSome(buffer.get(), kInflateBufferSize)) != 0;) temp.Write(buffer.get(), got);
  temp.Flush();
}

// The process id in a side file's name, when the name is one of ours:
// "~zpk" + hex id + "_" + four hex digits + ".tmp".
bool SideFileOwner(const std::string& name, uint32_t& owner) {
  char* end = nullptr;
  const char* id = name.c_str() + 4;
  if (name.size() < 15 || name.compare(0, 4, "~zpk") != 0 || !std::isxdigit(static_cast<unsigned char>(*id)))
    return false;
  owner = static_cast<uint32_t>(std::strtoul(id, &end, 16));
  for (int i = 1; i <= 4; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(end[i]))) return false;
  return *end == '_' && SameTextAscii(end + 5, ".tmp");
}

}  // namespace

namespace extraction {

// The folder part of destFile, where the unchecked output lies until every
// check has passed (a rename within one folder replaces at once).
std::string FolderOf(const std::string& dest) {
  const size_t cut = dest.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : dest.substr(0, cut + 1);
}

// The entry's packed bytes, descrambled and inflated into `writer`, every
// check made on the way.
void InflateSpans(std::vector<FileSpan> spans, const IndexEntry& entry, ByteWriter& writer, KeptFile* kept,
                  OpenBlock* open) {
  DecodeEntry(std::move(spans), entry, writer, kIoBufferSize, kept, open);
}

// The tempFile that an interrupted entry left (empty: none). An entry that
// completes removes it; asking the file system about it after every entry
// would cost a question per file for a file that is almost never there.
std::string& TempFileWritten() {
  static std::string path;
  return path;
}

void ForgetTempFile(const std::string& tempFile, bool resume) {
  if (!resume && TempFileWritten() != tempFile) return;
  DeleteFileAt(tempFile);
  TempFileWritten().clear();
}

EFCreateError CannotCreate(const std::string& path) {
  return EFCreateError(Format("Cannot create file %s: %s", path.c_str(), LastFileErrorCause().c_str()));
}

}  // namespace extraction

using namespace extraction;

void RethrowNaming(const std::string& path, const std::string& shown) {
  try {
    throw;
  } catch (const EInOutError& e) {
    throw EInOutError(e.Code(), ReplaceAll(e.Message(), path, shown));
  }
}

std::string SideFilePrefix(const std::string&) { return Format("~zpk%X_", CurrentProcessId()); }

void RemoveStaleSideFiles(const std::string& folder) {
  const uint32_t self = CurrentProcessId();
  for (const FolderEntry& entry : ListFolder(folder)) {
    uint32_t owner = 0;
    if (!entry.IsFolder && SideFileOwner(entry.Name, owner) && owner != self && !ProcessAlive(owner))
      DeleteFileAt(AddBackslash(folder) + entry.Name);
  }
}

ArchiveState& Archive() {
  static ArchiveState state;
  return state;
}

Extraction ExtractPackedFile(const std::string& indexFile, const std::string& volumeFolder, const std::string& entryName,
                      const std::string& tempFile, const std::string& destFile, bool resume) {
  ArchiveState& state = Archive();
  if (!PackageFileExists(indexFile)) return {kIndexMissing};
  if (!resume && FileExists(destFile)) return {kDestExists};

  const std::shared_ptr<const PackageIndex> index = PackageIndex::Load(indexFile);
  if (!index) throw EFOpenError::ForFile(indexFile);
  const size_t line = index->Find(entryName);
  // Parsing the last line instead would install another entry's bytes.
  if (line == PackageIndex::kNotFound) return {kEntryMissing};
  const IndexEntry entry = ParseIndexLine(index->Line(line), entryName.size());
  
  // Where the packed bytes still to copy lie: in the resumed case tempFile
  // already holds the ones copied by the earlier calls.
  std::string volume;
  int64_t volumeSize = -1;
  int64_t offset = 0;
  int64_t remaining = 0;
  if (!resume) {
    // A name that is not a plain file name would reach outside the package
    // folder (or a device): it counts as a volume that is not there.
    if (!IsPlainVolumeName(entry.Volume)) return {kVolumeMissing, entry.UnpackedSize};
    volume = VolumePath(volumeFolder, entry.Volume);
    volumeSize = PackageFileSize(volume);
    if (volumeSize < 0) return {kVolumeMissing, entry.UnpackedSize};
    offset = entry.Offset;
    remaining = entry.PackedSize;
  } else {
    volume = state.SavedVolumePath;
    volumeSize = PackageFileSize(volume);
    if (volumeSize < 0) return {kNextVolumeMissing, entry.UnpackedSize, volume};
    remaining = state.SavedRemaining;
  }

  // Walk the volumes the entry needs before reading any byte: when one is
  // missing, the bytes before it go to tempFile so that a resumed call can
  // go on; otherwise the entry streams straight from the volumes and
  // tempFile is not needed at all (creating and deleting a file per entry
  // would cost more than the rest of a small entry's extraction).
  std::vector<FileSpan> spans;
  if (resume) spans.push_back({tempFile, 0, std::max<int64_t>(0, FileSizeOf(tempFile))});
  for (;;) {
    state.SavedVolumePath = volume;
    if (volumeSize < 0) volumeSize = PackageFileSize(volume);
    const int64_t available = volumeSize - offset;
    if (available < 0 || offset < 0) throw EInOutError::ReadBeyondEnd();
    const int64_t n = std::min(remaining, available);
    if (n > 0) {
      const PackageBytes bytes = LocatePackageBytes(volume, offset);
      spans.push_back({bytes.Path, bytes.Offset, n, true});
    }
    remaining -= std::max<int64_t>(n, 0);
    if (remaining <= 0) break;
    const std::string next = NextVolumePath(volume);
    if (!PackageFileExists(next)) {
      if (resume) spans.erase(spans.begin());  // already in tempFile
      CopySpansTo(spans, tempFile, resume);
      TempFileWritten() = tempFile;
      ReleaseVolumes();  // the user may now take that disk out
      state.SavedVolumePath = next;
      state.SavedRemaining = static_cast<int32_t>(remaining);
      return {kNextVolumeMissing, entry.UnpackedSize, next};
    }
    volume = next;
    volumeSize = -1;
    offset = 0;
  }

  // A block read from a resumed entry's temporary file is not kept open:
  // that file goes once the entry is extracted.
  OpenBlock* const block = resume ? nullptr : &ProcessBlock();
  if (entry.UnpackedSize >= 0 && entry.UnpackedSize <= kWholeInMemory) {
    StringWriter writer(static_cast<size_t>(entry.UnpackedSize));
    InflateSpans(std::move(spans), entry, writer, nullptr, block);
    // Created exclusively: a file that appeared meanwhile is not replaced.
    File out;
    if (!out.Open(destFile, File::Mode::CreateNew)) throw CannotCreate(destFile);
    FillOrRemove(out, destFile, destFile, [&] { out.Write(writer.Text().data(), writer.Text().size()); });
    ForgetTempFile(tempFile, resume);
    return {kExtracted, entry.UnpackedSize, state.SavedVolumePath};
  }

  // The side file's name is one of ours and created exclusively, so it never
  // replaces a user's file; the owner's id in it lets a later run remove it
  // safely when this process is killed before it ends.
  File out;
  std::string side;
  const std::string folder = FolderOf(destFile);
  if (!CreateUniqueFile(folder, SideFilePrefix(folder), out, side)) throw CannotCreate(destFile);
  FillOrRemove(out, side, destFile, [&] {
    FileWriter writer(out);
    InflateSpans(std::move(spans), entry, writer, nullptr, block);
  });
  if (!RenameFileTo(side, destFile)) {
    const EFCreateError error = CannotCreate(destFile);
    DeleteFileAt(side);
    throw error;
  }
  ForgetTempFile(tempFile, resume);
  return {kExtracted, entry.UnpackedSize, state.SavedVolumePath};
}

void ReleaseVolumes() {
  ProcessBlock().Close();
  CloseKeptFile();
  ReleaseCheckedPackageFiles();
}

std::string DescribeExtraction(const Extraction& extraction) {
  switch (extraction.Result) {
    case kExtracted:
      return "extracted";
    case kDestExists:
      return "the destination file exists";
    case kNextVolumeMissing:
      return "next volume missing: " + extraction.Volume;
    case kIndexMissing:
      return "the index file does not exist";
    case kVolumeMissing:
      return "the entry's first volume does not exist";
    case kEntryMissing:
      return "no such entry in the index";
    default:
      return "unknown result " + std::to_string(extraction.Result);
  }
}

}  // namespace zpk
