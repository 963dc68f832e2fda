// The LZMA decoder over raw payloads, with no scrambling or checks in front
// of it to turn mutations away: the first 3 input bytes give the unpacked
// size (up to 16 MB), the rest is the payload. Whatever the bytes, the
// answer is the data or one of the engine's exceptions (never an
// allocation beyond the bound, which would be std::bad_alloc under the
// fuzzer's memory limit), and no more bytes than the size ever come out;
// the same when the stream is taken in steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/errors.h"
#include "package/lzma.h"
#include "package/streams.h"

namespace {

class CountingWriter : public zpk::ByteWriter {
 public:
  explicit CountingWriter(int64_t limit) : left_(limit) {}
  void Write(const void*, size_t size) override {
    left_ -= static_cast<int64_t>(size);
    if (left_ < 0) std::abort();
  }
  int64_t Left() const { return left_; }

 private:
  int64_t left_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t unpacked = data[0] | data[1] << 8 | data[2] << 16;
  zpk::MemoryReader payload(data + 3, size - 3);
  CountingWriter out(unpacked);
  uint32_t check = 0;
  try {
    zpk::LzmaDecodePayload(payload, size - 3, out, unpacked, check, 4096);
    if (out.Left() != 0) std::abort();  // a success gives every byte
  } catch (const zpk::Exception&) {
  }
  // The same in steps, as a solid block's reader takes it: the first third
  // dropped, the rest given; the bytes given never more than asked for.
  zpk::MemoryReader again(data + 3, size - 3);
  CountingWriter rest(unpacked - unpacked / 3);
  try {
    zpk::LzmaDecoder decoder(again, size - 3, unpacked, 4096);
    decoder.Produce(unpacked / 3, nullptr, nullptr);
    uint32_t part = 1;
    decoder.Produce(unpacked - unpacked / 3, &rest, &part);
    if (rest.Left() != 0 || decoder.Left() != 0) std::abort();
  } catch (const zpk::Exception&) {
  }
  return 0;
}
