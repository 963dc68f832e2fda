// The byte scrambling of packed entries: a 16-bit key that changes after
// every byte with the scrambled byte, so one damaged byte garbles the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zpk {

// The key every packed entry starts with.
constexpr uint16_t kScrambleStartKey = 21673;

// Undoes the scrambling incrementally: feeding an entry in pieces gives the
// same bytes as feeding it whole.
class Descrambler {
 public:
  explicit Descrambler(uint16_t key = kScrambleStartKey) : key_(key) {}
  // Descrambles `size` bytes in place.
  void Apply(uint8_t* data, size_t size);
  uint16_t Key() const { return key_; }

 private:
  uint16_t key_;
};

// The packing side: plain bytes in, scrambled bytes out (in place).
class Scrambler {
 public:
  explicit Scrambler(uint16_t key = kScrambleStartKey) : key_(key) {}
  void Apply(uint8_t* data, size_t size);

 private:
  uint16_t key_;
};

// Descrambles the file SrcFile into DstFile (created or truncated; as long
// as SrcFile) in fixed-size pieces. EFOpenError "Cannot open file %s" when
// SrcFile cannot be opened, EFCreateError "Cannot create file %s" when DstFile
// cannot be created, EInOutError when a read or write fails.
void Descramble(const std::string& SrcFile, const std::string& DstFile, uint16_t StartKey);

}  // namespace zpk
