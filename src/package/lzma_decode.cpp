#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/errors.h"
#include "package/lzma.h"
#include "package/lzma_heap.h"

extern "C" {
#include "LzmaDec.h"
}

namespace zpk {

namespace {

void* LzmaAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaFree(void*, void* address) { std::free(address); }

// The decoder's own floor (LZMA_DIC_MIN in LzmaDec.c).
constexpr uint32_t kSmallestDictionary = 1u << 12;

class DecoderGuard {
 public:
  explicit DecoderGuard(CLzmaDec& decoder) : decoder_(decoder) {}
  ~DecoderGuard() { LzmaDec_Free(&decoder_, LzmaHeap()); }
  DecoderGuard(const DecoderGuard&) = delete;
  DecoderGuard& operator=(const DecoderGuard&) = delete;

 private:
  CLzmaDec& decoder_;
};

}  // namespace

ISzAlloc* LzmaHeap() {
  static ISzAlloc heap = {LzmaAlloc, LzmaFree};
  return &heap;
}

void LzmaDecodePayload(ByteReader& source, uint64_t payload_length, ByteWriter& target, int32_t unpacked_size,
                       uint32_t& check, size_t pass_size) {
  if (payload_length < kLzmaPropsSize || unpacked_size < 0) throw EZlibDataError::Corrupted();
  Byte props[kLzmaPropsSize];
  source.ReadExact(props, kLzmaPropsSize);
  uint64_t left = payload_length - kLzmaPropsSize;
  CLzmaProps asked;
  // lc + lp beyond 4 would cost the decoder up to 6 MB of tables; our
  // writer uses 3 + 0, as every LZMA2 stream must.
  if (LzmaProps_Decode(&asked, props, kLzmaPropsSize) != SZ_OK || asked.dicSize > kMaxLzmaDictionary ||
      asked.lc + asked.lp > 4)
    throw EZlibDataError::Corrupted();
  // The dictionary the decoder keeps need not be larger than the entry:
  // with it at least that size, every distance is checked against the
  // bytes produced so far.
  const uint32_t dictionary =
      std::max<uint32_t>(kSmallestDictionary, std::min<uint32_t>(asked.dicSize, static_cast<uint32_t>(unpacked_size)));
  for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<Byte>(dictionary >> (8 * i));

  CLzmaDec decoder;
  LzmaDec_Construct(&decoder);
  const SRes allocated = LzmaDec_Allocate(&decoder, props, kLzmaPropsSize, LzmaHeap());
  if (allocated == SZ_ERROR_MEM) throw std::bad_alloc();
  if (allocated != SZ_OK) throw EZlibDataError::Corrupted();
  DecoderGuard guard(decoder);
  LzmaDec_Init(&decoder);

  const auto in = std::make_unique<Byte[]>(pass_size);
  size_t in_at = 0, in_size = 0;
  uLong running = adler32(0, nullptr, 0);
  int64_t out_left = unpacked_size;
  // The decoder writes into its own dictionary; what each call adds there
  // goes to the target from it, with no copy of our own in between.
  while (out_left > 0) {
    if (in_at == in_size && left > 0) {
      in_size = static_cast<size_t>(std::min<uint64_t>(left, pass_size));
      source.ReadExact(in.get(), in_size);
      left -= in_size;
      in_at = 0;
    }
    if (decoder.dicPos == decoder.dicBufSize) decoder.dicPos = 0;
    const SizeT start = decoder.dicPos;
    const SizeT room = std::min<SizeT>(decoder.dicBufSize - start, static_cast<SizeT>(out_left));
    const bool last = static_cast<int64_t>(room) == out_left;
    SizeT used = in_size - in_at;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes rc = LzmaDec_DecodeToDic(&decoder, start + room, in.get() + in_at, &used,
                                        last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    in_at += used;
    if (rc != SZ_OK) throw EZlibDataError::Corrupted();
    const SizeT produced = decoder.dicPos - start;
    if (produced != 0) {
      running = adler32(running, decoder.dic + start, static_cast<uInt>(produced));
      target.Write(decoder.dic + start, produced);
      out_left -= static_cast<int64_t>(produced);
    }
    // An end mark before the size is reached, input used up, or a stream
    // whose last match runs on past the size: the data are not what the
    // header promised.
    if (status == LZMA_STATUS_FINISHED_WITH_MARK && out_left > 0) throw EZlibDataError::Corrupted();
    if (produced == 0 && used == 0) throw EZlibDataError::Corrupted();
    if (out_left == 0 && status != LZMA_STATUS_FINISHED_WITH_MARK && status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
      throw EZlibDataError::Corrupted();
  }
  check = static_cast<uint32_t>(running);
}

}  // namespace zpk
