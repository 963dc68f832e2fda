// Inflating one packed entry: the 16-byte packed header with its two checks,
// and the driver loop around zlib.
//
// A descrambled entry is (all numbers unsigned 32-bit little-endian):
//   0  header check: adler32 of the 12 bytes at 4..15
//   4  payload length: bytes of the zlib stream, or 0xFFFFFFFF when stored
//   8  unpacked size (must equal the index line's)
//  12  data check: adler32 of the unpacked bytes
//  16  payload: a zlib stream (32 KB window at most), an LZMA payload
//      (lzma.h) when the index line says so, or the bytes themselves
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/index.h"
#include "package/streams.h"

namespace zpk {

constexpr size_t kPackedHeaderSize = 16;
constexpr uint32_t kStoredPayload = 0xFFFFFFFF;
// The driver's input and output buffers (32000, not 32768).
constexpr size_t kInflateBufferSize = 32000;

// What the driver reads and writes through. InRemaining counts the compressed
// bytes still to read; OutRemaining the room left at the target, -1 for none.
struct InflateContext {
  ByteReader* Source = nullptr;
  ByteWriter* Target = nullptr;
  int64_t InRemaining = 0;
  int64_t OutRemaining = -1;
};

// The read routine: at most min(wanted, InRemaining) bytes, all of them or
// EInOutError. The write routine: at most OutRemaining of the offered bytes;
// returns how many it took.
size_t InflateRead(void* buffer, size_t wanted, InflateContext& context);
size_t InflateWrite(const void* buffer, size_t count, InflateContext& context);

using InflateReadRoutine = size_t (*)(void* buffer, size_t wanted, InflateContext& context);
using InflateWriteRoutine = size_t (*)(const void* buffer, size_t count, InflateContext& context);

// Inflates a zlib stream from ReadRoutine to WriteRoutine in passes of at most
// `pass_size` bytes in and out. Returns true when the stream ended (or the input ran out) and
// every produced byte was taken; `check` receives the adler32 (start 1) of
// the bytes produced. Stops at the end of the zlib stream: bytes after it are
// not read. Raises EZlibDataError "zlib: Compressed data is corrupted" for a
// corrupt stream, EZlibInternalError "zlib: Internal error. Code %d" for an
// unexpected zlib code, std::bad_alloc when zlib runs out of memory.
bool InflateStream(InflateReadRoutine ReadRoutine, InflateWriteRoutine WriteRoutine, InflateContext& Context,
                   uint32_t& check, size_t pass_size = kInflateBufferSize);

// The packed header's fields, read and its own check made.
struct PackedHeader {
  uint32_t PayloadLength = 0;  // kStoredPayload: stored
  uint32_t UnpackedSize = 0;
  uint32_t DataCheck = 0;
};
// EZlibDataError when the header's check fails, EInOutError when it is cut short.
PackedHeader ReadPackedHeader(ByteReader& file);

// Reads a descrambled entry from `file` (positioned at its first byte),
// checks its header against UnpackedSize and streams exactly UnpackedSize
// checked bytes to `target`, decoding the payload by `method` (the index
// line's). EInOutError "Read beyond end of file" when the
// entry is shorter than its header says, EZlibDataError for every mismatch.
// The target has received everything only when this returns; a caller that
// must not show unchecked bytes writes to a side file first.
void InflateEntry(ByteReader& file, ByteWriter& target, int32_t UnpackedSize, size_t pass_size = kInflateBufferSize,
                  Compression method = Compression::Zlib);

}  // namespace zpk
