#include "package/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/errors.h"
#include "package/lzma.h"

#ifdef _WIN32
// The programs read zlib streams only, never gzip ones, and zlib's inflate
// reaches its CRC-32 for gzip streams alone; defined here, this bitwise one
// keeps zlib's table-driven one, 12 KB of tables and code, out of setup.exe.
// It answers exactly as zlib's does.
extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* bytes, uInt length) {
  if (!bytes) return 0;
  crc = ~crc & 0xffffffffUL;
  while (length--) {
    crc ^= *bytes++;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320UL & (0UL - (crc & 1)));
  }
  return ~crc & 0xffffffffUL;
}
#endif

namespace zpk {

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// zlib gets a null pointer instead of an exception when memory runs out.
voidpf ZlibAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZlibFree(voidpf, voidpf address) { std::free(address); }

// Ends the zlib stream on every way out.
class InflateStreamGuard {
 public:
  explicit InflateStreamGuard(z_stream& stream) : stream_(stream) {}
  ~InflateStreamGuard() noexcept(false) {
    const int rc = inflateEnd(&stream_);
    if (rc != Z_OK && std::uncaught_exceptions() == 0) throw EZlibInternalError::WithCode(rc);
  }
  InflateStreamGuard(const InflateStreamGuard&) = delete;
  InflateStreamGuard& operator=(const InflateStreamGuard&) = delete;

 private:
  z_stream& stream_;
};

}  // namespace

size_t InflateRead(void* buffer, size_t wanted, InflateContext& context) {
  const size_t n =
      static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(wanted), context.InRemaining)));
  context.Source->ReadExact(buffer, n);
  context.InRemaining -= static_cast<int64_t>(n);
  return n;
}

size_t InflateWrite(const void* buffer, size_t count, InflateContext& context) {
  size_t n = count;
  if (context.OutRemaining != -1 && context.OutRemaining < static_cast<int64_t>(n))
    n = static_cast<size_t>(std::max<int64_t>(0, context.OutRemaining));
  context.Target->Write(buffer, n);
  if (context.OutRemaining != -1) context.OutRemaining -= static_cast<int64_t>(n);
  return n;
}

bool InflateStream(InflateReadRoutine ReadRoutine, InflateWriteRoutine WriteRoutine, InflateContext& Context,
                   uint32_t& check, size_t pass_size) {
  const auto in = std::make_unique<uint8_t[]>(pass_size);
  const auto out = std::make_unique<uint8_t[]>(pass_size);
  z_stream stream{};
  stream.zalloc = ZlibAlloc;
  stream.zfree = ZlibFree;
  const int init = inflateInit(&stream);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();
  if (init != Z_OK) throw EZlibInternalError::WithCode(init);
  InflateStreamGuard guard(stream);

  // zlib keeps the adler32 of everything it has produced in stream.adler
  // (it needs it for the stream's own trailer), so the running check costs
  // no second pass over the output.
  bool accepted = true;
  bool input_done = false;
  bool output_was_full = false;
  for (;;) {
    if (stream.avail_in == 0 && !input_done) {
      stream.next_in = in.get();
      stream.avail_in = static_cast<uInt>(ReadRoutine(in.get(), pass_size, Context));
      input_done = stream.avail_in == 0;
    }
    // With the input used up, zlib may still hold output that did not fit
    // into the last pass: drain it before leaving, or a sound stream whose
    // last pass filled the buffer would fail its check.
    if (input_done && !output_was_full) break;
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(pass_size);
    const int rc = inflate(&stream, Z_PARTIAL_FLUSH);
    if (rc == Z_BUF_ERROR && input_done) break;  // nothing more to drain
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc == Z_DATA_ERROR) throw EZlibDataError::Corrupted();
    if (rc != Z_OK && rc != Z_STREAM_END) throw EZlibInternalError::WithCode(rc);
    const size_t produced = pass_size - stream.avail_out;
    if (produced != 0 && WriteRoutine(out.get(), produced, Context) < produced) {
      accepted = false;
      break;
    }
    if (rc == Z_STREAM_END) break;
    output_was_full = stream.avail_out == 0;
  }
  check = static_cast<uint32_t>(stream.adler);
  return accepted;
}

PackedHeader ReadPackedHeader(ByteReader& file) {
  uint8_t header[kPackedHeaderSize];
  file.ReadExact(header, 4);
  file.ReadExact(header + 4, 12);
  if (adler32(1, header + 4, 12) != LittleEndian32(header)) throw EZlibDataError::Corrupted();
  return {LittleEndian32(header + 4), LittleEndian32(header + 8), LittleEndian32(header + 12)};
}

void InflateEntry(ByteReader& file, ByteWriter& target, int32_t UnpackedSize, size_t pass_size, Compression method) {
  const PackedHeader header = ReadPackedHeader(file);
  const uint32_t payload_length = header.PayloadLength;
  const uint32_t data_check = header.DataCheck;
  if (UnpackedSize < 0 || header.UnpackedSize != static_cast<uint32_t>(UnpackedSize)) throw EZlibDataError::Corrupted();

  if (payload_length == kStoredPayload) {
    const auto buffer = std::make_unique<uint8_t[]>(pass_size);
    uLong check = 1;
    for (int64_t left = UnpackedSize; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(pass_size)));
      file.ReadExact(buffer.get(), n);
      check = adler32(check, buffer.get(), static_cast<uInt>(n));
      target.Write(buffer.get(), n);
      left -= static_cast<int64_t>(n);
    }
    if (check != data_check) throw EZlibDataError::Corrupted();
    return;
  }

  if (method == Compression::Lzma) {
    uint32_t check = 1;
    LzmaDecodePayload(file, payload_length, target, UnpackedSize, check, pass_size);
    if (check != data_check) throw EZlibDataError::Corrupted();
    return;
  }

  InflateContext context;
  context.Source = &file;
  context.Target = &target;
  context.InRemaining = payload_length;
  context.OutRemaining = UnpackedSize;
  uint32_t check = 1;
  if (!InflateStream(InflateRead, InflateWrite, context, check, pass_size)) throw EZlibDataError::Corrupted();
  // A stream cut short produces fewer bytes than announced; its check then
  // differs too, but the count says it without relying on that.
  if (context.OutRemaining != 0 || check != data_check) throw EZlibDataError::Corrupted();
}

}  // namespace zpk
