/*
 * Decodes one packed entry into a writer: an entry with a stream of its own goes through
 * InflateEntry, an entry of a solid block through a BlockReader. The reader checks the block's
 * header once, then either copies stored bytes in fixed passes or hands decoding to LzmaDecoder.
 * Take only moves forward, so DecodeEntry keeps a reader in an OpenBlock between calls and opens a
 * new one when it cannot go on.
 */
#include "package/block.h"

#include <zlib.h>

#include <algorithm>

#include "common/errors.h"
#include "package/inflate.h"

namespace zpk {

namespace {

// The block's files are read through handles of its own: a kept file is
// shared with the entries read between two of the block's.
std::vector<FileSpan> OwnHandles(std::vector<FileSpan> spans) {
  for (FileSpan& span : spans) span.KeepOpen = false;
  return spans;
}

}  // namespace

BlockReader::BlockReader(std::vector<FileSpan> spans, size_t pass_size)
    : packed_(OwnHandles(std::move(spans))), plain_(packed_), pass_size_(pass_size) {
  const PackedHeader header = ReadPackedHeader(plain_);
  size_ = header.UnpackedSize;
  check_ = header.DataCheck;
  if (size_ > INT32_MAX) throw EZlibDataError::Corrupted();
  if (header.PayloadLength == kStoredPayload)
    buffer_ = std::make_unique<uint8_t[]>(pass_size);
  else
    decoder_ = std::make_unique<LzmaDecoder>(plain_, header.PayloadLength, size_, pass_size);
}

BlockReader::~BlockReader() = default;

void BlockReader::Produce(int64_t count, ByteWriter* target, uint32_t* check) {
  if (decoder_) {
    decoder_->Produce(count, target, check);
  } else {
    while (count > 0) {
      // Passes are at most pass_size_ bytes: 600 KB with 256 KB passes goes as 256, 256 and 88 KB.
      const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(pass_size_)));
      plain_.ReadExact(buffer_.get(), n);
      // running_ covers skipped bytes as well, so at the block's end it can be compared with the
      // header's check.
      running_ = static_cast<uint32_t>(adler32(running_, buffer_.get(), static_cast<uInt>(n)));
      if (check) *check = static_cast<uint32_t>(adler32(*check, buffer_.get(), static_cast<uInt>(n)));
      if (target) target->Write(buffer_.get(), n);
      count -= static_cast<int64_t>(n);
    }
  }
}

void BlockReader::Take(const IndexEntry& entry, ByteWriter& target) {
  const int64_t start = entry.BlockStart, size = entry.UnpackedSize;
  // The reader cannot go back: an entry starting at 60 when position_ is 100 is refused as damage.
  if (start < position_ || size < 0 || start + size > size_) throw EZlibDataError::Corrupted();
  Produce(start - position_, nullptr, nullptr);
  position_ = start;
  // 1 is adler32's starting value, so check covers only this entry's bytes.
  uint32_t check = 1;
  Produce(size, &target, &check);
  position_ += size;
  if (check != entry.MemberCheck) throw EZlibDataError::Corrupted();
  // Decoded to its end, the block's own check can be made too.
  if (position_ == size_ && (decoder_ ? decoder_->RunningCheck() : running_) != check_)
    throw EZlibDataError::Corrupted();
}

void DecodeEntry(std::vector<FileSpan> spans, const IndexEntry& entry, ByteWriter& writer, size_t pass_size,
                 KeptFile* kept, OpenBlock* open) {
  if (!entry.InBlock) {
    SpanReader packed(std::move(spans), kept);
    DescramblingReader plain(packed);
    InflateEntry(plain, writer, entry.UnpackedSize, pass_size, entry.Method);
    return;
  }
  if (!open) {
    BlockReader reader(std::move(spans), pass_size);
    reader.Take(entry, writer);
    return;
  }
  try {
    if (spans.empty()) throw EZlibDataError::Corrupted();
    const FileSpan& first = spans.front();
    // An open reader is reused only for the same block bytes (path, offset, packed size) and a
    // start not yet passed; otherwise it is replaced.
    if (!open->reader || open->path != first.Path || open->offset != first.Offset ||
        open->packed != entry.PackedSize || open->reader->Position() > entry.BlockStart) {
      open->Close();
      open->path = first.Path;
      open->offset = first.Offset;
      open->packed = entry.PackedSize;
      open->reader = std::make_unique<BlockReader>(std::move(spans), pass_size);
    }
    open->reader->Take(entry, writer);
  } catch (...) {
    // Where a failed reader stands is unknown: the next entry starts afresh.
    open->Close();
    throw;
  }
}

OpenBlock& ProcessBlock() {
  // One block shared by the whole process, so ExtractPackedFile calls follow one another.
  static OpenBlock block;
  return block;
}

}  // namespace zpk
