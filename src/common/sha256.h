// SHA-256 of a byte string: how the setup seals the undo log it wrote, so
// that the uninstaller can tell that log from one somebody edited since, and
// how it knows the package files its builder recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zpk {

// The 64 lower-case hex digits of the SHA-256 of data.
std::string Sha256Hex(std::string_view data);

// The same over data that comes in pieces (a volume read in blocks).
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  // The hex digits of what came; the object is done with then.
  std::string Hex();

 private:
  uint32_t state_[8];
  unsigned char block_[64] = {};
  size_t used_ = 0;
  uint64_t length_ = 0;
};

}  // namespace zpk
