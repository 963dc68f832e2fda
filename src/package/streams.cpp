/*
 * Implements the declared readers: ReadExact loops over any ReadSome, DescramblingReader
 * descrambles its inner reader's bytes in place, and SpanReader chains file spans. Spans marked
 * KeepOpen are taken from a KeptFile, which reuses its open file while path, size and stamp stay
 * the same.
 */
#include "package/streams.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"

namespace zpk {

void ByteReader::ReadExact(void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  // Short reads are retried, and only a zero return before `size` is filled throws; for example,
  // with 10 wanted, 6 then 0 given throws.
  while (size > 0) {
    const size_t got = ReadSome(out, size);
    if (got == 0) throw EInOutError::ReadBeyondEnd();
    out += got;
    size -= got;
  }
}

size_t MemoryReader::ReadSome(void* buffer, size_t wanted) {
  const size_t n = std::min(wanted, left_);
  if (n != 0) std::memcpy(buffer, data_, n);
  data_ += n;
  left_ -= n;
  return n;
}

size_t DescramblingReader::ReadSome(void* buffer, size_t wanted) {
  const size_t got = inner_.ReadSome(buffer, wanted);
  // Only the `got` bytes actually delivered are descrambled, so the descrambler advances by
  // exactly what the caller receives.
  descrambler_.Apply(static_cast<uint8_t*>(buffer), got);
  return got;
}

namespace {

KeptFile& ProcessKept() {
  // Built on first use, and shared by each SpanReader constructed without its own KeptFile.
  static KeptFile kept;
  return kept;
}

}  // namespace

File* KeptFile::Open(const std::string& path) {
  int64_t size, stamp;
  FileSizeAndStampOf(path, size, stamp);
  if (file_.IsOpen() && path_ == path && size_ == size && stamp_ == stamp) return &file_;
  file_.Close();
  if (size < 0 || !file_.Open(path, File::Mode::Read)) return nullptr;
  path_ = path;
  size_ = size;
  stamp_ = stamp;
  return &file_;
}

void CloseKeptFile() { ProcessKept().Close(); }

SpanReader::SpanReader(std::vector<FileSpan> spans, KeptFile* kept)
    : spans_(std::move(spans)), kept_(kept ? kept : &ProcessKept()) {}

size_t SpanReader::ReadSome(void* buffer, size_t wanted) {
  while (current_ < spans_.size()) {
    const FileSpan& span = spans_[current_];
    if (left_in_span_ < 0) {
      if (span.Length == 0) {
        ++current_;
        continue;
      }
      open_ = span.KeepOpen ? kept_->Open(span.Path) : file_.Open(span.Path, File::Mode::Read) ? &file_ : nullptr;
      if (!open_) throw EInOutError(2, "File not found");
      open_->Seek(span.Offset);
      left_in_span_ = span.Length;
    }
    const size_t n = static_cast<size_t>(std::min<int64_t>(left_in_span_, static_cast<int64_t>(wanted)));
    const size_t got = open_->Read(buffer, n);
    if (got == 0 && n != 0) throw EInOutError::ReadBeyondEnd();
    left_in_span_ -= static_cast<int64_t>(got);
    if (left_in_span_ == 0) {
      // Only the reader's own file is closed here; a kept file stays open in its KeptFile for the
      // next span or reader.
      file_.Close();
      open_ = nullptr;
      left_in_span_ = -1;
      ++current_;
    }
    if (got != 0 || wanted == 0) return got;
  }
  return 0;
}

}  // namespace zpk
