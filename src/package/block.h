// Solid blocks: the entries of one component that an LZMA package packs
// one after the other into one stream, so that the repeats between files
// (the same runtime code in many libraries) are coded once. A block lies in
// the volumes as an entry does (scrambled, the 16-byte packed header with
// the whole block's size and check); each of its entries has an index line
// of its own that names the block's bytes and where the entry lies among
// the block's unpacked bytes (index.h).
//
// Reaching an entry decodes the block from its start; a reader that goes on
// to the next entry of the same block goes on decoding where it stopped
// (OpenBlock), so that an installation, which takes a component's files in
// the block's order, decodes every block once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/index.h"
#include "package/lzma.h"
#include "package/streams.h"

namespace zpk {

// One block being decoded front to back.
class BlockReader {
 public:
  // Opens the block's packed bytes (read through files of its own, not a
  // kept one: another entry may read the same volume meanwhile) and checks
  // its header. EZlibDataError for a bad header, EInOutError for a short
  // volume.
  BlockReader(std::vector<FileSpan> spans, size_t pass_size);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The entry's bytes to `target`: the block decoded (and dropped) up to
  // the entry's start, then its size, checked against the line's check.
  // EZlibDataError when the entry lies before where the reader is, outside
  // the block, or its bytes or the block's stream are damaged.
  void Take(const IndexEntry& entry, ByteWriter& target);
  // Where the next byte lies among the block's unpacked bytes.
  int64_t Position() const { return position_; }

 private:
  void Produce(int64_t count, ByteWriter* target, uint32_t* check);

  SpanReader packed_;
  DescramblingReader plain_;
  std::unique_ptr<LzmaDecoder> decoder_;  // null for a stored block
  std::unique_ptr<uint8_t[]> buffer_;     // a stored block's passes
  size_t pass_size_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  uint32_t check_ = 0;     // the header's: the whole block's adler32
  uint32_t running_ = 1;   // a stored block's adler32 so far
};

// The block a reading thread has open, kept from one of its entries to the
// next, and where its bytes begin (file, offset) and how many there are.
struct OpenBlock {
  std::string path;
  int64_t offset = 0;
  int32_t packed = 0;
  std::unique_ptr<BlockReader> reader;
  void Close() { reader.reset(); }
};

// The entry whose packed bytes `spans` give, descrambled and decoded into
// `writer` with every check: a stream of its own through InflateEntry, an
// entry of a block through `open` (null: a reader of its own for this entry
// alone). `kept`: the reading thread's kept volume (null: the process's).
void DecodeEntry(std::vector<FileSpan> spans, const IndexEntry& entry, ByteWriter& writer, size_t pass_size,
                 KeptFile* kept, OpenBlock* open);

// The process's open block, for ExtractPackedFile (closed by ReleaseVolumes).
OpenBlock& ProcessBlock();

}  // namespace zpk
