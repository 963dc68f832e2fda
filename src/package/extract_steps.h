// The steps of an extraction that ExtractPackedFile and the read-ahead
// (read_ahead.h) share; not for other callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "package/archive.h"
#include "package/block.h"
#include "package/index.h"
#include "package/streams.h"

namespace zpk::extraction {

// The inflate passes of an extraction: whole pages, so that the file system
// never merges a partly written page, and few enough calls to cost next to
// nothing (32000-byte passes made extraction a fifth slower).
constexpr size_t kIoBufferSize = 256 * 1024;

std::string FolderOf(const std::string& dest);
// `kept`: the reading thread's own kept volume (null: the process's);
// `open`: its open solid block (block.h; null: none kept).
void InflateSpans(std::vector<FileSpan> spans, const IndexEntry& entry, ByteWriter& writer, KeptFile* kept,
                  OpenBlock* open);
void ForgetTempFile(const std::string& tempFile, bool resume);
EFCreateError CannotCreate(const std::string& path);

// Fills the newly created file and closes it; on any failure the file at
// `path` is closed and removed, so that nothing partly written remains. A
// failed write names `shown`, the file the user knows of, not a side file.
template <typename Fill>
void FillOrRemove(File& out, const std::string& path, const std::string& shown, Fill fill) {
  try {
    fill();
    out.Flush();
    out.Close();
  } catch (...) {
    out.Close();
    DeleteFileAt(path);
    RethrowNaming(path, shown);
  }
}

}  // namespace zpk::extraction
