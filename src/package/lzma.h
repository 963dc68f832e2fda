// LZMA payloads of package entries, coded by the LZMA SDK (LzmaDec.c,
// LzmaEnc.c). A payload is the SDK's 5 property bytes (lc/lp/pb, the
// dictionary size) followed by the raw stream, without an end mark: the
// packed header already gives the unpacked size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "package/streams.h"

namespace zpk {

constexpr size_t kLzmaPropsSize = 5;
// The largest dictionary a payload may ask for. The writer uses 16 MB at
// most; a larger one is damage (or a crafted entry) and refused before
// anything is allocated. The decoder allocates no more than the stream's
// own size in any case (a stream cannot refer back beyond its start).
constexpr uint32_t kMaxLzmaDictionary = 64u << 20;
// The writer's dictionary. A solid block finds the repeats between files
// as far back as this reaches: on a real application's libraries 16 MB
// made the package 2 % smaller than 8 MB, 32 MB 3 %; but each reader
// thread decoding a block holds this much (a single file's stream, its own
// size at most), and with 32 MB an install's peak went from about 62 MB to
// 77-100 MB.
constexpr uint32_t kLzmaDictionary = 16u << 20;

// Decodes a payload of `payload_length` bytes from `source` and streams
// exactly `unpacked_size` bytes to `target` in passes of `pass_size`;
// `check` receives their adler32 (start 1). EZlibDataError "zlib:
// Compressed data is corrupted" for every kind of damage (properties out of
// bounds, a bad stream, one that ends early or runs on past the size),
// EInOutError when the source ends before the payload, std::bad_alloc when
// memory runs out.
void LzmaDecodePayload(ByteReader& source, uint64_t payload_length, ByteWriter& target, int32_t unpacked_size,
                       uint32_t& check, size_t pass_size);

// A payload decoded front to back in steps, for a solid block whose entries
// are taken one after another: the decoder and its dictionary stay between
// the steps. The same checks as LzmaDecodePayload, made as the bytes come.
class LzmaDecoder {
 public:
  // Reads the 5 property bytes from `source` and allocates the decoder (at
  // most the stream's own size of dictionary); the stream then gives
  // `unpacked_size` bytes from `payload_length` bytes of `source` in all.
  LzmaDecoder(ByteReader& source, uint64_t payload_length, int64_t unpacked_size, size_t pass_size);
  ~LzmaDecoder();
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  // The next `count` bytes to `target` (null: decoded and dropped), their
  // adler32 folded into `check` when given.
  void Produce(int64_t count, ByteWriter* target, uint32_t* check);
  // The adler32 (start 1) of every byte produced so far.
  uint32_t RunningCheck() const;
  int64_t Left() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Encodes what `read` gives (0 at the end; `size` bytes are announced) into
// a payload handed to `write` in pieces, at `level` 1-9. Exceptions of the
// two routines pass through unchanged; EZlibInternalError "zlib: Internal
// error. Code %d" with the SDK's code for a failure of the coder itself.
void LzmaEncodePayload(int level, int64_t size, const std::function<size_t(uint8_t*, size_t)>& read,
                       const std::function<void(const uint8_t*, size_t)>& write);

}  // namespace zpk
