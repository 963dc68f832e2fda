#include <algorithm>
#include <exception>

#include "common/errors.h"
#include "package/lzma.h"
#include "package/lzma_heap.h"

extern "C" {
#include "LzmaEnc.h"
}

namespace zpk {

namespace {

// The SDK's stream interfaces around our routines. An exception must not
// cross the C coder: it is kept, the coder is told the stream failed, and
// the exception is thrown again once the coder has returned.
struct InStream {
  ISeqInStream base;
  const std::function<size_t(uint8_t*, size_t)>* read;
  std::exception_ptr error;
};
struct OutStream {
  ISeqOutStream base;
  const std::function<void(const uint8_t*, size_t)>* write;
  std::exception_ptr error;
};

SRes ReadIn(void* self, void* buffer, size_t* size) {
  auto* in = static_cast<InStream*>(self);
  try {
    *size = (*in->read)(static_cast<uint8_t*>(buffer), *size);
    return SZ_OK;
  } catch (...) {
    in->error = std::current_exception();
    *size = 0;
    return SZ_ERROR_READ;
  }
}

size_t WriteOut(void* self, const void* buffer, size_t size) {
  auto* out = static_cast<OutStream*>(self);
  try {
    (*out->write)(static_cast<const uint8_t*>(buffer), size);
    return size;
  } catch (...) {
    out->error = std::current_exception();
    return 0;
  }
}

class EncoderGuard {
 public:
  EncoderGuard() : handle_(LzmaEnc_Create(LzmaHeap())) {
    if (!handle_) throw std::bad_alloc();
  }
  ~EncoderGuard() { LzmaEnc_Destroy(handle_, LzmaHeap(), LzmaHeap()); }
  EncoderGuard(const EncoderGuard&) = delete;
  EncoderGuard& operator=(const EncoderGuard&) = delete;
  CLzmaEncHandle Get() const { return handle_; }

 private:
  CLzmaEncHandle handle_;
};

}  // namespace

void LzmaEncodePayload(int level, int64_t size, const std::function<size_t(uint8_t*, size_t)>& read,
                       const std::function<void(const uint8_t*, size_t)>& write) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = std::clamp(level, 1, 9);
  props.reduceSize = static_cast<UInt32>(std::clamp<int64_t>(size, 0, UINT32_MAX));
  LzmaEncProps_Normalize(&props);
  props.dictSize = std::min<UInt32>(props.dictSize, kLzmaDictionary);
  props.writeEndMark = 0;
  // No position bits (the libraries' code and the headers' text align to
  // nothing the coder could use) and the longest matches it can code: on a
  // real application's files 0.5 % smaller, for a build a third slower.
  props.pb = 0;
  props.fb = 273;
  props.numThreads = 1;

  EncoderGuard encoder;
  SRes rc = LzmaEnc_SetProps(encoder.Get(), &props);
  if (rc != SZ_OK) throw EZlibInternalError::WithCode(rc);
  Byte header[kLzmaPropsSize];
  SizeT header_size = sizeof header;
  rc = LzmaEnc_WriteProperties(encoder.Get(), header, &header_size);
  if (rc != SZ_OK || header_size != kLzmaPropsSize) throw EZlibInternalError::WithCode(rc);
  write(header, header_size);

  InStream in{{ReadIn}, &read, nullptr};
  OutStream out{{WriteOut}, &write, nullptr};
  rc = LzmaEnc_Encode(encoder.Get(), &out.base, &in.base, nullptr, LzmaHeap(), LzmaHeap());
  if (in.error) std::rethrow_exception(in.error);
  if (out.error) std::rethrow_exception(out.error);
  if (rc != SZ_OK) throw EZlibInternalError::WithCode(rc);
}

}  // namespace zpk
