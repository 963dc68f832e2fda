#include "package/scramble.h"

#include <memory>

#include "common/errors.h"
#include "common/files.h"

namespace zpk {

namespace {

constexpr uint32_t kMul = 49053;
constexpr uint32_t kAdd = 40400;

// Powers of the multiplier, modulo 2^16: the key after i further bytes is
// key * kPow[i] + (a term that depends on those bytes only).
constexpr uint32_t kPow1 = kMul & 0xFFFF;
constexpr uint32_t kPow2 = (kPow1 * kMul) & 0xFFFF;
constexpr uint32_t kPow3 = (kPow2 * kMul) & 0xFFFF;
constexpr uint32_t kPow4 = (kPow3 * kMul) & 0xFFFF;

}  // namespace

// The plain recurrence is one long dependency chain (add, multiply, add per
// byte). Splitting the key of byte i into key0 * M^i plus a part that depends
// only on the bytes lets four bytes share one step of that chain; the
// arithmetic is the same modulo 2^16, so the bytes are exactly those of the
// byte-by-byte rule.
void Descrambler::Apply(uint8_t* data, size_t size) {
  uint32_t key = key_;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    const uint32_t b0 = data[i], b1 = data[i + 1], b2 = data[i + 2], b3 = data[i + 3];
    const uint32_t g1 = b0 * kMul + kAdd;
    const uint32_t g2 = (g1 + b1) * kMul + kAdd;
    const uint32_t g3 = (g2 + b2) * kMul + kAdd;
    const uint32_t g4 = (g3 + b3) * kMul + kAdd;
    data[i] = static_cast<uint8_t>(b0 ^ ((key >> 8) & 0xFF));
    data[i + 1] = static_cast<uint8_t>(b1 ^ (((key * kPow1 + g1) >> 8) & 0xFF));
    data[i + 2] = static_cast<uint8_t>(b2 ^ (((key * kPow2 + g2) >> 8) & 0xFF));
    data[i + 3] = static_cast<uint8_t>(b3 ^ (((key * kPow3 + g3) >> 8) & 0xFF));
    key = (key * kPow4 + g4) & 0xFFFF;
  }
  for (; i < size; ++i) {
    const uint32_t b = data[i];
    data[i] = static_cast<uint8_t>(b ^ (key >> 8));
    key = ((key + b) * kMul + kAdd) & 0xFFFF;
  }
  key_ = static_cast<uint16_t>(key);
}

void Scrambler::Apply(uint8_t* data, size_t size) {
  uint32_t key = key_;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t scrambled = (data[i] ^ (key >> 8)) & 0xFF;
    data[i] = static_cast<uint8_t>(scrambled);
    key = ((key + scrambled) * kMul + kAdd) & 0xFFFF;
  }
  key_ = static_cast<uint16_t>(key);
}

void Descramble(const std::string& SrcFile, const std::string& DstFile, uint16_t StartKey) {
  File source;
  if (!source.Open(SrcFile, File::Mode::Read)) throw EFOpenError::ForFile(SrcFile);
  File target;
  if (!target.Open(DstFile, File::Mode::Create)) throw EFCreateError::ForFile(DstFile);
  constexpr size_t kPiece = 65536;
  const auto buffer = std::make_unique<uint8_t[]>(kPiece);
  Descrambler descrambler(StartKey);
  for (size_t got; (got = source.Read(buffer.get(), kPiece)) != 0;) {
    descrambler.Apply(buffer.get(), got);
    target.Write(buffer.get(), got);
  }
  target.Flush();
}

}  // namespace zpk
