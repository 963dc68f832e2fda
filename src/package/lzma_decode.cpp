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

}  // namespace

ISzAlloc* LzmaHeap() {
  static ISzAlloc heap = {LzmaAlloc, LzmaFree};
  return &heap;
}

struct LzmaDecoder::State {
  ByteReader& source;
  uint64_t left = 0;  // payload bytes not read yet
  int64_t out_left = 0;
  CLzmaDec decoder;
  std::unique_ptr<Byte[]> in;
  size_t pass_size = 0;
  size_t in_at = 0, in_size = 0;
  uLong running = 1;
  bool allocated = false;

  State(ByteReader& from, size_t pass) : source(from), in(std::make_unique<Byte[]>(pass)), pass_size(pass) {
    LzmaDec_Construct(&decoder);
  }
  ~State() {
    if (allocated) LzmaDec_Free(&decoder, LzmaHeap());
  }
};

LzmaDecoder::LzmaDecoder(ByteReader& source, uint64_t payload_length, int64_t unpacked_size, size_t pass_size)
    : state_(std::make_unique<State>(source, pass_size)) {
  if (payload_length < kLzmaPropsSize || unpacked_size < 0) throw EZlibDataError::Corrupted();
  Byte props[kLzmaPropsSize];
  source.ReadExact(props, kLzmaPropsSize);
  CLzmaProps asked;
  // lc + lp beyond 4 would cost the decoder up to 6 MB of tables; our
  // writer uses 3 + 0, as every LZMA2 stream must.
  if (LzmaProps_Decode(&asked, props, kLzmaPropsSize) != SZ_OK || asked.dicSize > kMaxLzmaDictionary ||
      asked.lc + asked.lp > 4)
    throw EZlibDataError::Corrupted();
  // The dictionary the decoder keeps need not be larger than the stream:
  // with it at least that size, every distance is checked against the
  // bytes produced so far.
  const uint32_t dictionary = std::max<uint32_t>(
      kSmallestDictionary, static_cast<uint32_t>(std::min<int64_t>(asked.dicSize, unpacked_size)));
  for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<Byte>(dictionary >> (8 * i));

  State& s = *state_;
  const SRes allocated = LzmaDec_Allocate(&s.decoder, props, kLzmaPropsSize, LzmaHeap());
  if (allocated == SZ_ERROR_MEM) throw std::bad_alloc();
  if (allocated != SZ_OK) throw EZlibDataError::Corrupted();
  s.allocated = true;
  LzmaDec_Init(&s.decoder);
  s.left = payload_length - kLzmaPropsSize;
  s.out_left = unpacked_size;
}

LzmaDecoder::~LzmaDecoder() = default;

uint32_t LzmaDecoder::RunningCheck() const { return static_cast<uint32_t>(state_->running); }
int64_t LzmaDecoder::Left() const { return state_->out_left; }

void LzmaDecoder::Produce(int64_t count, ByteWriter* target, uint32_t* check) {
  State& s = *state_;
  if (count < 0 || count > s.out_left) throw EZlibDataError::Corrupted();
  CLzmaDec& decoder = s.decoder;
  // The decoder writes into its own dictionary; what each call adds there
  // goes to the target from it, with no copy of our own in between.
  while (count > 0) {
    if (s.in_at == s.in_size && s.left > 0) {
      s.in_size = static_cast<size_t>(std::min<uint64_t>(s.left, s.pass_size));
      s.source.ReadExact(s.in.get(), s.in_size);
      s.left -= s.in_size;
      s.in_at = 0;
    }
    if (decoder.dicPos == decoder.dicBufSize) decoder.dicPos = 0;
    const SizeT start = decoder.dicPos;
    const SizeT room = std::min<SizeT>(decoder.dicBufSize - start, static_cast<SizeT>(count));
    // The stream's last bytes: it must end exactly there.
    const bool last = static_cast<int64_t>(room) == s.out_left;
    SizeT used = s.in_size - s.in_at;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes rc = LzmaDec_DecodeToDic(&decoder, start + room, s.in.get() + s.in_at, &used,
                                        last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    s.in_at += used;
    if (rc != SZ_OK) throw EZlibDataError::Corrupted();
    const SizeT produced = decoder.dicPos - start;
    if (produced != 0) {
      s.running = adler32(s.running, decoder.dic + start, static_cast<uInt>(produced));
      if (check) *check = static_cast<uint32_t>(adler32(*check, decoder.dic + start, static_cast<uInt>(produced)));
      if (target) target->Write(decoder.dic + start, produced);
      s.out_left -= static_cast<int64_t>(produced);
      count -= static_cast<int64_t>(produced);
    }
    // An end mark before the size is reached, input used up, or a stream
    // whose last match runs on past the size: the data are not what the
    // header promised.
    if (status == LZMA_STATUS_FINISHED_WITH_MARK && s.out_left > 0) throw EZlibDataError::Corrupted();
    if (produced == 0 && used == 0) throw EZlibDataError::Corrupted();
    if (s.out_left == 0 && status != LZMA_STATUS_FINISHED_WITH_MARK &&
        status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK)
      throw EZlibDataError::Corrupted();
  }
}

void LzmaDecodePayload(ByteReader& source, uint64_t payload_length, ByteWriter& target, int32_t unpacked_size,
                       uint32_t& check, size_t pass_size) {
  LzmaDecoder decoder(source, payload_length, unpacked_size, pass_size);
  decoder.Produce(unpacked_size, &target, nullptr);
  check = decoder.RunningCheck();
}

}  // namespace zpk
